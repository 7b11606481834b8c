// The module's entry points, and what it sets up when it loads: its translation catalogue (the
// compiled catalogues are embedded under :/__qzarn_translations), its string table and its script
// primitives.

#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/realtimeprep_dialog.h"
#include "export/realtimeprep/realtimeprep_shell.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/zkernel/plugapi.h"

namespace {

ZarnSDK::QzarnTranslationLoader& Translations() {
    static ZarnSDK::QzarnTranslationLoader loader(QStringLiteral("RealtimePrep"));
    return loader;
}

// Made when the module is loaded, not on first use.
[[maybe_unused]] const ZarnSDK::QzarnTranslationLoader& g_translations = Translations();

} // namespace

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return GetResourceString(realtimeprep::kDescriptionText);
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 1;
}

ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    return i == 0 ? RealtimePrepClassDesc::GetClassDescInstance() : nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}

ZARN_PLUGIN_ENTRY int LibInitialize() {
    return 1;
}

// The dialog and its notifier go before the module: their host callbacks with them.
ZARN_PLUGIN_ENTRY int LibShutdown() {
    RealtimePrepDialog::DestroyDialog();
    return 1;
}

ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() {
    return 0;
}
