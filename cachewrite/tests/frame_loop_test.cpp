// Which times an export samples, and the progress it shows.

#include "cachewrite/frame_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace cachewrite {
namespace {

struct Sampled {
    std::vector<TimeValue> times;
    std::vector<int> percents;
};

Sampled SampleAll(const FramePlan& plan) {
    Sampled s;
    ForEachSample(plan, [&](TimeValue t, int p) {
        s.times.push_back(t);
        s.percents.push_back(p);
    });
    return s;
}

TEST(FrameLoop, TimeRangesAndSamplesPerFrame) {
    struct Case {
        int range, start, end, samples;
        TimeValue current;
        std::vector<TimeValue> times;
        std::vector<int> percents;
    };
    const Case cases[] = {
        // The current frame only, whatever the range says, sampled once.
        {0, 5, 9, 3, 480, {480}, {100}},
        // One frame, one sample: tick 0, all done.
        {2, 0, 0, 1, 0, {0}, {100}},
        // Three samples a frame: 0, 53, 107; the last frame's sub-samples pass 100 percent.
        {2, 0, 1, 3, 0, {0, 53, 107, 160, 213, 267}, {0, 33, 67, 100, 132, 166}},
        {1, 1, 1, 4, 0, {160, 200, 240, 280}, {100, 4100, 8100, 12100}},
        // A start after the end samples nothing.
        {2, 5, 2, 1, 0, {}, {}},
        // Negative frames are times like any other.
        {2, -1, 0, 1, 0, {-160, 0}, {0, 100}},
    };
    for (const Case& c : cases) {
        FramePlan plan{c.range, c.start, c.end, c.samples, 160, c.current};
        const Sampled s = SampleAll(plan);
        EXPECT_EQ(s.times, c.times) << "range " << c.range << " frames " << c.start << ".." << c.end;
        EXPECT_EQ(s.percents, c.percents) << "range " << c.range << " frames " << c.start << ".." << c.end;
    }
}

TEST(FrameLoop, SubSampleOffsetsRoundAsTheHostSamples) {
    EXPECT_EQ(SubSampleOffset(1, 3, 160), 53);
    EXPECT_EQ(SubSampleOffset(2, 3, 160), 107);
    EXPECT_EQ(SubSampleOffset(3, 4, 160), 120);
    EXPECT_EQ(SubSampleOffset(159, 160, 160), 159);
}

TEST(FrameLoop, FramesOutsideHostTimeAreRefusedAndTheLastFrameEnds) {
    const int biggest = TIME_PosInfinity / 160;
    // Frames whose ticks pass 32 bits: refused before anything is written.
    EXPECT_FALSE(FitsHostTime({2, 0, biggest + 1, 1, 160, 0}));
    EXPECT_FALSE(FitsHostTime({2, -biggest - 2, 0, 1, 160, 0}));
    // The last frame the host has still ends the loop (no tick overflow on the way).
    const FramePlan last{2, biggest - 1, biggest - 1, 1, 160, 0};
    ASSERT_TRUE(FitsHostTime(last));
    EXPECT_EQ(SampleAll(last).times, std::vector<TimeValue>{(biggest - 1) * 160});
    EXPECT_TRUE(FitsHostTime({0, 0, biggest + 5, 1, 160, 0})) << "the current frame needs no range";
}

TEST(FrameLoop, TheTimeSamplingStartsAtTheFirstSample) {
    EXPECT_DOUBLE_EQ(FirstSampleSeconds({2, 10, 20, 2, 160, 0}), 1600.0 / 4800.0);
    EXPECT_DOUBLE_EQ(FirstSampleSeconds({0, 10, 20, 2, 160, 960}), 960.0 / 4800.0);
    EXPECT_DOUBLE_EQ(FirstSampleSeconds({1, -3, 20, 1, 160, 0}), -480.0 / 4800.0);
}

} // namespace
} // namespace cachewrite
