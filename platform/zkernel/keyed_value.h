#pragma once
// Keys of whole values (a mesh, a shape, a set of control points): between two keys of one layout the
// value interpolates, between keys of different layouts the earlier one holds until the later. A read
// tells the span over which the value stays what it is at that time, adjacent equal keys holding
// together, so that a value that does not change is valid over all of it.

#include "platform/zkernel/interval.h"

#include <iterator>
#include <map>

// What KeyedValue needs of its values: whether two are equal, whether they share a layout (so that
// they interpolate), and the value between them.
//   static bool Same(const V& a, const V& b);
//   static bool Compatible(const V& a, const V& b);
//   static void Interpolate(const V& a, const V& b, double u, V& out);
template <class V, class Traits>
class KeyedValue {
public:
    void SetKey(TimeValue t, V v) {
        keys_[t] = std::move(v);
        kinds_.clear();
    }
    bool Empty() const { return keys_.empty(); }
    int NumKeys() const { return static_cast<int>(keys_.size()); }
    const V& First() const { return keys_.begin()->second; }

    // Where the value at `t` lies: a key's value (`key`), or between two keys of one layout
    // (`key` and the next, at `u`). Keys must exist.
    struct At {
        const V* key = nullptr;
        const V* next = nullptr;
        double u = 0;
    };
    At Locate(TimeValue t) const {
        const auto after = keys_.upper_bound(t);
        if (after == keys_.begin())
            return {&after->second};
        const auto before = std::prev(after);
        if (after == keys_.end() || before->first == t || !Ramps(before))
            return {&before->second};
        return {&before->second, &after->second,
                double(t - before->first) / double(after->first - before->first)};
    }
    // The value at `t` into `out`; an empty track leaves it.
    void Get(TimeValue t, V& out) const {
        if (keys_.empty())
            return;
        const At at = Locate(t);
        if (at.next)
            Traits::Interpolate(*at.key, *at.next, at.u, out);
        else
            out = *at.key;
    }

    Interval Validity(TimeValue t) const {
        if (keys_.size() <= 1)
            return FOREVER;
        const auto first = keys_.begin();
        const auto last = std::prev(keys_.end());
        if (t <= first->first)
            return Interval(TIME_NegInfinity, ExtendRight(first));
        if (t >= last->first)
            return Interval(ExtendLeft(last), TIME_PosInfinity);
        const auto after = keys_.upper_bound(t);
        const auto before = std::prev(after);
        const Segment kind = Kind(before);
        if (kind == Segment::Flat)
            return Interval(ExtendLeft(before), ExtendRight(after));
        if (kind == Segment::Step)
            return Interval(ExtendLeft(before), after->first - 1);
        // Between two keys that differ the value moves: it holds only at the key itself.
        if (t == before->first)
            return Interval(ExtendLeft(before), t);
        return Interval(t, t);
    }

private:
    using Iter = typename std::map<TimeValue, V>::const_iterator;
    enum class Segment { Flat, Step, Ramp };

    // The kind of the segment from `it` to the next key, worked out once: values may be large.
    Segment Kind(Iter it) const {
        if (const auto known = kinds_.find(it->first); known != kinds_.end())
            return known->second;
        const V& a = it->second;
        const V& b = std::next(it)->second;
        const Segment kind = Traits::Same(a, b)         ? Segment::Flat
                             : Traits::Compatible(a, b) ? Segment::Ramp
                                                        : Segment::Step;
        kinds_.emplace(it->first, kind);
        return kind;
    }
    bool Ramps(Iter it) const { return Kind(it) == Segment::Ramp; }
    // Back from the key `it` while the segments before it are flat; -infinity past the first key.
    TimeValue ExtendLeft(Iter it) const {
        while (it != keys_.begin()) {
            const Iter prev = std::prev(it);
            if (Kind(prev) != Segment::Flat)
                return it->first;
            it = prev;
        }
        return TIME_NegInfinity;
    }
    // On from the key `it` while the segments after it are flat; +infinity past the last key.
    TimeValue ExtendRight(Iter it) const {
        for (;;) {
            const Iter next = std::next(it);
            if (next == keys_.end())
                return TIME_PosInfinity;
            if (Kind(it) != Segment::Flat)
                return it->first;
            it = next;
        }
    }

    std::map<TimeValue, V> keys_;
    mutable std::map<TimeValue, Segment> kinds_;
};
