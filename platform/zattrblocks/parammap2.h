#pragma once
// Parameter maps: bind the controls of a dialog (a rollup page) to the parameters of a block, so that
// the host can tell which parameter a control shows. A map lives until DestroyParamMap2, or until its
// dialog window is gone.

#include "platform/win/winuser.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zattrblocks/zattrblocks_export.h"

#include <vector>

class ZATTRBLOCKS_EXPORT IParamMap2 {
public:
    struct Binding {
        HWND control = nullptr;
        ParamID id = -1;
        int tabIndex = 0;
    };

    IParamMap2(IParamBlock2* block, HWND dialog, int mapId);
    IParamMap2(const IParamMap2&) = delete;
    IParamMap2& operator=(const IParamMap2&) = delete;

    // Null once the block is gone.
    IParamBlock2* GetParamBlock() const { return block_.get(); }
    // The same controls show another block of the same descriptor (the dialog shows another object).
    void SetParamBlock(IParamBlock2* block) { block_.Reset(block); }
    HWND GetHWnd() const { return dialog_; }
    int GetMapID() const { return mapId_; }
    // Binds one more control; a control bound twice answers its first binding.
    void Bind(HWND control, ParamID id, int tabIndex = 0);
    const std::vector<Binding>& Bindings() const { return bindings_; }
    // The binding of the control, or null.
    const Binding* FindBinding(HWND control) const;

private:
    RefWatch<IParamBlock2> block_;
    HWND dialog_;
    int mapId_;
    std::vector<Binding> bindings_;
};

// A map over the dialog, binding the dialog's child controls that the block's parameter definitions
// name for the map (ParamDef::Controls), table entries in order. Null for a null block or a dialog that is
// no window.
ZATTRBLOCKS_EXPORT IParamMap2* CreateParamMap2(IParamBlock2* block, HWND dialog, int mapId = 0);
// A rollup page of the module's dialog template, with a map over it; the page's procedure is `proc` (or
// one that does nothing). Null when the page cannot be made.
ZATTRBLOCKS_EXPORT IParamMap2* CreateRParamMap2(int mapId, IParamBlock2* block, Interface* ip,
                                                HINSTANCE module, UINT dialogTemplate, const MCHAR* title,
                                                DWORD flags, DLGPROC proc = nullptr);
// Deletes the map; a rollup page made for it goes with it.
ZATTRBLOCKS_EXPORT void DestroyParamMap2(IParamMap2* map);
// The map whose dialog is that window, or null (also for a window destroyed since).
ZATTRBLOCKS_EXPORT IParamMap2* FindParamMap2ByHWND(HWND dialog);
