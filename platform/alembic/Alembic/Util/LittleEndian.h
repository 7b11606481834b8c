#pragma once
// Loading little-endian words from unaligned bytes, for the hash functions.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Alembic::Util {

inline uint64_t LoadLE64(const uint8_t* iBytes) {
    uint64_t v;
    std::memcpy(&v, iBytes, 8); // every host this builds for is little-endian
    return v;
}

// The first iCount (at most 8) bytes as a little-endian integer.
inline uint64_t LoadLE(const uint8_t* iBytes, size_t iCount) {
    uint64_t v = 0;
    for (size_t i = 0; i < iCount; ++i)
        v |= static_cast<uint64_t>(iBytes[i]) << (8 * i);
    return v;
}

} // namespace Alembic::Util
