#pragma once
// The importer's utility, its class descriptor and the published script interface "surfaceload"; all
// of them lead to the one modeless importer dialog.

#include "platform/zkernel/actiontable.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/utility.h"

#include <QStringList>

#include <memory>
#include <vector>

class Mtl;

namespace surfaceload {

class surfaceloadDlg;

inline constexpr Class_ID kUtilityClassID(0x3dc25a2e, 0x6eeb5148);
inline constexpr Interface_ID kScriptInterfaceID(0x12e3feed, 0xf001dada);
inline constexpr ActionTableId kActionTableId = 0x76f73142;
inline constexpr ActionContextId kActionContextId = 0x5675221f;
inline constexpr UINT kRollupDialog = 100;
inline constexpr UINT kImportButton = 1001;
enum TextId : UINT {
    kDescriptionText = 1,
    kCategoryText = 2,
    kClassNameText = 3,
    kActionText = 6,
    kActionDescriptionText = 7,
    kInterfaceText = 8,
};

HINSTANCE ModuleHandle();
const MCHAR* GetResourceString(UINT id);

// The dialog: made on the first call, shown each time.
surfaceloadDlg* OpenImporterDialog();
surfaceloadDlg* ImporterDialog();
void CloseImporterDialog();
// What the script function Import does: false without a dialog.
bool ImportPaths(const QStringList& paths);
// What GetMaterials does: new materials of the checked tree, kept alive by the module until the dialog
// closes (the caller may hold them longer).
std::vector<Mtl*> MaterialsFromDialog();

class surfaceloadClassDesc : public ClassDesc2, public ActionCallback {
public:
    static surfaceloadClassDesc* GetInstance();
    int IsPublic() override { return 1; }
    void* Create(BOOL loading) override;
    const MCHAR* ClassName() override { return GetResourceString(kClassNameText); }
    const MCHAR* NonLocalizedClassName() override { return u"surfaceload"; }
    const MCHAR* InternalName() override { return u"surfaceload"; }
    SClass_ID SuperClassID() override { return 0x1020; }
    Class_ID ClassID() override { return kUtilityClassID; }
    const MCHAR* Category() override { return GetResourceString(kCategoryText); }
    HINSTANCE HInstance() override { return ModuleHandle(); }
    // One table, built on the first request and kept; its callback is this descriptor.
    int NumActionTables() override { return 1; }
    ActionTable* GetActionTable(int i) override;
    // The action system's command 0 opens the dialog; other ids do nothing.
    BOOL ExecuteAction(int id) override;

private:
    std::unique_ptr<ActionTable> actions_;
};

class surfaceload : public UtilityObj {
public:
    void BeginEditParams(Interface* ip, IUtil* iu) override;
    void EndEditParams(Interface* ip, IUtil* iu) override;
    // The utility is one object for the process.
    void DeleteThis() override {}

private:
    IUtil* iu_ = nullptr;
    HWND page_ = nullptr;
};

class surfaceloadScriptInterface : public FPStaticInterface {
public:
    enum { fnOpen = 1, fnClose = 2, fnImport = 3, fnGetMaterials = 4 };
    surfaceloadScriptInterface();

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

} // namespace surfaceload
