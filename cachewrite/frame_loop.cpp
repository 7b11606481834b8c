/*
 * Turns a FramePlan into tick times, checks that they fit the host's range and drives a callback
 * over them. SubSampleOffset places the sub-samples for both the check and the loop, so
 * FitsHostTime tests the very times that ForEachSample later narrows to TimeValue without a check
 * of its own.
 */
#include "cachewrite/frame_loop.h"

#include <cmath>

namespace cachewrite {

int SubSampleOffset(int i, int samplesPerFrame, int ticksPerFrame) {
    const float step = static_cast<float>(ticksPerFrame) / static_cast<float>(samplesPerFrame);
    // With 160 ticks and 3 samples the step is 53.33, so the offsets are 0, 53 and 107.
    return static_cast<int>(std::roundf(static_cast<float>(i) * step));
}

namespace {

int Samples(const FramePlan& plan) {
    return plan.samplesPerFrame < 1 ? 1 : plan.samplesPerFrame;
}

} // namespace

bool FitsHostTime(const FramePlan& plan) {
    if (plan.timeRange == 0)
        return true;
    const int64_t start = int64_t(plan.ticksPerFrame) * plan.startFrame;
    const int64_t end = int64_t(plan.ticksPerFrame) * plan.endFrame;
    if (start > end)
        return true;
    const int64_t last = end + SubSampleOffset(Samples(plan) - 1, Samples(plan), plan.ticksPerFrame);
    return start >= TIME_NegInfinity && last < TIME_PosInfinity;
}

double FirstSampleSeconds(const FramePlan& plan) {
    const int64_t first =
        plan.timeRange == 0 ? int64_t(plan.currentTime) : int64_t(plan.ticksPerFrame) * plan.startFrame;
    return static_cast<double>(first) / TIME_TICKSPERSEC;
}

int64_t ForEachSample(const FramePlan& plan, const std::function<void(TimeValue t, int percent)>& sample) {
    if (plan.timeRange == 0) {
        sample(plan.currentTime, 100);
        return 1;
    }
    const int n = Samples(plan);
    const int64_t tpf = plan.ticksPerFrame;
    const int64_t start = tpf * plan.startFrame;
    const int64_t end = tpf * plan.endFrame;
    int64_t count = 0;
    for (int64_t t = start; t <= end; t += tpf) {
        for (int i = 0; i < n; ++i) {
            const int64_t at = t + SubSampleOffset(i, n, plan.ticksPerFrame);
            // Adding 1 on both sides keeps the divisor above zero when start equals end. For start
            // 0, end 160 and two samples per 160-tick frame the results are 0, 50, 100 and 149.
            const int64_t percent = ((at - start + 1) * 100) / (end - start + 1);
            sample(static_cast<TimeValue>(at), static_cast<int>(percent));
            ++count;
        }
    }
    return count;
}

} // namespace cachewrite
