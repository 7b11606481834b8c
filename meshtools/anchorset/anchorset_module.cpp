// The module frame: entry points and the module-wide objects, built as the module loads.

#include "meshtools/anchorset/anchorset_gup.h"
#include "meshtools/anchorset/anchorset_interface.h"
#include "meshtools/anchorset/anchorset_texts.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "meshtools/anchorset/selection_pivot.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/plugapi.h"

namespace anchorset {

namespace {

struct ModuleState {
    ModuleState() {
        ZarnSDK::Util::UseLanguagePackLocale(ModuleInstance());
        TheInterface();
        MainMode();
        AlignMode();
        QuickMode();
        TheSelectionPivotState();
    }
    ~ModuleState() {
        // The modes let go of their node holder before the host's classes go.
        MainMode().Release();
        AlignMode().Release();
    }
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

[[maybe_unused]] const ModuleState& g_loaded = State();

} // namespace

} // namespace anchorset

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    anchorset::State();
    return anchorset::GetString(anchorset::kDescriptionText);
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 1;
}

ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    anchorset::State();
    return i == 0 ? anchorset::TheDescriptor() : nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return 0x69784200;
}

ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() {
    return 0;
}
