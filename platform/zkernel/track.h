#pragma once
// A value over time: one value, or keys between which it is interpolated. The validity of a read is
// the span of times over which the value stays what it is at that time.

#include "platform/zkernel/interval.h"

#include <iterator>
#include <map>

// How a value type interpolates; specialise for values that are not plain numbers.
template <class V>
struct TrackTraits {
    static V Interpolate(const V& a, const V& b, double u) { return static_cast<V>(a + (b - a) * u); }
};

template <class V>
class Track {
public:
    explicit Track(V value = V()) : value_(std::move(value)) {}

    // A key at `t` when `key` is set; otherwise the one value, and the keys are dropped.
    void Set(TimeValue t, V v, bool key) {
        if (key) {
            keys_[t] = std::move(v);
        } else {
            value_ = std::move(v);
            keys_.clear();
        }
    }
    // The value at `t`; `valid` (when given) is narrowed to the times it holds.
    V Get(TimeValue t, Interval* valid = nullptr) const {
        if (valid)
            *valid &= Validity(t);
        if (keys_.empty())
            return value_;
        const auto after = keys_.upper_bound(t);
        if (after == keys_.begin())
            return after->second;
        const auto before = std::prev(after);
        if (after == keys_.end() || before->first == t)
            return before->second;
        const double u = double(t - before->first) / double(after->first - before->first);
        return TrackTraits<V>::Interpolate(before->second, after->second, u);
    }
    Interval Validity(TimeValue t) const {
        if (keys_.size() <= 1)
            return FOREVER;
        if (t <= keys_.begin()->first)
            return Interval(TIME_NegInfinity, keys_.begin()->first);
        if (t >= keys_.rbegin()->first)
            return Interval(keys_.rbegin()->first, TIME_PosInfinity);
        return Interval(t, t);
    }
    // The one value in place while there are no keys, for reads that must not copy it; null otherwise.
    const V* Constant() const { return keys_.empty() ? &value_ : nullptr; }
    // More than one key: the value changes over time.
    bool IsAnimated() const { return keys_.size() > 1; }
    int NumKeys() const { return static_cast<int>(keys_.size()); }
    TimeValue KeyTime(int i) const {
        return (i >= 0 && i < NumKeys()) ? std::next(keys_.begin(), i)->first : TIME_NegInfinity;
    }

private:
    V value_;
    std::map<TimeValue, V> keys_;
};
