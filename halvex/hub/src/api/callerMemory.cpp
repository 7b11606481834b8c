/*
 * Copies results into memory the caller provides and returns the full size needed, so a call with
 * a null pointer serves as a size query.
 */
#include "halvex/hub/src/api/callerMemory.h"

#include <algorithm>
#include <cstring>

namespace Corvane {

int64_t fillIdArray(const std::vector<int64_t>& ids, int64_t* array, uint64_t count) {
    if (array) {
        const uint64_t written = std::min<uint64_t>(ids.size(), count);
        std::copy_n(ids.begin(), written, array);
        std::fill(array + written, array + count, int64_t{-1});
    }
    return static_cast<int64_t>(ids.size());
}

uint64_t copyToBuffer(std::string_view text, char* buffer, uint64_t size) {
    const uint64_t needed = text.size() + 1;
    if (buffer && size > 0) {
        // "hello" with size 4 needs 6: three characters and the NUL are written.
        const uint64_t copied = std::min(needed, size) - 1;
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return needed;
}

} // namespace Corvane
