#pragma once
// The switcher's rollout in the material editor: a window of 30 rows over the slot list, with the active
// slot's swatch and name, the selection and count spinners, the lock button, insert, delete and the
// three sorts. It shows one switcher at a time and is what the material asks of its open editor.

#include "materials/shadetoggle/mtl_switcher.h"
#include "materials/shadetoggle/switcher_controls.h"
#include "platform/win/services/custom_controls.h"
#include "platform/zattrblocks/mparammap2.h"
#include "platform/zkernel/dadmgr.h"

#include <array>

inline constexpr Class_ID MTLSWITCHER_DLG_CLASS_ID(0x4ecd74a6, 0);
// The message that asks the material editor to open a sub-material: the slot, then the material.
inline constexpr UINT kOpenSubMaterialMessage = 0x4401;
// The host colour of swatch backgrounds and erased frames, and the frames of the active and marked rows.
inline constexpr int kSwatchBackgroundColour = 112;
inline constexpr COLORREF kActiveFrame = RGB(255, 255, 255);
inline constexpr COLORREF kMarkedFrame = 11699280;

class MtlSwitcherDlgProc : public ParamMap2UserDlgProc, public ParamDlg, public MtlSwitcherEditor {
public:
    MtlSwitcherDlgProc(MtlSwitcher* m, HWND hwMtlEdit, IMtlParams* imp);
    ~MtlSwitcherDlgProc() override;
    MtlSwitcherDlgProc(const MtlSwitcherDlgProc&) = delete;
    MtlSwitcherDlgProc& operator=(const MtlSwitcherDlgProc&) = delete;

    // --- The rollout's messages ---
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The swatches' window procedure (row swatches and the active swatch).
    LRESULT SwatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // --- As the editor's parameter dialog ---
    Class_ID ClassID() override { return MTLSWITCHER_DLG_CLASS_ID; }
    ReferenceTarget* GetThing() override { return M(); }
    void SetThing(ReferenceTarget* thing) override;
    void SetTime(TimeValue t) override;
    void ReloadDialog() override { Reload(); }
    int FindSubTexFromHWND(HWND) override { return -1; }
    int FindSubMtlFromHWND(HWND hwnd) override;
    // Deletes the rollout and then the procedure.
    void DeleteThis() override;

    // --- What the material asks of its editor ---
    void ClearFrames() override;
    void RedrawHighlights() override;
    void RedrawActiveSwatch() override;
    void UpdateActiveName() override;
    void RefreshRows() override;
    void Reload() override;
    void ScrollActiveIntoView() override;
    void UpdateSortLabels() override;
    void SyncSlotCount(int count) override;
    int MarkedIndex() const override { return markedIndex_; }
    void SetMarkedIndex(int slot) override { markedIndex_ = slot; }

    HWND Rollout() const { return hwnd_; }
    IParamMap2* Map() const { return map_; }
    int SortMode() const { return sortMode_; }
    // The slot row r shows, -1 for a row beyond the list.
    int RowSlot(int row) const;

private:
    void InitDialog(HWND hwnd);
    void SetUpLockButton();
    void PlaceSwatches();
    void SetToolTips();
    void EditSlot(int command);
    void Sort(int command);
    void Scroll(WORD code, WORD position);
    INT_PTR Wheel(short delta);
    void UpdateScrollBar();
    void Resize(int rows);
    void PaintRowSwatch(HWND hwnd, int row);
    void PaintActiveSwatch(HWND hwnd);
    void SwatchClicked(int row);
    void Frame(int row, COLORREF colour);
    // The row that shows the slot, -1 when it is not shown.
    int RowOfSlot(int slot) const;
    int PositionOfSlot(int slot) const;

    // The material shown; reads null once it is gone.
    MtlSwitcher* M() const { return m_.get(); }

    RefWatch<MtlSwitcher> m_;
    HWND hwMtlEdit_;
    IMtlParams* imp_;
    IParamMap2* map_ = nullptr;
    HWND hwnd_ = nullptr;
    HWND scrollBar_ = nullptr;
    bool painted_ = false;
    bool deleting_ = false;
    TimeValue time_ = 0;
    std::array<ICustButton*, kSwitcherRows> buttons_{};
    std::array<ICustEdit*, kSwitcherRows> names_{};
    std::array<ICustStatus*, kSwitcherRows> numbers_{};
    std::array<HWND, kSwitcherRows> swatches_{};
    WNDPROC swatchDefault_ = nullptr;
    MtlDADMgr dad_;
    ToolTipExtender tips_;
    int pageHeight_ = 0;
    int frameHeight_ = 0;
    int scrollHeight_ = 0;
    int markedIndex_ = 0;
    int sortMode_ = 0;
};
