// The rollout's dialog procedure: its commands, scrolling, the rows over the slot list and the rollout's
// height, the sort labels and the active-name label.

#include "materials/shadetoggle/switcher_dlgproc.h"
#include "materials/shadetoggle/switcher_module.h"
#include "platform/win/services/scrollbar.h"
#include "platform/win/services/window_geometry.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/gport.h"
#include "platform/zkernel/hold.h"

#include <algorithm>
#include <cmath>

namespace {

int Height(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r.bottom - r.top;
}

// Changes only the height: the client width is passed back as it was read, position and z-order
// stay, and a negative height becomes 0.
void SetHeight(HWND hwnd, int height) {
    RECT r{};
    GetClientRect(hwnd, &r);
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, std::max(height, 0), SWP_NOMOVE | SWP_NOZORDER);
}

void Show(HWND hwnd, bool on) {
    ShowWindow(hwnd, on ? SW_SHOW : SW_HIDE);
}

// The sort marks, made once from their UTF-8 texts.
const WStr& AscendingMark() {
    static const WStr mark = WStr::FromUTF8(" \xE2\x96\xBC");
    return mark;
}
const WStr& DescendingMark() {
    static const WStr mark = WStr::FromUTF8(" \xE2\x96\xB2");
    return mark;
}

} // namespace

// Registers itself as the material's editor, which is how the material reaches the open rollout.
// Without editor parameters the time starts at 0.
MtlSwitcherDlgProc::MtlSwitcherDlgProc(MtlSwitcher* m, HWND hwMtlEdit, IMtlParams* imp)
    : m_(m), hwMtlEdit_(hwMtlEdit), imp_(imp), dad_(this) {
    if (M())
        M()->SetEditor(this);
    time_ = imp_ ? imp_->GetTime() : 0;
}

MtlSwitcherDlgProc::~MtlSwitcherDlgProc() {
    for (int r = 0; r < kSwitcherRows; ++r) {
        const auto at = static_cast<size_t>(r);
        ReleaseICustButton(buttons_[at]);
        ReleaseICustEdit(names_[at]);
        ReleaseICustStatus(numbers_[at]);
    }
    // Another dialog may have registered with the same material since, so the pointer is cleared
    // only while it still names this one.
    if (M() && M()->Editor() == this)
        M()->SetEditor(nullptr);
}

void MtlSwitcherDlgProc::DeleteThis() {
    // Destroying the map destroys the page and tells this procedure DeleteThis once more.
    if (map_ && !deleting_) {
        // The flag and the null map_ must be in place before the map is destroyed: the nested
        // DeleteThis then falls through to `delete this`. The object is gone when
        // DestroyMParamMap2 comes back, so the return after it must touch no member.
        deleting_ = true;
        IParamMap2* map = map_;
        map_ = nullptr;
        DestroyMParamMap2(map);
        return;
    }
    delete this;
}

// --- Messages ---

INT_PTR MtlSwitcherDlgProc::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        map_ = map;
        InitDialog(hWnd);
        return TRUE;
    case WM_PAINT:
        // Rows are filled at the first paint, not in InitDialog. The flag is set before Reload so
        // that a paint arriving meanwhile does not start a second load.
        if (!painted_) {
            painted_ = true;
            Reload();
        }
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == kDeleteButton || id == kInsertButton) {
            EditSlot(id);
            return 0;
        }
        if (id == kSortNumberButton || id == kSortNameButton || id == kSortMaterialButton) {
            Sort(id);
            return 0;
        }
        // The control ids have gaps, so the row comes from the table: id 1186 is row 6. RowSlot
        // then turns the row into the slot it shows at the moment, and the typed text becomes that
        // slot's name.
        if (const int row = RowOfControl(kRowNames, id); row >= 0 && HIWORD(wParam) == EN_CHANGE) {
            const int slot = RowSlot(row);
            if (slot >= 0 && names_[static_cast<size_t>(row)])
                M()->SetSlotName(slot, names_[static_cast<size_t>(row)]->GetText());
            return 0;
        }
        // A material button asks the material editor to open the slot's sub-material. The message
        // carries the zero-based slot and its material.
        if (const int row = RowOfControl(kRowButtons, id); row >= 0) {
            const int slot = RowSlot(row);
            if (slot >= 0)
                SendMessageW(hwMtlEdit_, kOpenSubMaterialMessage, static_cast<WPARAM>(slot),
                             reinterpret_cast<LPARAM>(M()->SlotMaterial(slot)));
            return 0;
        }
        return 0;
    }
    // The low word is the scroll code and the high word the thumb position. 16 bits are enough, as
    // the largest position is 9999 - 30 = 9969.
    case WM_VSCROLL:
        Scroll(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        return Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
    case WM_DESTROY:
        tips_.RemoveToolTips();
        return 0;
    default:
        return 0;
    }
}

void MtlSwitcherDlgProc::InitDialog(HWND hwnd) {
    hwnd_ = hwnd;
    scrollBar_ = GetDlgItem(hwnd, kScrollBar);
    // The three heights are taken while the page still has its template size for 30 rows. Resize
    // subtracts from them later, so they must be measured before the first RefreshRows.
    pageHeight_ = Height(hwnd);
    frameHeight_ = Height(GetDlgItem(hwnd, kListFrame)) + 1;
    scrollHeight_ = Height(scrollBar_) + 1;
    markedIndex_ = M() ? M()->GetActiveIndex() : 0;
    for (int r = 0; r < kSwitcherRows; ++r) {
        const auto at = static_cast<size_t>(r);
        buttons_[at] = GetICustButton(GetDlgItem(hwnd, kRowButtons[at]));
        names_[at] = GetICustEdit(GetDlgItem(hwnd, kRowNames[at]));
        numbers_[at] = GetICustStatus(GetDlgItem(hwnd, kRowNumbers[at]));
        swatches_[at] = GetDlgItem(hwnd, kRowSwatches[at]);
        if (buttons_[at])
            buttons_[at]->SetDADMgr(&dad_);
    }
    SetUpLockButton();
    UpdateScrollBar();
    UpdateSortLabels();
    Show(GetDlgItem(hwnd, kHiddenAtStart), false);
    PlaceSwatches();
    RedrawHighlights();
    SetToolTips();
}

void MtlSwitcherDlgProc::SetToolTips() {
    const std::pair<int, int> tips[] = {
        {kSelectionSpinner, kTipSelection}, {kCountSpinner, kTipNumMats},
        {kInsertButton, kTipInsert},        {kDeleteButton, kTipDelete},
        {kLockButton, kTipUILocked},        {kSortNumberButton, kTipSortNumber},
        {kSortNameButton, kTipSortName},    {kSortMaterialButton, kTipSortMaterial}};
    for (const auto& [control, text] : tips)
        tips_.SetToolTip(GetDlgItem(hwnd_, control), SwitcherText(text));
}

// --- Commands ---

void MtlSwitcherDlgProc::EditSlot(int command) {
    // Insert stops at the slot limit and delete keeps the last remaining slot; in both cases
    // nothing is recorded for undo.
    if (!M())
        return;
    if (command == kInsertButton && M()->SlotCount() >= kMaxSwitcherSlots)
        return;
    if (command == kDeleteButton && M()->SlotCount() <= 1)
        return;
    // With the UI locked the command applies to the marked slot, otherwise to the active one.
    const int target = M()->UILocked() ? markedIndex_ : M()->GetActiveIndex();
    if (target < 0)
        return;
    ClearFrames();
    // Begin and Accept enclose the edit, so whatever it records becomes one undo entry under the
    // text for that command.
    theHold.Begin();
    if (command == kDeleteButton)
        M()->DeleteSlot(target);
    else
        M()->InsertSlot(target);
    theHold.Accept(SwitcherText(command == kDeleteButton ? kTextDeleteUndo : kTextInsertUndo).data());
    RefreshRows();
    if (imp_)
        imp_->MtlChanged();
}

void MtlSwitcherDlgProc::Sort(int command) {
    if (!M())
        return;
    // sortMode_ packs kind and direction as kind * 2, plus 1 for descending. Clicking the name
    // button (kind 1) gives 2, a second click 3, and a third 2 again. Changing to another kind
    // starts at its even, ascending value.
    const int kind = command == kSortNumberButton ? 0 : command == kSortNameButton ? 1 : 2;
    // The second click on a kind turns its order, the third turns it back.
    sortMode_ = sortMode_ == kind * 2 ? kind * 2 + 1 : kind * 2;
    const bool descending = sortMode_ % 2 == 1;
    UpdateSortLabels();
    if (kind == 0)
        M()->SortDisplayOrder(MtlSwitcher::SortKind::Number, descending);
    else
        M()->SortDisplayOrder(MtlSwitcher::SortKind::Record, descending,
                              kind == 1 ? CompareSlotNames : CompareSlotMaterials);
    // The sort changes which slot stands at each position, so the rows are refilled even if the
    // view stays put; ScrollActiveIntoView refreshes only when it has to scroll.
    RefreshRows();
    ScrollActiveIntoView();
}

void MtlSwitcherDlgProc::UpdateSortLabels() {
    if (!hwnd_)
        return;
    // The entries must stay in the order of the kinds in Sort, because sortMode_ / 2 is compared
    // with the index here.
    const std::pair<int, int> labels[] = {{kSortNumberButton, kTextSortNumber},
                                          {kSortNameButton, kTextSortName},
                                          {kSortMaterialButton, kTextMaterial}};
    for (int kind = 0; kind < 3; ++kind) {
        WStr text = SwitcherText(labels[kind].second);
        if (sortMode_ / 2 == kind)
            text = text + (sortMode_ % 2 == 0 ? AscendingMark() : DescendingMark());
        SetWindowTextW(GetDlgItem(hwnd_, labels[kind].first), text.data());
    }
}

// --- Scrolling ---

void MtlSwitcherDlgProc::Scroll(WORD code, WORD position) {
    if (!M())
        return;
    // Takes the focus out of a name field before the rows move, since the same field will then
    // stand for another slot.
    HWND focus = GetFocus();
    if (focus && GetParent(focus) == hwnd_ && RowOfControl(kRowNames, GetDlgCtrlID(focus)) >= 0)
        SetFocus(hwnd_);
    int row = M()->FirstVisibleRow();
    switch (code) {
    case SB_LINEUP:
        --row;
        break;
    case SB_LINEDOWN:
        ++row;
        break;
    case SB_PAGEUP:
        row -= kSwitcherRows;
        break;
    case SB_PAGEDOWN:
        row += kSwitcherRows;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        row = position;
        break;
    // For a list shorter than 30 this is negative. Like the steps above, it may leave the range
    // and relies on the clamp below.
    case SB_BOTTOM:
        row = M()->SlotCount() - kSwitcherRows;
        break;
    // Other codes, such as SB_ENDSCROLL at the end of a drag, leave the view alone and cause no
    // refresh.
    default:
        return;
    }
    M()->SetFirstVisibleRow(row);
    M()->ClampFirstVisibleRow();
    RefreshRows();
}

// Returns 0 when the whole list fits and there is nothing to scroll, and 1 when the wheel was
// used. Each message moves one row, whatever the size of delta: 120 and 360 both go up by one.
INT_PTR MtlSwitcherDlgProc::Wheel(short delta) {
    if (!M() || M()->SlotCount() <= kSwitcherRows)
        return 0;
    SetFocus(hwnd_);
    if (delta == 0)
        return 1;
    M()->SetFirstVisibleRow(M()->FirstVisibleRow() + (delta > 0 ? -1 : 1));
    M()->ClampFirstVisibleRow();
    RefreshRows();
    return 1;
}

void MtlSwitcherDlgProc::UpdateScrollBar() {
    if (!scrollBar_ || !M())
        return;
    const int count = M()->SlotCount();
    if (count > kSwitcherRows) {
        // The range is that of the first visible row: 45 slots give 0 to 15, and at 15 the rows
        // show positions 15 to 44. The range is set without a redraw because SetScrollPos redraws
        // the bar.
        SetScrollRange(scrollBar_, SB_CTL, 0, count - kSwitcherRows, FALSE);
        SetScrollPos(scrollBar_, SB_CTL, M()->FirstVisibleRow(), TRUE);
    }
    ShowScrollBar(scrollBar_, SB_CTL, count > kSwitcherRows);
}

void MtlSwitcherDlgProc::ScrollActiveIntoView() {
    if (!M())
        return;
    const int position = PositionOfSlot(M()->GetActiveIndex());
    if (position < 0)
        return;
    const int first = M()->FirstVisibleRow();
    // A slot already in view leaves the list where it is. Otherwise its position is requested as
    // the top row, subject to the clamp.
    if (position < first || position >= first + kSwitcherRows) {
        M()->SetFirstVisibleRow(position);
        M()->ClampFirstVisibleRow();
        RefreshRows();
    }
}

// --- The rows ---

int MtlSwitcherDlgProc::PositionOfSlot(int slot) const {
    // The display order holds one-based slot numbers, so slot 4 is found where the entry is 5. The
    // result is a position in the whole list, not a row on the page.
    const Tab<int>& order = M()->DisplayOrder();
    for (int i = 0; i < order.Count(); ++i) {
        if (order[i] == slot + 1)
            return i;
    }
    return -1;
}

// Goes from row to position to slot. With first visible row 5, row 2 is position 7, and an entry
// of 3 there means slot 2. Callers must expect -1 for a row with nothing behind it.
int MtlSwitcherDlgProc::RowSlot(int row) const {
    if (!M() || row < 0 || row >= kSwitcherRows)
        return -1;
    const Tab<int>& order = M()->DisplayOrder();
    const int position = M()->FirstVisibleRow() + row;
    if (position < 0 || position >= order.Count())
        return -1;
    const int slot = order[position] - 1;
    // An entry in the order may exceed the current slot count; it then counts as no slot.
    return slot < M()->SlotCount() ? slot : -1;
}

// The inverse of RowSlot: with first visible row 10, a slot at position 12 is in row 2. A slot
// scrolled out above or below the page, or absent from the order, gives -1.
int MtlSwitcherDlgProc::RowOfSlot(int slot) const {
    const int row = PositionOfSlot(slot) - (M() ? M()->FirstVisibleRow() : 0);
    return slot >= 0 && row >= 0 && row < kSwitcherRows && PositionOfSlot(slot) >= 0 ? row : -1;
}

int MtlSwitcherDlgProc::FindSubMtlFromHWND(HWND hwnd) {
    const int row = RowOfControl(kRowButtons, GetDlgCtrlID(hwnd));
    if (row < 0 || !hwnd || GetParent(hwnd) != hwnd_)
        return -1;
    // A material button whose row has no slot answers 0; -1 is kept for windows that are not
    // material buttons of this page.
    return std::max(RowSlot(row), 0);
}

void MtlSwitcherDlgProc::RefreshRows() {
    if (!hwnd_ || !M())
        return;
    ClearFrames();
    // Clamped before RowSlot is asked, since the slot count may have changed since the last
    // refresh.
    M()->ClampFirstVisibleRow();
    const int rows = std::min(M()->SlotCount(), kSwitcherRows);
    for (int r = 0; r < kSwitcherRows; ++r) {
        const auto at = static_cast<size_t>(r);
        const int slot = r < rows ? RowSlot(r) : -1;
        const bool shown = slot >= 0;
        for (int id : {kRowButtons[at], kRowNames[at], kRowNumbers[at], kRowSwatches[at]})
            Show(GetDlgItem(hwnd_, id), shown);
        if (!shown)
            continue;
        Mtl* sub = M()->SlotMaterial(slot);
        if (buttons_[at]) {
            buttons_[at]->SetText(sub ? sub->GetName() : SwitcherText(kTextNone));
            buttons_[at]->SetTooltip(true, sub ? sub->GetFullName(true) : SwitcherText(kTipEmptySlot));
        }
        if (names_[at]) {
            const WStr name = M()->SlotName(slot);
            // An equal text is not written again, so a refresh while the user types leaves that
            // field as it is.
            if (names_[at]->GetText() != name)
                names_[at]->SetText(name);
        }
        if (numbers_[at])
            numbers_[at]->SetText(WStr::Format(u"%d", slot + 1));
        // UpdateWindow makes the swatch paint now instead of waiting for a later paint message.
        InvalidateRect(swatches_[at], nullptr, FALSE);
        UpdateWindow(swatches_[at]);
    }
    Resize(rows);
    UpdateScrollBar();
    RedrawHighlights();
}

// With 10 slots, 20 missing rows take 20 * 27.5 = 550 pixels away. Fractions are cut off: 29 rows
// take away 27. The sizes are computed from the template heights, not the current ones, so
// repeated calls do not add up.
void MtlSwitcherDlgProc::Resize(int rows) {
    // Each row fewer than 30 takes its share of the list away.
    const int shorter =
        rows < kSwitcherRows ? static_cast<int>((kSwitcherRows - rows) * kSwitcherRowPitch) : 0;
    SetHeight(GetDlgItem(hwnd_, kListFrame), frameHeight_ - shorter);
    // The bar is in use only beyond 30 slots. RefreshRows then passes 30 rows, nothing is
    // subtracted and the bar gets its full height.
    if (M()->SlotCount() > kSwitcherRows)
        SetHeight(scrollBar_, scrollHeight_ - shorter);
    if (Height(hwnd_) != pageHeight_ - shorter)
        SetHeight(hwnd_, pageHeight_ - shorter);
}

void MtlSwitcherDlgProc::UpdateActiveName() {
    if (!hwnd_ || !M())
        return;
    const WStr name = M()->ActiveSlotName();
    const WStr text = name.isNull() ? WStr() : WStr::Format(u" %s", name.data());
    SetWindowTextW(GetDlgItem(hwnd_, kActiveName), text.data());
}

void MtlSwitcherDlgProc::SyncSlotCount(int count) {
    if (!hwnd_)
        return;
    ISpinnerControl spinner(GetDlgItem(hwnd_, kCountSpinner));
    if (spinner.GetIVal() != count)
        spinner.SetValue(count, FALSE);
}

void MtlSwitcherDlgProc::Reload() {
    if (!M() || !hwnd_)
        return;
    // Update may narrow the interval, but the result is not used here. The material is brought to
    // the rollout's time before the parameter controls and rows are read from it.
    Interval valid = FOREVER;
    M()->Update(time_, valid);
    UpdateParamMapUI(map_, time_);
    RefreshRows();
    RedrawActiveSwatch();
    UpdateActiveName();
}

// --- As the editor's parameter dialog ---

void MtlSwitcherDlgProc::SetThing(ReferenceTarget* thing) {
    // Anything but a switcher is ignored, and the rollout keeps showing the present material.
    auto* m = dynamic_cast<MtlSwitcher*>(thing);
    if (!m)
        return;
    ClearFrames();
    // The old material must let go of this editor before m_ is replaced; afterwards it could no
    // longer be reached through M() and would keep the pointer.
    if (M() && M()->Editor() == this)
        M()->SetEditor(nullptr);
    m_.Reset(m);
    M()->SetEditor(this);
    // The parameter controls must follow to the new material's block, or they would go on editing
    // the old one.
    if (map_)
        map_->SetParamBlock(M()->Block());
    markedIndex_ = M()->GetActiveIndex();
    Reload();
}

void MtlSwitcherDlgProc::SetTime(TimeValue t) {
    if (t == time_)
        return;
    time_ = t;
    // The selection can differ between times, so the highlights and the active name are brought up
    // to date. The rows are not refilled.
    RedrawHighlights();
    UpdateActiveName();
}
