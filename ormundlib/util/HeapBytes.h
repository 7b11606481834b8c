#pragma once
// What heap blocks cost as the allocator holds them, for memory estimates that must follow the
// process's real growth (the undo budget reads them).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace NOMD {

// A block asked for n bytes: its header, rounded up to 16 bytes, at least 32; nothing for 0.
inline std::uint64_t HeapBlockBytes(std::uint64_t n) {
    return n == 0 ? 0 : std::max<std::uint64_t>(32, (n + 8 + 15) & ~std::uint64_t(15));
}

template <class T>
std::uint64_t HeapBytesOf(const std::vector<T>& v) {
    return HeapBlockBytes(v.capacity() * sizeof(T));
}

inline std::uint64_t HeapBytesOf(const std::vector<bool>& v) {
    return HeapBlockBytes(v.capacity() / 8);
}

// A text longer than the short-string buffer keeps it on the heap.
inline std::uint64_t HeapBytesOf(const std::string& s) {
    return s.capacity() > 15 ? HeapBlockBytes(s.capacity() + 1) : 0;
}

} // namespace NOMD
