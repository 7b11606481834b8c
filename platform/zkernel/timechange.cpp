/*
 * Keeps the registered time-change callbacks in one list and tells them when the time changes. The
 * list holds plain pointers and owns nothing, so a callback has to be unregistered before it is
 * destroyed.
 */
#include "platform/zkernel/timechange.h"
#include "platform/zkernel/reshading.h"
#include "platform/zkernel/shadecontext.h"

#include <algorithm>
#include <vector>

TimeChangeCallback::~TimeChangeCallback() = default;
ShadeContext::~ShadeContext() = default;
IReshading::~IReshading() = default;
IRefTargWrappingRefTarg::~IRefTargWrappingRefTarg() = default;

namespace ZarnSDK {

namespace {
// Built on first use, so registering works even while other static objects are still being
// constructed.
std::vector<TimeChangeCallback*>& Callbacks() {
    static std::vector<TimeChangeCallback*> callbacks;
    return callbacks;
}
} // namespace

void RegisterTimeChangeCallback(TimeChangeCallback* tc) {
    auto& list = Callbacks();
    if (tc && std::find(list.begin(), list.end(), tc) == list.end())
        list.push_back(tc);
}

void UnRegisterTimeChangeCallback(TimeChangeCallback* tc) {
    auto& list = Callbacks();
    list.erase(std::remove(list.begin(), list.end(), tc), list.end());
}

void NotifyTimeChange(TimeValue t) {
    // A copy, so that callbacks may come and go while they are told; one gone since is skipped.
    const auto snapshot = Callbacks();
    // A callback added during the round is not in the snapshot and is first told at the next
    // change.
    for (TimeChangeCallback* tc : snapshot) {
        const auto& now = Callbacks();
        if (std::find(now.begin(), now.end(), tc) != now.end())
            tc->TimeChanged(t);
    }
}

} // namespace ZarnSDK
