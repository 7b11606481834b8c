#pragma once
// Block contents that tell blocks apart: an 8-byte sequence number, then bytes derived from it.

#include <cstdint>
#include <cstring>

namespace ferrow_test {

inline std::uint64_t PatternWord(std::uint64_t i, std::uint64_t seq) {
    return (i + 1) * 0x9E3779B97F4A7C15ull ^ seq;
}

inline void FillBlock(void* block, std::uint64_t size, std::uint64_t seq) {
    auto* p = static_cast<unsigned char*>(block);
    std::uint64_t words = size / 8;
    for (std::uint64_t i = 0; i < words; ++i) {
        std::uint64_t w = i == 0 ? seq : PatternWord(i, seq);
        std::memcpy(p + 8 * i, &w, 8);
    }
    for (std::uint64_t i = words * 8; i < size; ++i)
        p[i] = static_cast<unsigned char>(seq + i);
}

// The sequence number a block carries, or -1 when its bytes are not what FillBlock wrote.
inline std::int64_t CheckBlock(const void* block, std::uint64_t size) {
    if (size < 8)
        return -1;
    auto* p = static_cast<const unsigned char*>(block);
    std::uint64_t seq = 0;
    std::memcpy(&seq, p, 8);
    std::uint64_t words = size / 8;
    for (std::uint64_t i = 1; i < words; ++i) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + 8 * i, 8);
        if (w != PatternWord(i, seq))
            return -1;
    }
    for (std::uint64_t i = words * 8; i < size; ++i)
        if (p[i] != static_cast<unsigned char>(seq + i))
            return -1;
    return static_cast<std::int64_t>(seq);
}

} // namespace ferrow_test
