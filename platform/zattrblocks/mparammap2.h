#pragma once
// Parameter maps over rollup pages of the material editor's panel, with a dialog procedure of the
// edited object's own (ParamMap2UserDlgProc) that gets every message of the page with the map and the
// editor's time. The map keeps its bound spinners and check buttons and the block's values in step: a
// spinner change or a check-button click sets the parameter, UpdateParamMapUI shows the values.

#include "platform/zattrblocks/parammap2.h"
#include "platform/zkernel/mtlparams.h"

class ZATTRBLOCKS_EXPORT ParamMap2UserDlgProc {
public:
    virtual ~ParamMap2UserDlgProc();
    virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                            LPARAM lParam) = 0;
    // The map is gone; the procedure is not used again.
    virtual void DeleteThis() = 0;
};

// A page of the module's dialog template in the editor's panel, with a map (map id 0) over it. `proc`
// is not owned: DestroyMParamMap2 tells it DeleteThis. Null when the panel shows no such page.
ZATTRBLOCKS_EXPORT IParamMap2* CreateMParamMap2(IParamBlock2* block, IMtlParams* imp, HINSTANCE module,
                                                HWND hwMtlEdit, UINT dialogTemplate, const MCHAR* title,
                                                DWORD flags, ParamMap2UserDlgProc* proc);
// Deletes the page (its procedure gets WM_DESTROY) and the map; null and unknown maps are ignored.
ZATTRBLOCKS_EXPORT void DestroyMParamMap2(IParamMap2* map);
// Shows the block's values at `t` in the map's bound spinners (with the parameters' ranges) and check
// buttons.
ZATTRBLOCKS_EXPORT void UpdateParamMapUI(IParamMap2* map, TimeValue t);
