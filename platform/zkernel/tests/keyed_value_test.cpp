// Keys of whole values: what a read answers and the span over which it holds.

#include "platform/zkernel/keyed_value.h"

#include <gtest/gtest.h>

namespace {

// Values of one "layout" share their tens: 11 and 15 interpolate, 11 and 21 step.
struct Traits {
    static bool Same(double a, double b) { return a == b; }
    static bool Compatible(double a, double b) { return int(a) / 10 == int(b) / 10; }
    static void Interpolate(double a, double b, double u, double& out) { out = a + (b - a) * u; }
};

TEST(KeyedValue, ValuesAndTheSpansTheyHoldOver) {
    KeyedValue<double, Traits> k;
    EXPECT_EQ(k.Validity(5), FOREVER) << "no keys";
    // 10 at 0, 10 at 10 (flat), 14 at 20 (ramp), 24 at 30 (step), 24 at 40 (flat).
    for (auto [t, v] : {std::pair{0, 10.0}, {10, 10.0}, {20, 14.0}, {30, 24.0}, {40, 24.0}})
        k.SetKey(t, v);
    const struct {
        TimeValue t;
        double value;
        Interval valid;
    } cases[] = {
        {-50, 10, Interval(TIME_NegInfinity, 10)}, // before the first key, through the flat segment
        {5, 10, Interval(TIME_NegInfinity, 10)},
        {10, 10, Interval(TIME_NegInfinity, 10)}, // the ramp starts right after
        {15, 12, Interval(15, 15)},              // moving
        {20, 14, Interval(20, 29)},              // the step holds until the next key
        {29, 14, Interval(20, 29)},
        {30, 24, Interval(30, TIME_PosInfinity)}, // flat to the end and after it
        {99, 24, Interval(30, TIME_PosInfinity)},
    };
    for (const auto& c : cases) {
        double v = -1;
        k.Get(c.t, v);
        EXPECT_DOUBLE_EQ(v, c.value) << c.t;
        EXPECT_EQ(k.Validity(c.t), c.valid) << c.t;
    }
    KeyedValue<double, Traits> one;
    one.SetKey(7, 3.0);
    EXPECT_EQ(one.Validity(100), FOREVER) << "one key holds for ever";
}

} // namespace
