// The module's entry points; the interface object lives as long as the module is loaded.

#include "meshtools/voxeltool/vdb_interface.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

namespace {

// Only the address is used, passed to ModuleTexts below.
const int kAnchor = 0;
constexpr int kDescriptionText = 1;

// Members are built before the constructor body runs, so texts is ready when its module is asked
// for.
struct ModuleState {
    ModuleState() {
        ZarnSDK::Util::UseLanguagePackLocale(texts.Module());
        TheVDBInterface();
    }
    ZarnSDK::ModuleTexts texts{&kAnchor, {{kDescriptionText, u"Sparse volume utility"}}};
    ZarnSDK::QzarnTranslationLoader translations{QStringLiteral("voxeltool")};
};

// The local static is built once, on the first call, so an entry point gets a complete state
// whatever the initialization order.
ModuleState& State() {
    static ModuleState state;
    return state;
}

// Builds the state during the module's static initialization instead of at the first
// LibDescription call.
[[maybe_unused]] const ModuleState& g_loaded = State();

} // namespace

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return State().texts.Load(kDescriptionText);
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 0;
}

ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int) {
    return nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return 0x69784200;
}

ZARN_PLUGIN_ENTRY int LibInitialize() {
    return 1;
}

ZARN_PLUGIN_ENTRY int LibShutdown() {
    TheVDBInterface().Shutdown();
    return 1;
}

ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() {
    return 0;
}
