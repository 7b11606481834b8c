#pragma once
// What the writers of one export run share: the time-sampling index every property is made with, and
// the counters the usage report reads.

#include <cstdint>

namespace cachewrite {

struct RunState {
    uint32_t timeSamplingIndex = 0; // set by each archive that opens, not reset otherwise
    bool particleDataSeen = false;
    bool simulationDataSeen = false;
    int32_t nodeCount = 0; // the top-level node entries
};

RunState& CurrentRun();

// Back to the start of an export: counters cleared (the time-sampling index stays).
void ResetRunCounters();

} // namespace cachewrite
