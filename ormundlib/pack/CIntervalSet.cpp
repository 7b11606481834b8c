/*
 * Set operations on a sorted list of intervals whose ends may be open or closed. Add, Subtract and
 * OverlapRange binary search by upper end, then work only on the run of members that can meet
 * their argument. The search relies on the members being sorted and disjoint, so each change must
 * leave them that way. Intersect and Joins decide the cases where two ends have the same value.
 */
#include "ormundlib/pack/CIntervalSet.h"

#include <algorithm>

namespace NOMD::NFinalPack {

namespace {

// Whether a and b (a's lower end not after b's) overlap or touch: nothing lies between them.
bool Joins(const SInterval& a, const SInterval& b) {
    if (a.upper > b.lower)
        return true;
    if (a.upper < b.lower)
        return false;
    // One closed end is enough to cover the shared point: [0, 1) and [1, 2) join, while (0, 1) and
    // (1, 2) both miss 1 and stay apart.
    return a.UpperClosed() || b.LowerClosed();
}

// Lower end of a before lower end of b.
bool LowerBefore(const SInterval& a, const SInterval& b) {
    return a.lower < b.lower || (a.lower == b.lower && a.LowerClosed() && !b.LowerClosed());
}

} // namespace

// The result may be empty or even reversed, so callers test IsEmpty. [0, 1) with [1, 2) gives an
// empty interval at 1, but [0, 1] with [1, 2) gives the single point 1.
SInterval Intersect(const SInterval& a, const SInterval& b) {
    SInterval r;
    std::uint8_t bounds = 0;
    if (a.lower != b.lower) {
        const SInterval& hi = a.lower > b.lower ? a : b;
        r.lower = hi.lower;
        bounds |= hi.bounds & SInterval::kLowerClosed;
    } else {
        r.lower = a.lower;
        bounds |= a.bounds & b.bounds & SInterval::kLowerClosed;
    }
    if (a.upper != b.upper) {
        const SInterval& lo = a.upper < b.upper ? a : b;
        r.upper = lo.upper;
        bounds |= lo.bounds & SInterval::kUpperClosed;
    } else {
        r.upper = a.upper;
        bounds |= a.bounds & b.bounds & SInterval::kUpperClosed;
    }
    r.bounds = bounds;
    return r;
}

void CIntervalSet::Add(const SInterval& in) {
    if (in.IsEmpty())
        return;
    // Grows over every member it joins and then replaces them: adding [1, 4) to [0, 2), [3, 5),
    // [8, 9) widens it to [0, 5) and leaves [0, 5), [8, 9).
    SInterval hull = in;
    // First member whose upper end is not before in's lower end.
    auto first = std::lower_bound(members.begin(), members.end(), in.lower,
                                  [](const SInterval& m, double v) { return m.upper < v; });
    // A member ending exactly where in begins, with both ends open, stays apart.
    while (first != members.end() && LowerBefore(*first, in) && !Joins(*first, in))
        ++first;
    auto last = first;
    while (last != members.end()) {
        // Joins expects the interval with the earlier lower end first, so the arguments are
        // ordered here.
        const bool join = LowerBefore(*last, hull) ? Joins(*last, hull) : Joins(hull, *last);
        if (!join)
            break;
        if (LowerBefore(*last, hull)) {
            hull.lower = last->lower;
            hull.bounds = std::uint8_t((hull.bounds & SInterval::kUpperClosed) |
                                       (last->bounds & SInterval::kLowerClosed));
        }
        // At equal upper ends a closed one wins, since the union then contains that point.
        if (last->upper > hull.upper || (last->upper == hull.upper && last->UpperClosed())) {
            hull.upper = last->upper;
            hull.bounds = std::uint8_t((hull.bounds & SInterval::kLowerClosed) |
                                       (last->bounds & SInterval::kUpperClosed));
        }
        ++last;
    }
    // In place: most additions widen or fall inside one member.
    if (first == last) {
        members.insert(first, hull);
        return;
    }
    *first = hull;
    members.erase(first + 1, last);
}

void CIntervalSet::AddAll(const CIntervalSet& other) {
    for (const SInterval& i : other.members)
        Add(i);
}

void CIntervalSet::Subtract(const SInterval& cut) {
    if (cut.IsEmpty() || members.empty())
        return;
    // Only the run of members that may meet the cut changes, into at most four pieces: members the
    // cut only touches at the run's ends, a piece below the cut and one above it.
    const auto first = std::lower_bound(members.begin(), members.end(), cut.lower,
                                        [](const SInterval& m, double v) { return m.upper < v; });
    auto last = first;
    while (last != members.end() && !(last->lower > cut.upper))
        ++last;
    SInterval out[4];
    std::size_t n = 0;
    for (auto it = first; it != last; ++it) {
        const SInterval& m = *it;
        if (Intersect(m, cut).IsEmpty()) {
            // Kept whole: a cut of [2, 3) has the member [0, 2) in its run, but they share no
            // point.
            out[n++] = m;
            continue;
        }
        // The piece below the cut keeps m's lower end, its upper end the opposite of the cut's lower.
        const SInterval below{m.lower, cut.lower,
                              std::uint8_t((m.bounds & SInterval::kLowerClosed) |
                                           (cut.LowerClosed() ? 0 : SInterval::kUpperClosed))};
        const SInterval above{cut.upper, m.upper,
                              std::uint8_t((m.bounds & SInterval::kUpperClosed) |
                                           (cut.UpperClosed() ? 0 : SInterval::kLowerClosed))};
        // A piece is closed exactly where the cut is open: [0, 5) without [2, 3) leaves [0, 2) and
        // [3, 5). A cut starting before the member makes below empty, one ending after it makes
        // above empty.
        if (!below.IsEmpty())
            out[n++] = below;
        if (!above.IsEmpty())
            out[n++] = above;
    }
    // The pieces are written back only now, as the loop read the members by reference. One member
    // split in two has run 1 and n 2, so one piece overwrites it and the other is inserted behind
    // it.
    const std::size_t at = std::size_t(first - members.begin()), run = std::size_t(last - first);
    if (n <= run) {
        std::copy(out, out + n, members.begin() + std::ptrdiff_t(at));
        members.erase(members.begin() + std::ptrdiff_t(at + n), members.begin() + std::ptrdiff_t(at + run));
    } else {
        std::copy(out, out + run, members.begin() + std::ptrdiff_t(at));
        members.insert(members.begin() + std::ptrdiff_t(at + run), out + run, out + n);
    }
}

// Compacts in place; w never passes r, so no unread member is overwritten. With d = 1, [0, 2) and
// [3, 5) become [0, 3) and [3, 6), which meet and merge into [0, 6). d must not be negative, or a
// short member would end before it starts.
void CIntervalSet::GrowUpper(double d) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < members.size(); ++r) {
        SInterval m = members[r];
        m.upper += d;
        m.bounds = std::uint8_t(m.bounds & SInterval::kLowerClosed);
        if (w > 0 && Joins(members[w - 1], m))
            members[w - 1].upper = std::max(members[w - 1].upper, m.upper);
        else
            members[w++] = m;
    }
    members.resize(w);
}

void CIntervalSet::AddIntersection(CIntervalSet& target, const SInterval& i) const {
    for (const SInterval& m : members) {
        const SInterval r = Intersect(m, i);
        if (!r.IsEmpty())
            target.Add(r);
    }
}

void CIntervalSet::EraseShorter(double length) {
    // A member of exactly this length goes too, so a length of 0 removes single points.
    std::erase_if(members, [length](const SInterval& m) { return !(m.upper - m.lower > length); });
}

SInterval CIntervalSet::GetHull() const {
    if (members.empty())
        return {0, 0, SInterval::kLowerClosed};
    return {members.front().lower, members.back().upper,
            std::uint8_t((members.front().bounds & SInterval::kLowerClosed) |
                         (members.back().bounds & SInterval::kUpperClosed))};
}

std::pair<std::size_t, std::size_t> CIntervalSet::OverlapRange(const CIntervalSet& other) const {
    if (other.members.empty())
        return {0, 0};
    const SInterval h = other.GetHull();
    const auto first = std::lower_bound(members.begin(), members.end(), h.lower,
                                        [](const SInterval& m, double v) { return m.upper < v; });
    // Both searches let equal ends in, hence a range that only may overlap: for [0, 1), [2, 3),
    // [5, 6) and a hull of [1, 2) it is {0, 2}, though neither member shares a point with the
    // hull. Starting at first keeps last from falling before it when the hull lies in a gap.
    auto last = std::upper_bound(first, members.end(), h.upper,
                                 [](double v, const SInterval& m) { return v < m.lower; });
    return {std::size_t(first - members.begin()), std::size_t(last - members.begin())};
}

} // namespace NOMD::NFinalPack
