/*
 * Keeps callbacks in one static list and runs those registered for a code when it is broadcast.
 * Removal only marks an entry; marked entries are erased once no broadcast is running, so the
 * positions a broadcast walks by stay put while callbacks register, remove or broadcast again.
 */
#include "platform/zkernel/notify.h"

#include "platform/zresources/resources.h"

#include <algorithm>
#include <vector>

namespace {

struct Registration {
    NOTIFYPROC proc;
    void* param;
    int code;
    bool removed = false;
};

struct Registry {
    std::vector<Registration> entries;
    // A depth and not a flag, since a callback may broadcast in turn; the list is compacted only
    // when the outermost pass ends.
    int broadcasting = 0;

    void Compact() {
        if (broadcasting == 0)
            entries.erase(
                std::remove_if(entries.begin(), entries.end(), [](const auto& r) { return r.removed; }),
                entries.end());
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The number of registrations removed.
template <typename Match>
int Remove(Match match) {
    auto& registry = TheRegistry();
    int removed = 0;
    for (auto& r : registry.entries) {
        if (!r.removed && match(r)) {
            r.removed = true;
            ++removed;
        }
    }
    registry.Compact();
    return removed;
}

} // namespace

int RegisterNotification(NOTIFYPROC proc, void* param, int code) {
    if (!proc)
        return 0;
    auto& entries = TheRegistry().entries;
    const bool present = std::any_of(entries.begin(), entries.end(), [&](const auto& r) {
        // A marked entry does not count as present, so a callback removed and registered again
        // during a broadcast gets a new entry at the end.
        return !r.removed && r.proc == proc && r.param == param && r.code == code;
    });
    if (!present)
        entries.push_back({proc, param, code});
    return 1;
}

int UnRegisterNotification(NOTIFYPROC proc, void* param, int code) {
    return Remove([&](const Registration& r) {
               return r.proc == proc && r.param == param && r.code == code;
           }) > 0;
}

int UnRegisterNotification(NOTIFYPROC proc, void* param) {
    return Remove([&](const Registration& r) { return r.proc == proc && r.param == param; }) > 0;
}

int UnRegisterNotificationsOf(HINSTANCE module) {
    return Remove([&](const Registration& r) {
        return ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(r.proc)) == module;
    });
}

void BroadcastNotification(int code, void* callParam) {
    auto& registry = TheRegistry();
    struct Pass {
        Registry& registry;
        explicit Pass(Registry& r) : registry(r) { ++registry.broadcasting; }
        // As a destructor this also runs when a callback throws, so the depth cannot stay raised
        // and block compacting.
        ~Pass() {
            --registry.broadcasting;
            registry.Compact();
        }
    } pass(registry);
    // By index, since callbacks may register more entries while we walk.
    const size_t count = registry.entries.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy, because a callback that registers another may make the vector reallocate and
        // leave a reference dangling.
        const Registration r = registry.entries[i];
        if (r.removed || r.code != code)
            continue;
        // Built anew for each callback, so what one writes into it does not reach the next.
        NotifyInfo info{code, callParam};
        r.proc(r.param, &info);
    }
}
