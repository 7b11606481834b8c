#pragma once
// The sample times of one export: one sample at the current time for time range 0; otherwise every
// frame from the start to the end frame, each split into its samples. Ticks are counted in 64 bits,
// so that no frame number can make the loop overflow.

#include "platform/zkernel/interval.h"

#include <cstdint>
#include <functional>

namespace cachewrite {

struct FramePlan {
    int timeRange = 1;
    int startFrame = 0;
    int endFrame = 0;
    int samplesPerFrame = 1; // 1 to ticks per frame
    int ticksPerFrame = 160;
    TimeValue currentTime = 0;
};

// The offset in ticks of sub-sample i of a frame: i × (tpf / n), rounded half away from zero, in
// single precision as the host has always sampled.
int SubSampleOffset(int i, int samplesPerFrame, int ticksPerFrame);

// True when every sample time of the plan is a time the host has (32-bit ticks).
bool FitsHostTime(const FramePlan& plan);

// The time of the first sample, in seconds: where the archive's time sampling starts.
double FirstSampleSeconds(const FramePlan& plan);

// Calls `sample` with each sample time, in order, and the progress percentage after it (samples of
// the last frame past the end frame may pass 100). Nothing for a start after the end. Returns the
// number of samples.
int64_t ForEachSample(const FramePlan& plan, const std::function<void(TimeValue t, int percent)>& sample);

} // namespace cachewrite
