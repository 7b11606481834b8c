/*
 * Finds the host's registrations whose class lives in a given module and removes them while the
 * module's code is still loaded. The owner is found through an object's virtual table, so the
 * pointers tested must still refer to live objects. CloseModuleUI takes down the utility and modes
 * without logging; ReleaseModuleHooks covers callbacks, pages and notifications as well, and logs
 * a count for each kind it found.
 */
#include "platform/zkernel/modulehooks.h"
#include "platform/zkernel/core_instance.h"

#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/notify.h"
#include "platform/zresources/resources.h"

#include <vector>

namespace ZarnSDK {

namespace {

// True when the object's class (its virtual table) is the module's.
bool ClassIn(const void* object, HINSTANCE module) {
    // The first pointer in a polymorphic object leads to its virtual table, which lies in the
    // module that defines the class. A null object belongs to no module.
    return object && ModuleHandleOf(*static_cast<const void* const*>(object)) == module;
}

void Warn(const MCHAR* what, int count) {
    TheCore().Log()->LogEntry(SYSLOG_WARN, 0, u"plug-in", u"a module unloads with %d %s still registered",
                              count, what);
}

} // namespace

void CloseModuleUI(HINSTANCE module) {
    Interface* core = &TheCore();
    UtilityPanel& utilities = core->GetUtilityPanel();
    if (ClassIn(utilities.Current(), module) || ClassIn(utilities.Object(), module))
        utilities.Close();
    CommandModeStack& modes = core->GetCommandModeStack();
    if (ClassIn(modes.CurrentPickMode(), module))
        modes.ClearPickMode();
    // Counts down so that the entries a removal shifts are ones already visited.
    for (int i = modes.Size() - 1; i >= 0; --i) {
        if (CommandMode* mode = modes.Entry(i); ClassIn(mode, module))
            modes.Remove(mode);
    }
}

int ReleaseModuleHooks(HINSTANCE module) {
    if (!module)
        return 0;
    Interface* core = &TheCore();
    CommandModeStack& modes = core->GetCommandModeStack();
    int modeCount = 0;
    // The pick mode is counted with the command modes: one pick mode and two command modes are
    // logged as 3.
    if (ClassIn(modes.CurrentPickMode(), module)) {
        modes.ClearPickMode();
        ++modeCount;
    }
    // Matches are gathered first, because removing one would change the list being walked.
    std::vector<CommandMode*> doomedModes;
    for (int i = 0; i < modes.Size(); ++i) {
        if (CommandMode* mode = modes.Entry(i); ClassIn(mode, module))
            doomedModes.push_back(mode);
    }
    for (CommandMode* mode : doomedModes)
        modes.Remove(mode);
    modeCount += static_cast<int>(doomedModes.size());
    std::vector<CommandModeChangedCallback*> doomedCallbacks;
    for (CommandModeChangedCallback* cb : modes.Callbacks()) {
        if (ClassIn(cb, module))
            doomedCallbacks.push_back(cb);
    }
    for (CommandModeChangedCallback* cb : doomedCallbacks)
        modes.Unregister(cb);
    // Tested before closing, since the count and the warning still need the answer afterwards.
    const int utility = ClassIn(core->GetUtilityPanel().Object(), module) ? 1 : 0;
    if (utility)
        core->GetUtilityPanel().Close();
    const int pages = core->GetRollupPanel().DeletePagesOf(module);
    const int notifications = UnRegisterNotificationsOf(module);
    if (modeCount)
        Warn(u"command modes", modeCount);
    if (!doomedCallbacks.empty())
        Warn(u"command-mode callbacks", static_cast<int>(doomedCallbacks.size()));
    if (utility)
        Warn(u"open utility", utility);
    if (pages)
        Warn(u"rollup pages", pages);
    if (notifications)
        Warn(u"notification callbacks", notifications);
    return modeCount + static_cast<int>(doomedCallbacks.size()) + utility + pages + notifications;
}

} // namespace ZarnSDK
