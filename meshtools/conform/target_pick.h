#pragma once
// The viewport pick mode through which a user adds targets: one instance, serving the modifier whose
// pick button started it.

#include "platform/zkernel/cmdmode.h"

class ConformMod;

class TargetPickItem : public PickModeCallback, public PickNodeCallback {
public:
    static TargetPickItem& Instance();
    void SetModifier(ConformMod* mod) { mod_ = mod; }
    ConformMod* Modifier() const { return mod_; }

    BOOL HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) override;
    // Adds the picked node in an undo step of its own and keeps picking.
    BOOL Pick(Interface* ip, ViewExp* vpt) override;
    BOOL RightClick(Interface*, ViewExp*) override { return TRUE; }
    void EnterMode(Interface* ip) override;
    void ExitMode(Interface* ip) override;
    PickNodeCallback* GetFilter() override { return this; }
    // Refuses no node, a target already, and a node that depends on the modifier.
    BOOL Filter(INode* node) override;

private:
    ConformMod* mod_ = nullptr;
};
