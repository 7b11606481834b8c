/*
 * Connects the host's export framework to the export routine. The host creates an exporter through
 * a class descriptor, asks it for extensions and texts, and calls DoExport. IGES goes straight to
 * ExportScene. glTF does so only with prompts suppressed; otherwise it runs a script that opens a
 * dialog, and the actual export happens in a second DoExport call.
 */
#include "export/sceneship/exporters.h"

#include "export/sceneship/export_driver.h"
#include "export/sceneship/module.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/fpvalue.h"

namespace sceneship {

namespace {

// The host's script source code for text that a plug-in makes up.
constexpr auto kDynamicScript = static_cast<ZarnScript::ScriptSource>(3);

} // namespace

WStr WithDefaultExtension(const WStr& path, const MCHAR* extension) {
    const int slash = path.last(u'/');
    // Comparing with the last slash keeps a dot in a folder name from counting: in "/a.b/scene"
    // the dot is at 2 and the slash at 4, so ".glb" is appended, while "/a/scene.v2" stays as it
    // is.
    if (path.last(u'.') > slash)
        return path;
    return path + u"." + WStr(extension);
}

WStr ExportDialogCommand(const WStr& path, DWORD options) {
    return WStr(u"RealtimePrepOpenDialog ") + ZarnScript::StringLiteral(path) +
           ((options & SCENE_EXPORT_SELECTED) ? u" true" : u" false");
}

const MCHAR* ConverterExport::Ext(int n) {
    return (n == 0 || n == 1) ? texts_.extensions[n] : nullptr;
}
const MCHAR* ConverterExport::LongDesc() {
    return GetString(texts_.longText);
}
const MCHAR* ConverterExport::ShortDesc() {
    return GetString(texts_.shortText);
}
const MCHAR* ConverterExport::AuthorName() {
    return GetString(kAuthorText);
}
BOOL ConverterExport::SupportsOptions(int ext, DWORD options) {
    // Equality, not a bit test: the selection flag combined with another flag is refused, and so
    // is 0.
    return ext >= 0 && ext < 2 && options == SCENE_EXPORT_SELECTED;
}

QVX_GLTF_Export::QVX_GLTF_Export() : ConverterExport({{u"glb", u"gltf"}, kGltfLongText, kGltfShortText}) {}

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
    // Tells whether the script ran, not whether a file was written.
    return ran ? 1 : 0;
}

QVX_IGES_Export::QVX_IGES_Export() : ConverterExport({{u"igs", u"iges"}, kIgesLongText, kIgesShortText}) {}

int QVX_IGES_Export::DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL, DWORD options) {
    return ExportScene(WithDefaultExtension(WStr(name), u"igs"), ei, i, kIgesFormat, options);
}

const MCHAR* ConverterExportClassDesc::ClassName() {
    return GetString(identity_.localizedNameText);
}
const MCHAR* ConverterExportClassDesc::Category() {
    return GetString(kCategoryText);
}
HINSTANCE ConverterExportClassDesc::HInstance() {
    return ModuleInstance();
}

QVX_GLTF_ExportClassDesc::QVX_GLTF_ExportClassDesc()
    : ConverterExportClassDesc({u"GLTF Export", u"GLTF_Export", kGltfClassNameText, kGltfExportClassId}) {}
void* QVX_GLTF_ExportClassDesc::Create(BOOL) {
    // The cast comes first because the pointer travels as void*: the receiver can only cast it
    // back to the type it had here.
    return static_cast<SceneExport*>(new QVX_GLTF_Export);
}

QVX_IGES_ExportClassDesc::QVX_IGES_ExportClassDesc()
    : ConverterExportClassDesc({u"IGES Export", u"IGES_Export", kIgesClassNameText, kIgesExportClassId}) {}
void* QVX_IGES_ExportClassDesc::Create(BOOL) {
    return static_cast<SceneExport*>(new QVX_IGES_Export);
}

// Gives the same object on each call, so its address can be kept, as the options interface does.
QVX_GLTF_ExportClassDesc& GltfExportClassDesc() {
    static QVX_GLTF_ExportClassDesc desc;
    return desc;
}

QVX_IGES_ExportClassDesc& IgesExportClassDesc() {
    static QVX_IGES_ExportClassDesc desc;
    return desc;
}

} // namespace sceneship
