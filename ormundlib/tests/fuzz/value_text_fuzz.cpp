// Value text as the engine reads it from files: any text is read or refused without harm and within
// the fuzzer's memory limit, and a value that was read writes to a text that reads back to a value
// that writes the same text.

#include "cmake/fuzz/fuzz_support.h"
#include "ormundlib/value/CRef.h"
#include "ormundlib/value/CVal.h"

#include <optional>
#include <sstream>

using namespace NOMD;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto fileForm = [](const CVal& value) {
        std::ostringstream os;
        value.WriteTo(os);
        return os.str();
    };
    std::istringstream in{std::string(zarn_fuzz::Text(data, size))};
    std::optional<CRef> read;
    try {
        read.emplace(in);
    } catch (const CEx&) {
        return 0;
    }
    const std::string first = fileForm(**read);
    std::istringstream again(first);
    std::optional<CRef> reread;
    try {
        reread.emplace(again);
    } catch (const CEx& e) {
        ZARN_FUZZ_CHECK(false, std::string("the written text reads back: ") + e.what() + "\n" + first);
    }
    ZARN_FUZZ_CHECK(fileForm(**reread) == first, "the value read back writes the same text:\n" + first);
    return 0;
}
