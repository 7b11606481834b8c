#pragma once
// The material editor's parameter panel as a material or map sees it while it is edited (IMtlParams),
// and the parameter dialog an edited object gives (ParamDlg), which shows its rollups there.

#include "platform/win/winuser.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/rollupflags.h"
#include "platform/zkernel/zkernel_export.h"

#include "platform/zkernel/ids.h"

class IParamBlock2;
class QWidget;
class ReferenceMaker;
class ReferenceTarget;

class ZKERNEL_EXPORT IMtlParams {
public:
    virtual ~IMtlParams();
    virtual TimeValue GetTime() = 0;
    // Shows the widget as a rollup of the edited object's block; the panel owns it from then on.
    virtual void AddQtRollup(ReferenceMaker* owner, IParamBlock2* block, QWidget* widget, const WStr& title,
                             int flags, int category) = 0;
    // Deletes every rollup shown for the edited object.
    virtual void DeleteRollups() = 0;
    // A rollup page of the module's dialog template (a number: MAKEINTRESOURCE), run by `proc`, which
    // gets WM_INITDIALOG with `param`; null where the panel shows no dialog pages.
    virtual HWND AddRollupPage(HINSTANCE /*module*/, LPCWSTR /*dialog*/, DLGPROC /*proc*/, LPCWSTR /*title*/,
                               LPARAM /*param*/ = 0, DWORD /*flags*/ = 0, int /*category*/ = ROLLUP_CAT_STANDARD) {
        return nullptr;
    }
    virtual void DeleteRollupPage(HWND /*page*/) {}
    // The edited object changed in a way its sample shows.
    virtual void MtlChanged() = 0;
};

class ZKERNEL_EXPORT ParamDlg {
public:
    virtual ~ParamDlg();
    virtual ReferenceTarget* GetThing() = 0;
    // The editor shows another object of the same class in the same rollups.
    virtual void SetThing(ReferenceTarget* thing) = 0;
    virtual void SetTime(TimeValue) {}
    virtual void DeleteThis() = 0;
    virtual Class_ID ClassID() { return Class_ID(); }
    // Shows the object's values anew.
    virtual void ReloadDialog() {}
    // The sub-map or sub-material slot a control of the dialog stands for, -1 for none.
    virtual int FindSubTexFromHWND(HWND) { return -1; }
    virtual int FindSubMtlFromHWND(HWND) { return -1; }
};
