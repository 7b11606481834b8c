#pragma once
// Drag and drop of scene objects onto custom controls: a control holds a manager (ICustButton::SetDADMgr)
// that says what may be dragged from and dropped on it. MtlDADMgr serves the sub-material buttons of a
// material's parameter dialog, which maps a button to its slot (ParamDlg::FindSubMtlFromHWND).

#include "platform/win/services/window_geometry.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/zkernel_export.h"

class ParamDlg;
class ReferenceTarget;

class ZKERNEL_EXPORT DADMgr {
public:
    virtual ~DADMgr();
    // The super class of what the window offers for dragging, 0 for nothing.
    virtual SClass_ID GetDragType(HWND /*window*/, POINT /*p*/) { return 0; }
    virtual BOOL OkToDrop(ReferenceTarget* /*dropThis*/, HWND /*from*/, HWND /*to*/, POINT /*p*/,
                          SClass_ID /*type*/, BOOL /*isNew*/ = FALSE) {
        return FALSE;
    }
    virtual ReferenceTarget* GetInstance(HWND /*window*/, POINT /*p*/, SClass_ID /*type*/) { return nullptr; }
    virtual void Drop(ReferenceTarget* /*dropThis*/, HWND /*window*/, POINT /*p*/, SClass_ID /*type*/) {}
};

class ZKERNEL_EXPORT MtlDADMgr : public DADMgr {
public:
    explicit MtlDADMgr(ParamDlg* dlg = nullptr) : dlg_(dlg) {}
    void Init(ParamDlg* dlg) { dlg_ = dlg; }
    SClass_ID GetDragType(HWND window, POINT p) override;
    // Only materials, and only onto a window of the dialog that stands for a slot.
    BOOL OkToDrop(ReferenceTarget* dropThis, HWND from, HWND to, POINT p, SClass_ID type,
                  BOOL isNew) override;
    ReferenceTarget* GetInstance(HWND window, POINT p, SClass_ID type) override;
    // Puts the material into the window's slot.
    void Drop(ReferenceTarget* dropThis, HWND window, POINT p, SClass_ID type) override;

private:
    ParamDlg* dlg_;
};
