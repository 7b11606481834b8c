// The module's entry points: no classes of its own; it registers the notifications that apply the stored
// overrides at start-up (156, then 80) and when a deferred plug-in's classes arrive (172).

#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

namespace presetkeeper {
// Defined in param_default_interface.cpp and declared again here because no header carries them;
// the signatures must be kept the same in both places.
void ApplyPendingDefaults(void*, NotifyInfo*);
void ApplyAllDefaults(void*, NotifyInfo*);
void QueueReplacedClass(void*, NotifyInfo*);
} // namespace presetkeeper

namespace {

// Only its address matters: it lies inside this module and so identifies the module's handle.
const int kAnchor = 0;

HINSTANCE Module() {
    // The static initialiser runs once, so the locale and the strings are set up a single time and
    // before LibDescription asks for string 1.
    static const HINSTANCE handle = [] {
        HINSTANCE h = ZarnSDK::ModuleHandleOf(&kAnchor);
        ZarnSDK::Util::UseLanguagePackLocale(h);
        ZarnSDK::ResourceManager::RegisterStrings(h, {{1, u"Parameter defaults utility"}});
        return h;
    }();
    return handle;
}

[[maybe_unused]] const HINSTANCE g_module = Module();

} // namespace

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return ZarnSDK::ResourceManager::getString(1, Module());
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 0;
}

ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int) {
    return nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}

// Zero refuses deferred loading; otherwise LibInitialize could run too late to hear the start-up
// notifications.
ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() {
    return 0;
}

ZARN_PLUGIN_ENTRY int LibInitialize() {
    RegisterNotification(presetkeeper::ApplyPendingDefaults, nullptr, NOTIFY_SYSTEM_POST_START);
    RegisterNotification(presetkeeper::ApplyAllDefaults, nullptr, NOTIFY_SYSTEM_STARTUP);
    RegisterNotification(presetkeeper::QueueReplacedClass, nullptr, NOTIFY_CLASSDESC_REPLACED);
    return 1;
}

ZARN_PLUGIN_ENTRY int LibShutdown() {
    // Repeats the function, null data and code of each registration, so that no callback into this
    // module is left after it unloads.
    UnRegisterNotification(presetkeeper::ApplyPendingDefaults, nullptr, NOTIFY_SYSTEM_POST_START);
    UnRegisterNotification(presetkeeper::ApplyAllDefaults, nullptr, NOTIFY_SYSTEM_STARTUP);
    UnRegisterNotification(presetkeeper::QueueReplacedClass, nullptr, NOTIFY_CLASSDESC_REPLACED);
    return 1;
}
