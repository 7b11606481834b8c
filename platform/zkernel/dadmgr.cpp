/*
 * Serves drags between the sub-material buttons of a parameter dialog. Each request goes from the
 * dialog to its material and from the window to a slot number; if either is missing, nothing is
 * offered or accepted.
 */
#include "platform/zkernel/dadmgr.h"

#include "platform/zkernel/mtl.h"
#include "platform/zkernel/mtlparams.h"

DADMgr::~DADMgr() = default;

namespace {

Mtl* Owner(ParamDlg* dlg) {
    return dlg ? dynamic_cast<Mtl*>(dlg->GetThing()) : nullptr;
}

} // namespace

// An empty slot offers nothing, since GetInstance finds no material in it.
SClass_ID MtlDADMgr::GetDragType(HWND window, POINT p) {
    return GetInstance(window, p, MATERIAL_CLASS_ID) ? MATERIAL_CLASS_ID : 0;
}

BOOL MtlDADMgr::OkToDrop(ReferenceTarget* dropThis, HWND, HWND to, POINT, SClass_ID type, BOOL) {
    return dropThis && type == MATERIAL_CLASS_ID && dynamic_cast<Mtl*>(dropThis) && Owner(dlg_) &&
                   dlg_->FindSubMtlFromHWND(to) >= 0
               ? TRUE
               : FALSE;
}

ReferenceTarget* MtlDADMgr::GetInstance(HWND window, POINT, SClass_ID type) {
    Mtl* owner = Owner(dlg_);
    if (!owner || type != MATERIAL_CLASS_ID)
        return nullptr;
    const int slot = dlg_->FindSubMtlFromHWND(window);
    return slot >= 0 ? owner->GetSubMtl(slot) : nullptr;
}

void MtlDADMgr::Drop(ReferenceTarget* dropThis, HWND window, POINT p, SClass_ID type) {
    // This test also establishes the dialog, its material and a slot of 0 or more, which the next
    // statement uses unchecked.
    if (!OkToDrop(dropThis, nullptr, window, p, type, FALSE))
        return;
    Owner(dlg_)->SetSubMtl(dlg_->FindSubMtlFromHWND(window), static_cast<Mtl*>(dynamic_cast<Mtl*>(dropThis)));
}
