#include "cachewrite/run_state.h"

namespace cachewrite {

RunState& Run() {
    static RunState state;
    return state;
}

void ResetRunCounters() {
    RunState& s = Run();
    s.particleDataSeen = false;
    s.simulationDataSeen = false;
    s.nodeCount = 0;
}

} // namespace cachewrite
