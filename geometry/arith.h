#pragma once
// Small helpers shared by the value types.

#include <cstdint>
#include <type_traits>

namespace shapecore {

// Any built-in number; the float classes take mixed component types and convert each one.
template <class T>
concept Arithmetic = std::is_arithmetic_v<T>;

// 32-bit integer arithmetic that wraps on overflow instead of being undefined.
constexpr int WrapAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr int WrapSub(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr int WrapMul(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr int WrapNeg(int a) {
    return static_cast<int>(0u - static_cast<std::uint32_t>(a));
}

} // namespace shapecore
