#pragma once
// The process-wide tables of links, shared by the registry operations of AppLink.

#include "halvex/hub/src/link/appLink.h"
#include "halvex/hub/src/link/callbackList.h"

#include <map>
#include <mutex>

namespace Corvane {

struct LinkRegistry {
    // Recursive: a look-up polls a link's child-id holder, which takes it again.
    std::recursive_mutex mutex;
    std::map<HalvexLinkId, std::shared_ptr<AppLink>> links;
    std::map<int32_t, HalvexLinkId> linkIdsByProcessId;
    HalvexLinkId lastLinkId = 0;
    // Temporary process ids count down from -3, so they never name a real process (ids above 0)
    // nor the markers -1 (no process) and -2 (not known).
    int32_t lastTempProcessId = -2;
    CallbackList<HalvexLinkId> linkStartedCallbacks;

    HalvexLinkId newLinkId() { return ++lastLinkId; }
    int32_t newTempProcessId() { return --lastTempProcessId; }
};

// Never destroyed: connections left at unload must not reach freed tables from the I/O thread.
LinkRegistry& linkRegistry();

} // namespace Corvane
