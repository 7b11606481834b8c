// The handshake line a connecting peer sends: any line splits without harm, the process id is read
// exactly as a strict decimal 32-bit number, and a line made by the sending side reads back as sent.

#include "cmake/fuzz/fuzz_support.h"
#include "halvex/hub/src/link/wireFormat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>

using namespace Corvane::wire;

namespace {

// The reading the wire format asks for, by other means: a sign and digits only, then the C library's
// number, within 32 bits.
std::optional<int32_t> strictDecimal(const std::string& text) {
    static const std::regex form("[+-]?[0-9]+");
    if (!std::regex_match(text, form))
        return std::nullopt;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line = zarn_fuzz::Text(data, std::min(size, kMaxHandshakeLine));
    const Handshake handshake = splitHandshakeLine(line);
    ZARN_FUZZ_CHECK(handshake.protocolId.size() + handshake.processIdText.size() <= line.size(),
                    "the tokens come from the line");
    ZARN_FUZZ_CHECK(parseProcessId(handshake.processIdText) == strictDecimal(handshake.processIdText),
                    "the process id \"" + handshake.processIdText + "\" is read strictly");

    // The sending side's line for a name without separators reads back as that name and id.
    if (line.find_first_of(std::string_view("\t\n\0", 3)) == std::string_view::npos && !line.empty() &&
        size >= 4) {
        uint32_t processId = 0;
        std::memcpy(&processId, data, 4);
        processId &= 0x7FFFFFFF;
        const Bytes sent = makeHandshake(line, processId);
        ZARN_FUZZ_CHECK(sent.size() >= 2 && sent[sent.size() - 2] == '\n' && sent.back() == 0,
                        "the handshake ends with LF and NUL");
        const Handshake read =
            splitHandshakeLine(std::string_view(reinterpret_cast<const char*>(sent.data()), sent.size() - 2));
        ZARN_FUZZ_CHECK(read.protocolId == kProtocolId && read.appName == std::string(line) &&
                            parseProcessId(read.processIdText) == static_cast<int32_t>(processId),
                        "a sent handshake reads back as sent");
    }
    return 0;
}
