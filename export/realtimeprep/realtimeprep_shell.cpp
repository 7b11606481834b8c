// The utility object, its rollup page and the script primitives that open, hide and query the export
// dialog.

#include "export/realtimeprep/realtimeprep_shell.h"

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/realtimeprep_dialog.h"
#include "export/realtimeprep/ui_text.h"
#include "export/sceneship/gltf_export_options.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/zkernel/core.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace realtimeprep;
namespace K = GameExportKey;

// Gives the export dialog two ways in: a button in the host's utility panel and commands for
// scripts. The host gets the one utility object from the class descriptor and has it add and
// remove its rollup page; a click on the page's button reaches RollupDlgProc, which opens the
// dialog. The script functions use the same static dialog methods, and the opening command can
// also fill the glTF preset. Utility object and descriptor are function-local statics, made on
// first request.
RealtimePrep* RealtimePrep::GetUtilityInstance() {
    static RealtimePrep utility;
    return &utility;
}

// The page handle is kept because EndEditParams needs it to remove the page. Both members are
// cleared there, so neither outlasts the editing session.
void RealtimePrep::BeginEditParams(Interface* ip, IUtil*) {
    coreInterface_ = ip;
    rollupPage_ = ip->AddRollupPage(ModuleHandle(), MAKEINTRESOURCE(kRollupDialog), RollupDlgProc,
                                    GetResourceString(kRollupTitleText), 0, 0, ROLLUP_CAT_STANDARD);
}

void RealtimePrep::EndEditParams(Interface* ip, IUtil*) {
    coreInterface_ = nullptr;
    ip->DeleteRollupPage(rollupPage_);
    rollupPage_ = nullptr;
}

void RealtimePrep::InitRollup(HWND) {}

void RealtimePrep::DestroyRollup(HWND) {}

RealtimePrepClassDesc* RealtimePrepClassDesc::GetClassDescInstance() {
    static RealtimePrepClassDesc desc;
    return &desc;
}

// Each call hands out the same static object, so no caller may delete it.
void* RealtimePrepClassDesc::Create(BOOL) {
    return RealtimePrep::GetUtilityInstance();
}

const MCHAR* RealtimePrepClassDesc::ClassName() {
    return GetResourceString(kClassNameText);
}

const MCHAR* RealtimePrepClassDesc::Category() {
    return GetResourceString(kCategoryText);
}

HINSTANCE RealtimePrepClassDesc::HInstance() {
    return ModuleHandle();
}

INT_PTR RollupDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        RealtimePrep::GetUtilityInstance()->InitRollup(hwnd);
        return TRUE;
    case WM_DESTROY:
        RealtimePrep::GetUtilityInstance()->DestroyRollup(hwnd);
        return TRUE;
    case WM_COMMAND:
        // The low word carries the control's identifier. Commands from other controls count as
        // handled but have no effect.
        if (LOWORD(wParam) == kOpenDialogButton)
            RealtimePrepDialog::OpenDialog();
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        GetCOREInterface()->RollupMouseMessage(hwnd, message, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

namespace {

// The value's text; a value of another kind gives its script form.
QString TextOf(Value* value) {
    try {
        return QString::fromUtf16(value->to_string());
    } catch (const ZarnScriptException&) {
        return ToQt(value->Format());
    }
}

// RealtimePrepOpenDialog [path selectedOnly]: opens the dialog; with both arguments the glTF preset
// takes the path and the selected-only choice first. Never an error for the script.
Value* OpenDialogPrimitive(Value** args, int count) {
    // Has to come first: it creates the dialog and imports the presets, and without a dialog
    // SetFileFormat does nothing.
    RealtimePrepDialog::OpenDialog();
    if (count != 2)
        return &true_value;
    // Runs the dialog's format handler, which makes the glTF preset current, so the lookup below
    // returns that one.
    RealtimePrepDialog::SetFileFormat(1);
    const QFileInfo path(TextOf(args[0]));
    const bool glb = path.suffix().compare(QLatin1String("glb"), Qt::CaseInsensitive) == 0;
    // The tag is tested before the conversion, so an argument that is not a Boolean simply means
    // false.
    const bool selectedOnly = args[1]->tag == &Boolean_class && args[1]->to_bool() == 1;
    GameExportController* controller = GameExportController::GetInstance();
    if (GameExportPreset* preset = controller->GetPreset(controller->GetCurrentPresetIndex())) {
        static const QRegularExpression extensions(QStringLiteral("(\\.glb|\\.gltf)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        // "C:/out/Robot.glb" gives the folder "C:/out", the name "Robot" and embedding on; with
        // .gltf embedding is off. A relative path is resolved against the current directory of the
        // process.
        preset->SetString(K::Path, FromQt(path.absolutePath()));
        preset->SetString(K::Filename, FromQt(path.fileName().remove(extensions).trimmed()));
        preset->SetInt(K::ModelExportFormat, 1);
        preset->SetBool(K::EmbedTextures, glb);
        preset->SetInt(K::SelectionType, selectedOnly ? 1 : 0);
        // The script passes no choice for baked materials, so it is taken from the glTF exporter's
        // options.
        preset->SetBool(K::UseBakedMaterials,
                        QVX_GLTF_ExportOptions::GetInstance().GetShellMaterialUseBakedMtl());
    }
    RealtimePrepDialog::OpenDialog(); // shows the preset's new values
    return &true_value;
}

Value* HideDialogPrimitive(Value**, int) {
    RealtimePrepDialog::HideDialog();
    return &true_value;
}

Value* ShownPrimitive(Value**, int) {
    return bool_result(RealtimePrepDialog::IsShown());
}

// As globals these are constructed when the module loads, each pairing a script name with its
// function. Renaming one breaks the scripts that call it.
Primitive g_hideDialog(u"RealtimePrepHideDialog", HideDialogPrimitive);
Primitive g_openDialog(u"RealtimePrepOpenDialog", OpenDialogPrimitive);
Primitive g_shown(u"RealtimePrepShown", ShownPrimitive);

} // namespace
