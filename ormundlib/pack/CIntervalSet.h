#pragma once
// Ordered sets of y intervals, the free or occupied parts of one slice of the packing plane. The
// members are non-empty, sorted, disjoint and never touch, so that set operations stay exact at
// touching ends.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace NOMD::NFinalPack {

struct SInterval {
    static constexpr std::uint8_t kLowerClosed = 0x2;
    static constexpr std::uint8_t kUpperClosed = 0x1;

    double lower = 0;
    double upper = 0;
    std::uint8_t bounds = kLowerClosed; // [lower, upper) unless told otherwise

    bool IsEmpty() const { return upper < lower || (upper == lower && bounds != 0x3); }
    bool LowerClosed() const { return bounds & kLowerClosed; }
    bool UpperClosed() const { return bounds & kUpperClosed; }
    bool operator==(const SInterval&) const = default;
};

// The common part: the larger lower end, the smaller upper end, an end closed at a tie only when
// both are.
SInterval Intersect(const SInterval& a, const SInterval& b);

class CIntervalSet {
public:
    using Members = std::vector<SInterval>;

    void Add(const SInterval& i);
    void AddAll(const CIntervalSet& other);
    void Subtract(const SInterval& i);
    // Every member [a, b) becomes [a, b + d), members that then meet joined.
    void GrowUpper(double d);
    // Adds to target the non-empty intersections of every member with i.
    void AddIntersection(CIntervalSet& target, const SInterval& i) const;
    // From the first member's lower end to the last one's upper end; [0, 0) for an empty set.
    SInterval GetHull() const;
    // The members [first, last) that may overlap the hull of other; first == last for none.
    std::pair<std::size_t, std::size_t> OverlapRange(const CIntervalSet& other) const;

    bool Empty() const { return members.empty(); }
    std::size_t Size() const { return members.size(); }
    void Clear() { members.clear(); }
    // Drops the members no longer than length.
    void EraseShorter(double length);
    const Members& GetMembers() const { return members; }
    bool operator==(const CIntervalSet&) const = default;

private:
    Members members;
};

} // namespace NOMD::NFinalPack
