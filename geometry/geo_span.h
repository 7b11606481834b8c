#pragma once
// The views through which the algorithms take caller buffers: a plain pointer-and-count span, and a
// strided read-only proxy over vertex or index buffers whose elements need not be packed.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace geo {

template <class T>
class span;

template <class C>
inline constexpr bool is_span_v = false;
template <class T>
inline constexpr bool is_span_v<span<T>> = true;

template <class T>
class span {
public:
    using element_type = T;

    constexpr span() = default;
    constexpr span(T* data, std::size_t count) : m_data(data), m_count(count) {}
    template <class C>
    requires(!is_span_v<std::remove_cv_t<C>>) && requires(C& c) {
        { c.data() } -> std::convertible_to<T*>;
        c.size();
    }
    constexpr span(C& c) : m_data(c.data()), m_count(c.size()) {}
    // A span of T converts to a span of const T.
    template <class U>
    requires(std::is_same_v<const U, T> && !std::is_same_v<U, T>) constexpr span(const span<U>& s)
        : m_data(s.data()), m_count(s.size()) {}

    constexpr T* data() const { return m_data; }
    constexpr std::size_t size() const { return m_count; }
    constexpr bool empty() const { return m_count == 0; }
    constexpr T& operator[](std::size_t i) const { return m_data[i]; }
    constexpr T* begin() const { return m_data; }
    constexpr T* end() const { return m_data + m_count; }

private:
    T* m_data = nullptr;
    std::uint64_t m_count = 0;
};

} // namespace geo

namespace ZarnSDK {

// Element i lies at data + i * stride bytes; the elements need not be aligned.
template <class T>
struct BufferProxy {
    using value_type = std::remove_const_t<T>;
    static_assert(std::is_trivially_copyable_v<value_type>);

    T* data = nullptr;
    std::uint64_t count = 0;
    std::uint64_t stride = sizeof(T);

    constexpr BufferProxy() = default;
    constexpr BufferProxy(T* d, std::uint64_t n, std::uint64_t s = sizeof(T))
        : data(d), count(n), stride(s) {}

    value_type Get(std::size_t i) const {
        value_type v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(data) + i * stride, sizeof(v));
        return v;
    }
};

} // namespace ZarnSDK
