// The rollout's dialog template. Its layout is in pixels at the standard interface scale.

#include "materials/shadetoggle/switcher_controls.h"
#include "materials/shadetoggle/switcher_module.h"
#include "platform/zresources/resources.h"

#include <cmath>

namespace {

using ZarnSDK::DialogControl;
using Kind = DialogControl::Kind;

constexpr int kListTop = 96;
// Thirty rows at a pitch of 27.5 pixels: 30 * 27.5 = 825.
constexpr int kListHeight = 825;

// The rectangle holds edges, not sizes: {8, 4, 48, 48} is 40 wide and 44 high. Controls whose
// caption is set later leave the text empty.
DialogControl Control(Kind kind, int id, const MCHAR* cls, RECT r, const MCHAR* text = u"") {
    return DialogControl(kind, static_cast<UINT>(id), WStr(text), WStr(cls), r);
}

} // namespace

void RegisterSwitcherTemplate(HINSTANCE module) {
    std::vector<DialogControl> c;
    c.push_back(Control(Kind::Label, kActiveSwatch, u"Static", {8, 4, 48, 48}));
    c.push_back(Control(Kind::Label, kActiveName, u"Static", {52, 30, 200, 44}));
    // Each edit field ends where its spinner begins, at 250, so that the two look like one
    // control.
    c.push_back(Control(Kind::Edit, kSelectionEdit, u"CustEdit", {210, 8, 250, 24}));
    c.push_back(Control(Kind::Label, kSelectionSpinner, u"SpinnerControl", {250, 8, 262, 24}));
    c.push_back(Control(Kind::Edit, kCountEdit, u"CustEdit", {210, 28, 250, 44}));
    c.push_back(Control(Kind::Label, kCountSpinner, u"SpinnerControl", {250, 28, 262, 44}));
    c.push_back(Control(Kind::CheckBox, kLockButton, u"CustButton", {266, 8, 290, 32}));
    c.push_back(Control(Kind::Label, kHiddenAtStart, u"Static", {266, 34, 290, 44}));
    c.push_back(Control(Kind::PushButton, kInsertButton, u"CustButton", {8, 52, 80, 70}, u"Insert"));
    c.push_back(Control(Kind::PushButton, kDeleteButton, u"CustButton", {84, 52, 156, 70}, u"Delete"));
    c.push_back(Control(Kind::PushButton, kSortNumberButton, u"CustButton", {36, 76, 62, 92}));
    c.push_back(Control(Kind::PushButton, kSortNameButton, u"CustButton", {64, 76, 160, 92}));
    c.push_back(Control(Kind::PushButton, kSortMaterialButton, u"CustButton", {164, 76, 284, 92}));
    c.push_back(Control(Kind::Label, kListFrame, u"Static", {2, kListTop, 290, kListTop + kListHeight}));
    c.push_back(Control(Kind::Label, kScrollBar, u"ScrollBar", {292, kListTop, 306, kListTop + kListHeight}));
    for (int r = 0; r < kSwitcherRows; ++r) {
        // Each row is computed from its index and then rounded down, so the half pixels do not add
        // up to a drift: rows 0, 1 and 2 start at 98, 125 and 153.
        const int y = kListTop + 2 + static_cast<int>(std::floor(r * kSwitcherRowPitch));
        const auto at = static_cast<size_t>(r);
        // The four controls of a row take their ids from parallel arrays at the same index, which
        // is how a control is traced back to its row. The smaller offsets centre the lower
        // controls beside the swatch.
        c.push_back(Control(Kind::Label, kRowSwatches[at], u"Static", {6, y, 34, y + 27}));
        c.push_back(Control(Kind::Label, kRowNumbers[at], u"CustStatus", {36, y + 6, 62, y + 20}));
        c.push_back(Control(Kind::Edit, kRowNames[at], u"CustEdit", {64, y + 4, 160, y + 22}));
        c.push_back(Control(Kind::PushButton, kRowButtons[at], u"CustButton", {164, y + 3, 284, y + 23}));
    }
    // The list is moved into the registration and must not be used afterwards.
    ZarnSDK::ResourceManager::RegisterDialog(module, kSwitcherDialog, std::move(c));
}
