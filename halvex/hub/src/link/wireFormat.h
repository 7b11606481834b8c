#pragma once
// The bytes on a link socket. The connecting side sends one handshake line ("HvxProto/1.0", TAB,
// application name, TAB, process id, LF) and a NUL; then both directions carry frames of a 32-bit
// type (1 data, 2 event, 3 feedback) followed by an event code, or by a 32-bit size and that many
// payload bytes. Integers are little-endian two's complement.

#include "halvex/hub/src/link/byteBlock.h"

#include <boost/asio/buffer.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane::wire {

constexpr std::string_view kProtocolId = "HvxProto/1.0";

enum FrameType : int32_t { kDataFrame = 1, kEventFrame = 2, kFeedbackFrame = 3 };

constexpr size_t kHeaderSize = 8;
// The longest handshake line read, end of line included.
constexpr size_t kMaxHandshakeLine = 4096;

using Bytes = std::vector<uint8_t>;

// The handshake line with its LF and the NUL that ends it.
Bytes makeHandshake(std::string_view appName, uint32_t processId);

struct Handshake {
    std::string protocolId;
    std::optional<std::string> appName; // absent with fewer than two tokens
    std::string processIdText;
};

// Splits a line (without its LF) at TABs: a TAB at the end adds no empty token.
Handshake splitHandshakeLine(std::string_view line);

// An optional sign, then digits only, within the signed 32-bit range.
std::optional<int32_t> parseProcessId(std::string_view text);

// A whole frame: type, size and a copy of the payload.
std::shared_ptr<const Bytes> makeFrame(int32_t type, const void* payload, size_t size);
std::array<uint8_t, kHeaderSize> makeEventFrame(int32_t event);
// The 8 bytes before a payload of the given size.
std::array<uint8_t, kHeaderSize> makeHeader(int32_t type, int32_t size);

// A frame, or what is left of it, waiting to be written: the header's remaining bytes and a copy of
// the payload's remaining bytes. The payload's block has the payload's own size, so frames of the
// usual sizes reuse the blocks of earlier ones.
struct PendingFrame {
    int32_t type = 0;
    std::array<uint8_t, kHeaderSize> head{};
    uint8_t headSize = 0;
    ByteBlock body;

    // The bytes of the frame of that header and payload from offset on.
    static PendingFrame from(const std::array<uint8_t, kHeaderSize>& header, const void* payload, size_t size,
                             size_t offset);
    size_t size() const { return headSize + body.size(); }
};

// A feedback payload as text: its last byte counts as the terminator, the text ends at the first NUL.
std::string feedbackText(const uint8_t* payload, size_t size);
inline std::string feedbackText(const Bytes& payload) {
    return feedbackText(payload.data(), payload.size());
}

// Reassembles frames from the bytes of a socket. Bodies are read straight into their own block: one
// of the announced size when that is small, else one that grows as bytes arrive (without copying
// what it holds), so what a peer announces is not what it makes this process hold. The decoder
// holds no buffer of its own between reads: a field cut by a read keeps its few bytes, and the
// staging space that reads may use is allocated on demand and given back with releaseStaging.
class FrameDecoder {
public:
    enum class Phase { Type, EventCode, Size, Body };
    // The most that one read is given room for, so that one link's large frame is read in pieces
    // between which the other links get their turn.
    static constexpr size_t kMaxRead = 64 * 1024;

    class Sink {
    public:
        virtual void onEvent(int32_t event) = 0;
        virtual void onUnknownEvent(int32_t event) = 0;
        virtual void onMessage(int32_t type, std::shared_ptr<ByteBlock> body) = 0;

    protected:
        ~Sink() = default;
    };

    explicit FrameDecoder(int64_t maxMessageSize);

    // Decodes bytes read elsewhere. False once the stream cannot be read on; error() then says why.
    bool consume(const uint8_t* data, size_t n, Sink& sink);
    bool feed(const uint8_t* data, size_t n, Sink& sink) { return consume(data, n, sink); }

    // True while the rest of a large body is better read straight into its block.
    bool wantsBodyRead() const;
    // Where the next socket read puts its bytes, at most kMaxRead: the body's block while
    // wantsBodyRead, else staging.
    boost::asio::mutable_buffer prepare();
    // n bytes were read into the prepared space.
    bool commit(size_t n, Sink& sink);
    void releaseStaging();

    Phase phase() const { return m_phase; }
    const std::string& error() const { return m_error; }

private:
    bool fail(std::string text);
    bool field(int32_t value, Sink& sink);
    bool finishBody(Sink& sink);
    // Room in the body's block for at least its first wanted bytes.
    void growBody(size_t wanted);

    int64_t m_maxMessageSize;
    ByteBlock m_staging;
    std::array<uint8_t, 4> m_fieldBytes{};
    size_t m_fieldHave = 0;
    Phase m_phase = Phase::Type;
    int32_t m_type = 0;
    std::shared_ptr<ByteBlock> m_body;
    size_t m_bodySize = 0, m_bodyHave = 0;
    bool m_readingIntoBody = false;
    std::string m_error;
};

} // namespace Corvane::wire
