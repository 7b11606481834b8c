#pragma once
// Change stamp of a value node. Stamps are not ordered: they only tell a changed node from an
// unchanged one. 0 marks a computed node as out of date.

#include <cstdint>

namespace NOMD {

class CVersion {
public:
    constexpr CVersion() = default;
    constexpr explicit CVersion(std::uint32_t v) : value(v) {}

    constexpr std::uint32_t Value() const { return value; }

    // One step; returns the new stamp.
    constexpr CVersion operator++(int) {
        value = Step(value);
        return *this;
    }
    // Combination: the sum of the two stepped values.
    constexpr CVersion operator+(CVersion o) const { return CVersion((value + o.value) * kMul + 2 * kAdd); }
    constexpr CVersion operator+=(CVersion o) {
        *this = *this + o;
        return *this;
    }
    constexpr bool operator==(const CVersion&) const = default;

private:
    static constexpr std::uint32_t kMul = 1103515245u;
    static constexpr std::uint32_t kAdd = 12345u;
    static constexpr std::uint32_t Step(std::uint32_t v) { return v * kMul + kAdd; }

    std::uint32_t value = 1;
};

} // namespace NOMD
