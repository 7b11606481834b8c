/*
 * Reads and swaps the time and scene level that script code on the calling thread works under.
 * ScopedTimeContext writes a time and an in-use flag into the thread's locals, and script_time
 * reads them back, falling back to the host's clock while the flag is clear.
 */
#include "platform/ZARNScrpt/time_context.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/zkernel/core.h"

#include <climits>
#include <cmath>

TimeValue script_time() {
    if (ZarnScript_TLS* tls = get_thread_locals(); tls && tls->useTimeContext)
        return tls->currentTime;
    return ScriptHostCore()->GetTime();
}

TimeValue frame_ticks(double frames) {
    if (!std::isfinite(frames))
        throw RuntimeError(WStr::Format(u"at time needs a finite frame, got %g", frames));
    const double ticks = std::trunc(frames * GetTicksPerFrame());
    // The range test works on the double because casting an out-of-range double to an integer is
    // undefined. At 160 ticks per frame, frame 2.51 gives 401.6 and so 401 ticks.
    if (ticks < INT_MIN || ticks > INT_MAX)
        throw RuntimeError(WStr::Format(u"at time: frame %g lies outside the host's time", frames));
    return static_cast<TimeValue>(ticks);
}

INode* current_level_node() {
    ZarnScript_TLS* tls = get_thread_locals();
    Value* level = tls ? tls->currentLevel : nullptr;
    if (!level || level->tag != &ZarnNode_class)
        return nullptr;
    return static_cast<ZarnNode*>(level)->node();
}

ScopedTimeContext::ScopedTimeContext(TimeValue t) {
    ZarnScript_TLS* tls = init_thread_locals();
    savedTime_ = tls->currentTime;
    savedUse_ = tls->useTimeContext;
    tls->currentTime = t;
    tls->useTimeContext = 1;
}

ScopedTimeContext::~ScopedTimeContext() {
    ZarnScript_TLS* tls = init_thread_locals();
    // Restoring the flag along with the time lets an inner scope end with the outer one's time
    // still in force.
    tls->currentTime = savedTime_;
    tls->useTimeContext = savedUse_;
}
