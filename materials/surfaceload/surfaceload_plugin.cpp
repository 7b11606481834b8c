/*
 * Ties the importer dialog to the host through a utility rollup with a button, an action table
 * with one command, and a script interface. These share a few free functions that work on a single
 * dialog held in a QPointer. Namespace-scope objects run as the module loads, so strings, the
 * rollup dialog and the translation loader are in place before the script interface is built.
 * Script calls go through Dispatch to ImportPaths, which feeds the dialog, and to
 * MaterialsFromDialog, which builds from its tree and keeps references until the dialog is closed.
 */
#include "materials/surfaceload/surfaceload_plugin.h"

#include "materials/surfaceload/surfaceload_dlg.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>

namespace surfaceload {

namespace {

// The value does not matter: the address lies inside this module, which is how its handle is
// found.
const int kAnchor = 0;

struct ModuleResources {
    ModuleResources() {
        handle = ZarnSDK::ModuleHandleOf(&kAnchor);
        ZarnSDK::Util::UseLanguagePackLocale(handle);
        // Ids 9 to 13 have no names in TextId; the same literals stand in
        // surfaceloadScriptInterface's declaration, so a number changed here must change there
        // too.
        ZarnSDK::ResourceManager::RegisterStrings(
            handle, {{kDescriptionText, u"PBR texture-set importer"},
                     {kCategoryText, u"PBR Import"},
                     {kClassNameText, u"PBR Importer"},
                     {kActionText, u"Import PBR Materials"},
                     {kActionDescriptionText, u"Opens the PBR texture-set importer"},
                     {kInterfaceText, u"PBR texture-set importer"},
                     {9, u"Open"},
                     {10, u"Close"},
                     {11, u"Import"},
                     {12, u"GetMaterials"},
                     {13, u"paths"}});
        ZarnSDK::ResourceManager::RegisterDialog(
            handle, kRollupDialog,
            {{ZarnSDK::DialogControl::Kind::PushButton, kImportButton, u"Import PBR..."}});
    }
    HINSTANCE handle = nullptr;
};

ModuleResources& Resources() {
    static ModuleResources resources;
    return resources;
}

ZarnSDK::QzarnTranslationLoader& Translations() {
    static ZarnSDK::QzarnTranslationLoader loader(QStringLiteral("surfaceload"));
    return loader;
}

// These references exist for their initializers, which force registration while the module loads.
// Defined above g_scriptInterface in the same file, they are initialized before it.
[[maybe_unused]] const ModuleResources& g_resources = Resources();
[[maybe_unused]] const ZarnSDK::QzarnTranslationLoader& g_translations = Translations();

// QPointer goes null when the dialog is destroyed, even by its Qt parent, so callers test it
// instead of holding a pointer that could dangle.
QPointer<surfaceloadDlg>& Dialog() {
    static QPointer<surfaceloadDlg> dialog;
    return dialog;
}

// Materials handed to scripts stay alive while the dialog that made them does.
std::vector<RefHolder<Mtl>>& Handed() {
    static std::vector<RefHolder<Mtl>> handed;
    return handed;
}

INT_PTR RollupProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wParam) == kImportButton) {
        OpenImporterDialog();
        return 1;
    }
    return 0;
}

} // namespace

HINSTANCE ModuleHandle() {
    return Resources().handle;
}

const MCHAR* GetResourceString(UINT id) {
    return ZarnSDK::ResourceManager::getString(id, ModuleHandle());
}

surfaceloadDlg* OpenImporterDialog() {
    QPointer<surfaceloadDlg>& dialog = Dialog();
    if (!dialog) {
        // Without a core interface the dialog has no parent and is a top-level window; otherwise
        // the main window owns it.
        QWidget* parent = GetCOREInterface() ? GetCOREInterface()->GetZarnMainWindow() : nullptr;
        dialog = new surfaceloadDlg(parent);
        dialog->setModal(false);
    }
    dialog->show();
    return dialog;
}

surfaceloadDlg* ImporterDialog() {
    return Dialog();
}

// With no dialog the delete does nothing, so a script's Close followed by LibShutdown works.
// Clearing Handed() drops the module's references; a material lives on if someone else holds it.
void CloseImporterDialog() {
    delete Dialog().data();
    Handed().clear();
}

// A path that is neither folder nor file is skipped and does not change the result: of "a.png" and
// a missing "gone", one is added and the call still returns true. The tree is filled once, after
// the loop.
bool ImportPaths(const QStringList& paths) {
    surfaceloadDlg* dialog = Dialog();
    if (!dialog)
        return false;
    for (const QString& given : paths) {
        // A relative path is taken from the host's working folder, as the user meant it.
        const QFileInfo info(given);
        const QString path = info.absoluteFilePath();
        if (info.isDir())
            dialog->ScanTextureFolder(path, true);
        else if (info.isFile())
            dialog->AddTextureFile(path);
    }
    dialog->PopulateMaterialTree();
    return true;
}

std::vector<Mtl*> MaterialsFromDialog() {
    surfaceloadDlg* dialog = Dialog();
    if (!dialog)
        return {};
    std::vector<Mtl*> made = dialog->BuildMaterialsFromTree();
    // References are taken before the raw pointers leave. They add up: two calls making 3
    // materials each leave 6 holders until CloseImporterDialog.
    for (Mtl* m : made)
        Handed().emplace_back(m);
    return made;
}

surfaceloadClassDesc* surfaceloadClassDesc::GetInstance() {
    static surfaceloadClassDesc desc;
    return &desc;
}

void* surfaceloadClassDesc::Create(BOOL) {
    static class surfaceload utility;
    return &utility;
}

ActionTable* surfaceloadClassDesc::GetActionTable(int i) {
    if (i != 0)
        return nullptr;
    // Command id 0 in the description is the one ExecuteAction accepts, and the 1 passed to
    // BuildActionTable is the number of descriptions. The descriptor keeps ownership; callers get
    // a borrowed pointer.
    if (!actions_) {
        if (IActionManager* manager = GetActionManager())
            manager->RegisterActionContext(kActionContextId, u"PBR Import");
        const ActionDescription open{0, kActionDescriptionText, kActionText, kCategoryText};
        actions_ = std::make_unique<ActionTable>(kActionTableId, kActionContextId, WStr(u"PBRImport"));
        actions_->BuildActionTable(nullptr, 1, &open, ModuleHandle());
        actions_->SetCallback(this);
    }
    return actions_.get();
}

BOOL surfaceloadClassDesc::ExecuteAction(int id) {
    if (id != 0)
        return FALSE;
    OpenImporterDialog();
    return TRUE;
}

void surfaceload::BeginEditParams(Interface* ip, IUtil* iu) {
    iu_ = iu;
    page_ = ip->AddRollupPage(ModuleHandle(), MAKEINTRESOURCE(kRollupDialog), RollupProc,
                              GetResourceString(kCategoryText), 0, 0, 4000);
}

void surfaceload::EndEditParams(Interface* ip, IUtil*) {
    iu_ = nullptr;
    ip->DeleteRollupPage(page_);
    page_ = nullptr;
}

surfaceloadScriptInterface::surfaceloadScriptInterface()
    : FPStaticInterface(FPInterfaceDeclaration{
          kScriptInterfaceID,
          u"surfaceload",
          kInterfaceText,
          surfaceloadClassDesc::GetInstance(),
          0,
          {
              {fnOpen, u"Open", 9, TYPE_BOOL, -1, 0, {}},
              {fnClose, u"Close", 10, TYPE_BOOL, -1, 0, {}},
              {fnImport,
               u"Import",
               11,
               TYPE_BOOL,
               -1,
               0,
               {{u"paths", 13, TYPE_STRING | TYPE_TAB, -1, FPP_IN_PARAM}}},
              {fnGetMaterials, u"GetMaterials", 12, TYPE_MTL | TYPE_TAB | TYPE_BY_VAL, -1, 0, {}},
          },
          {},
          {}}) {}

FPStatus surfaceloadScriptInterface::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    switch (fid) {
    case fnOpen:
        OpenImporterDialog();
        result = FPValue::Bool(true, TYPE_BOOL);
        return FPS_OK;
    case fnClose:
        CloseImporterDialog();
        result = FPValue::Bool(true, TYPE_BOOL);
        return FPS_OK;
    case fnImport: {
        QStringList paths;
        // A missing argument, or one that is not an array, gives the script false while the status
        // stays FPS_OK. The type is tested before AsTab reads the value, and ImportPaths is not
        // called.
        bool given = p && p->Count() > 0 && IsTabType(p->params[0].type);
        if (given) {
            for (const FPValue& v : p->params[0].AsTab())
                paths << QString::fromUtf16(v.AsString().data());
        }
        result = FPValue::Bool(given && ImportPaths(paths), TYPE_BOOL);
        return FPS_OK;
    }
    case fnGetMaterials: {
        std::vector<FPValue> items;
        for (Mtl* m : MaterialsFromDialog())
            items.push_back(FPValue::Material(m));
        result = FPValue::Tab(TYPE_MTL, std::move(items));
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

namespace {
surfaceloadScriptInterface g_scriptInterface;
} // namespace

} // namespace surfaceload

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return surfaceload::GetResourceString(surfaceload::kDescriptionText);
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 1;
}

// LibNumberClasses reports one class, so index 0 has the descriptor; adding a class means changing
// both.
ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    return i == 0 ? surfaceload::surfaceloadClassDesc::GetInstance() : nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}

ZARN_PLUGIN_ENTRY int LibInitialize() {
    return 1;
}

// The dialog goes before the module does: its code is the module's.
ZARN_PLUGIN_ENTRY int LibShutdown() {
    surfaceload::CloseImporterDialog();
    return 1;
}
