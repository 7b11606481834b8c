#pragma once
// Host time: ticks, 4800 per second, 160 per frame at 30 frames per second; validity intervals.

#include "platform/zkernel/zkernel_export.h"

#include <algorithm>
#include <cstdint>

using TimeValue = int;

inline constexpr TimeValue TIME_NegInfinity = static_cast<TimeValue>(0x80000000);
inline constexpr TimeValue TIME_PosInfinity = 0x7FFFFFFF;
inline constexpr int TIME_TICKSPERSEC = 4800;

// A closed range of times. The empty interval is [TIME_NegInfinity, TIME_NegInfinity].
class Interval {
public:
    constexpr Interval() = default; // empty
    constexpr Interval(TimeValue start, TimeValue end) : start_(start), end_(end) {}

    constexpr TimeValue Start() const { return start_; }
    constexpr TimeValue End() const { return end_; }
    constexpr void Set(TimeValue start, TimeValue end) {
        start_ = start;
        end_ = end;
    }
    constexpr void SetStart(TimeValue t) { start_ = t; }
    constexpr void SetEnd(TimeValue t) { end_ = t; }
    constexpr void SetInfinite() { Set(TIME_NegInfinity, TIME_PosInfinity); }
    constexpr void SetEmpty() { Set(TIME_NegInfinity, TIME_NegInfinity); }
    constexpr void SetInstant(TimeValue t) { Set(t, t); }

    constexpr bool Empty() const { return start_ == TIME_NegInfinity && end_ == TIME_NegInfinity; }
    constexpr bool InInterval(TimeValue t) const { return !Empty() && t >= start_ && t <= end_; }
    constexpr TimeValue Duration() const { return end_ - start_ + 1; }

    // Intersection: the times valid in both; empty when they do not meet.
    constexpr Interval& operator&=(const Interval& other) {
        if (Empty() || other.Empty() || other.start_ > end_ || other.end_ < start_) {
            SetEmpty();
            return *this;
        }
        start_ = std::max(start_, other.start_);
        end_ = std::min(end_, other.end_);
        return *this;
    }
    friend constexpr Interval operator&(Interval a, const Interval& b) { return a &= b; }
    friend constexpr bool operator==(const Interval&, const Interval&) = default;

private:
    TimeValue start_ = TIME_NegInfinity;
    TimeValue end_ = TIME_NegInfinity;
};

inline constexpr Interval FOREVER{TIME_NegInfinity, TIME_PosInfinity};
inline constexpr Interval NEVER{TIME_NegInfinity, TIME_NegInfinity};

// The scene's frame rate; ticks per frame follow from it (160 at the default 30 frames per second).
ZKERNEL_EXPORT int GetFrameRate();
ZKERNEL_EXPORT void SetFrameRate(int framesPerSecond);
ZKERNEL_EXPORT int GetTicksPerFrame();
