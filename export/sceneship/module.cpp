// The module's entry points and the objects it makes when loaded, in the order they are made.

#include "export/sceneship/module.h"

#include "export/sceneship/converter_launch.h"
#include "export/sceneship/exporters.h"
#include "export/sceneship/gltf_export_options.h"
#include "export/sceneship/module_translations.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

namespace {

// Makes the module's long-lived objects at load and answers the host's questions about the module.
// Initialising g_loaded runs State(), which builds the texts and then the other objects; GetString
// and ModuleInstance go through State() as well, so they do not depend on g_loaded being set
// first. The exported functions hand out the description, the class descriptors and the version.
const int kAnchor = 0;

// The member texts is built before the constructor body runs. What the body calls must not come
// back to GetString or ModuleInstance while it runs: that would enter State() again during the
// initialisation of its own static, which C++ leaves undefined.
struct ModuleState {
    ModuleState() {
        sceneship::KeepTempFilesPrimitive();
        sceneship::GltfExportOptionsInterface();
        sceneship::IgesExportClassDesc();
        sceneship::ModuleTranslations();
    }

    ZarnSDK::ModuleTexts texts{&kAnchor,
                               {
                                   {sceneship::kModuleDescriptionText, u"Scene export to glTF and IGES"},
                                   {sceneship::kCategoryText, u"Scene Export"},
                                   {sceneship::kIgesClassNameText, u"IGES Export"},
                                   {sceneship::kIgesShortText, u"IGES"},
                                   {sceneship::kIgesLongText, u"IGES file (.igs, .iges)"},
                                   {sceneship::kGltfClassNameText, u"glTF Export"},
                                   {sceneship::kGltfShortText, u"glTF"},
                                   {sceneship::kGltfLongText, u"GL Transmission Format (.glb, .gltf)"},
                                   {sceneship::kAuthorText, u"Zarn add-on modules"},
                               }};
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

// Made when the module is loaded, not on first use.
[[maybe_unused]] const ModuleState& g_loaded = State();

} // namespace

const MCHAR* GetString(int id) {
    return State().texts.Load(id);
}

namespace sceneship {

HINSTANCE ModuleInstance() {
    return State().texts.Module();
}

} // namespace sceneship

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return GetString(sceneship::kModuleDescriptionText);
}

// Has to match the number of cases in LibClassDesc, whose indices run from 0 to one less than
// this.
ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 2;
}

ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    switch (i) {
    case 0:
        return &sceneship::IgesExportClassDesc();
    case 1:
        return &sceneship::GltfExportClassDesc();
    default:
        return nullptr;
    }
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}

ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() {
    return 1;
}
