#include "export/sceneship/exporters.h"

#include "export/sceneship/export_driver.h"
#include "export/sceneship/module.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/fpvalue.h"

namespace sceneship {

namespace {

const MCHAR* ExtensionOf(int n, const MCHAR* first, const MCHAR* second) {
    switch (n) {
    case 0:
        return first;
    case 1:
        return second;
    default:
        return nullptr;
    }
}

BOOL SupportsSelectedOnly(int ext, DWORD options) {
    return ext >= 0 && ext < 2 && options == SCENE_EXPORT_SELECTED;
}

// The host's script source code for text that a plug-in makes up.
constexpr auto kDynamicScript = static_cast<ZarnScript::ScriptSource>(3);

} // namespace

WStr WithDefaultExtension(const WStr& path, const MCHAR* extension) {
    const int slash = path.last(u'/');
    if (path.last(u'.') > slash)
        return path;
    return path + u"." + WStr(extension);
}

WStr ExportDialogCommand(const WStr& path, DWORD options) {
    return WStr(u"RealtimePrepOpenDialog ") + ZarnScript::StringLiteral(path) +
           ((options & SCENE_EXPORT_SELECTED) ? u" true" : u" false");
}

const MCHAR* QVX_GLTF_Export::Ext(int n) {
    return ExtensionOf(n, u"glb", u"gltf");
}
const MCHAR* QVX_GLTF_Export::LongDesc() {
    return GetString(kGltfLongText);
}
const MCHAR* QVX_GLTF_Export::ShortDesc() {
    return GetString(kGltfShortText);
}
const MCHAR* QVX_GLTF_Export::AuthorName() {
    return GetString(kAuthorText);
}
BOOL QVX_GLTF_Export::SupportsOptions(int ext, DWORD options) {
    return SupportsSelectedOnly(ext, options);
}

int QVX_GLTF_Export::DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts,
                              DWORD options) {
    const WStr path = WithDefaultExtension(WStr(name), u"glb");
    if (suppressPrompts)
        return ExportScene(path, ei, i, kGltfFormat, options);
    // The dialog comes back here with prompts suppressed when the user exports from it.
    FPValue result;
    const BOOL ran = ExecuteZarnScriptScript(ExportDialogCommand(path, options).data(), kDynamicScript, FALSE,
                                             &result, TRUE);
    result.Free();
    return ran ? 1 : 0;
}

const MCHAR* QVX_IGES_Export::Ext(int n) {
    return ExtensionOf(n, u"igs", u"iges");
}
const MCHAR* QVX_IGES_Export::LongDesc() {
    return GetString(kIgesLongText);
}
const MCHAR* QVX_IGES_Export::ShortDesc() {
    return GetString(kIgesShortText);
}
const MCHAR* QVX_IGES_Export::AuthorName() {
    return GetString(kAuthorText);
}
BOOL QVX_IGES_Export::SupportsOptions(int ext, DWORD options) {
    return SupportsSelectedOnly(ext, options);
}

int QVX_IGES_Export::DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL, DWORD options) {
    return ExportScene(WithDefaultExtension(WStr(name), u"igs"), ei, i, kIgesFormat, options);
}

void* QVX_GLTF_ExportClassDesc::Create(BOOL) {
    return static_cast<SceneExport*>(new QVX_GLTF_Export);
}
const MCHAR* QVX_GLTF_ExportClassDesc::ClassName() {
    return GetString(kGltfClassNameText);
}
const MCHAR* QVX_GLTF_ExportClassDesc::Category() {
    return GetString(kCategoryText);
}
HINSTANCE QVX_GLTF_ExportClassDesc::HInstance() {
    return ModuleInstance();
}

void* QVX_IGES_ExportClassDesc::Create(BOOL) {
    return static_cast<SceneExport*>(new QVX_IGES_Export);
}
const MCHAR* QVX_IGES_ExportClassDesc::ClassName() {
    return GetString(kIgesClassNameText);
}
const MCHAR* QVX_IGES_ExportClassDesc::Category() {
    return GetString(kCategoryText);
}
HINSTANCE QVX_IGES_ExportClassDesc::HInstance() {
    return ModuleInstance();
}

QVX_GLTF_ExportClassDesc& GltfExportClassDesc() {
    static QVX_GLTF_ExportClassDesc desc;
    return desc;
}

QVX_IGES_ExportClassDesc& IgesExportClassDesc() {
    static QVX_IGES_ExportClassDesc desc;
    return desc;
}

} // namespace sceneship
