#pragma once
// The vectors of a large mesh: their room made at once, its pages taken on several threads rather
// than one fault at a time as the values arrive, which costs more than writing the values.

#include "platform/zarnutil/mapped_pages.h"

#include <cstddef>
#include <vector>

namespace QVX {

// From this size on a vector's pages are taken when its room is made.
inline constexpr std::size_t kLargeBuffer = std::size_t(4) << 20;

// Room for `count` values in `values`.
template <class T>
void ReserveLarge(std::vector<T>& values, std::size_t count) {
    values.reserve(count);
    const std::size_t room = (values.capacity() - values.size()) * sizeof(T);
    if (room >= kLargeBuffer)
        ZarnSDK::TouchPages(values.data() + values.size(), room);
}

// `values` as `count` copies of `value`.
template <class T>
void AssignLarge(std::vector<T>& values, std::size_t count, const T& value) {
    ReserveLarge(values, count);
    values.assign(count, value);
}

} // namespace QVX
