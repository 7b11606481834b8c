// The module's entry points and what it makes when loaded.

#include "meshtools/conform/conform_module.h"

#include "meshtools/conform/conform_mod.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

namespace {

// Only the address matters: it is handed to the module texts, which also supply the module handle.
const int kAnchor = 0;

// The constructor body runs after both members are built. Nothing it calls may go through State(),
// because re-entering the initialisation of a function-local static is undefined.
struct ModuleState {
    ModuleState() { ConformClassDescInstance(); }

    ZarnSDK::ModuleTexts texts{&kAnchor,
                               {
                                   {kClassNameText, u"Conform"},
                                   {kDescriptionText, u"Conform modifier"},
                                   {kParametersText, u"Parameters"},
                                   {kMethodText, u"Method"},
                                   {kStrengthText, u"Strength"},
                                   {kOffsetText, u"Offset"},
                                   {kVolumeText, u"Volume"},
                                   {kUseNormalText, u"Use Normal"},
                                   {kInfluenceText, u"Influence"},
                                   {kFalloffText, u"Falloff"},
                                   {kPivotOffsetText, u"Pivot Offset"},
                                   {kRemoveTargetsText, u"Remove Conform Targets"},
                                   {kCategoryText, u"Zarn Modifiers"},
                                   {kEnableTargetsText, u"Enable Conform Targets"},
                                   {kAddTargetText, u"Add Conform Target"},
                               }};
    ZarnSDK::QzarnTranslationLoader translations{QStringLiteral("conform")};
};

// Built on the first call and only once, so code that asks for a text during static initialisation
// still gets a finished state.
ModuleState& State() {
    static ModuleState state;
    return state;
}

// Forces the state to be built while the module loads instead of at the first text request;
// nothing reads the reference afterwards.
[[maybe_unused]] const ModuleState& g_loaded = State();

} // namespace

HINSTANCE ConformModule() {
    return State().texts.Module();
}

const MCHAR* GetString(int id) {
    return State().texts.Load(id);
}

// Copies the text, so the result survives the next GetString() call, and turns a missing text into
// an empty string.
WStr ConformText(int id) {
    const MCHAR* text = GetString(id);
    return WStr(text ? text : u"");
}

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return GetString(kDescriptionText);
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 1;
}

// Index 0 is the only valid one, in line with LibNumberClasses(); other indices give null.
ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    return i == 0 ? &ConformClassDescInstance() : nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}

ZARN_PLUGIN_ENTRY int LibInitialize() {
    return 1;
}

ZARN_PLUGIN_ENTRY int LibShutdown() {
    return 1;
}

ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() {
    return 1;
}
