// The module's entry points and what it makes when loaded.

#include "cachewrite/module.h"

#include "cachewrite/exporter.h"
#include "cachewrite/script_interface.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

#include <QtGlobal>

namespace cachewrite {

namespace {

const int kAnchor = 0;

// The texts member is initialised before the constructor body, so the resource texts exist before
// the three calls. Those calls run while the static in State() is still being built, so none of
// them may reach back into State(), for example through GetString or ModuleInstance: re-entering a
// static's initialisation is undefined.
struct ModuleState {
    ModuleState() {
        ExportClassDesc();
        ExportInterface();
        ModuleTranslations();
    }

    ZarnSDK::ModuleTexts texts{
        &kAnchor,
        {
            {kDescriptionText, u"Alembic scene-cache export"},
            {kLockedCaptionText, u"Alembic Export"},
            {kHdf5Text, u"HDF5"},
            {kOgawaText, u"Ogawa"},
            {kProgressTitleText, u"Exporting Alembic archive..."},
            {kLockedText, u"The file is in use by another program. Close it there and export again."},
            {kOkText, u"OK"},
            {kCancelText, u"Cancel"},
            {kAllNodesText, u"Export all %1 nodes"},
            {kSelectedNodesText, u"Export the %1 selected nodes"},
            {kSetDefaultsText, u"Sets every export option to its default"},
            {kErrorCaptionText, u"Alembic Export Error"},
            {kErrorText, u"The Alembic export failed: "},
            {kUnknownErrorText, u"an unknown error occurred."},
            {kYUpText, u"Y-up"},
            {kZUpText, u"Z-up"},
            {kNoChannelsText, u"None"},
            {kUVChannelsText, u"UV"},
            {kUVWChannelsText, u"UVW"},
        }};
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

// Makes State() run during the module's static initialisation instead of at first use. Callers
// still go through State(), so one that runs earlier builds the same object.
[[maybe_unused]] const ModuleState& g_loaded = State();

} // namespace

HINSTANCE ModuleInstance() {
    return State().texts.Module();
}

const MCHAR* GetString(int id) {
    return State().texts.Load(id);
}

// Use this rather than GetString when two texts are needed at once, since both pointers would
// refer to the same buffer.
WStr Text(int id) {
    const MCHAR* text = GetString(id);
    return WStr(text ? text : u"");
}

QString QText(int id) {
    return QString::fromStdU16String(Text(id).str());
}

ZarnSDK::QzarnTranslationLoader& ModuleTranslations() {
    static ZarnSDK::QzarnTranslationLoader loader(QStringLiteral("cachewrite"));
    return loader;
}

} // namespace cachewrite

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return cachewrite::GetString(cachewrite::kDescriptionText);
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 1;
}

// Index 0 is the one valid index and must stay in step with the count that LibNumberClasses
// returns.
ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    return i == 0 ? &cachewrite::ExportClassDesc() : nullptr;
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
