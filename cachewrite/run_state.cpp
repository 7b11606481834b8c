/*
 * Keeps a single run record, built on first use, that callers share by reference.
 */
#include "cachewrite/run_state.h"

namespace cachewrite {

RunState& CurrentRun() {
    static RunState state;
    return state;
}

void ResetRunCounters() {
    RunState& s = CurrentRun();
    s.particleDataSeen = false;
    s.simulationDataSeen = false;
    s.nodeCount = 0;
}

} // namespace cachewrite
