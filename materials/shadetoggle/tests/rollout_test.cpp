// The switcher's rollout on the headless windows: its rows and heights, scrolling, the swatches' pixels,
// the lock, the slot commands and the sorts, as a person would use them.

#include "materials/shadetoggle/switcher_dlgproc.h"
#include "materials/shadetoggle/switcher_module.h"
#include "materials/shadetoggle/tests/switcher_fixtures.h"
#include "platform/win/services/scrollbar.h"
#include "platform/win/services/window_geometry.h"
#include "platform/zkernel/gport.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/pstamp.h"
#include "platform/zkernel/utility.h"

#include "platform/zattrblocks/tests/editor_panel_fake.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A material of one diffuse colour, so that its stamp shows it.
class ColourMtl : public Mtl {
public:
    ColourMtl(Color c, const MCHAR* name) : c_(c) { SetName(name); }
    Class_ID ClassID() override { return Class_ID(0x51A7E001, 0x3); }
    Color GetDiffuse(int, BOOL) override { return c_; }

private:
    Color c_;
};

// The editor's parameter panel, and a window that records what is sent to the editor.
using Panel = EditorPanelFake;

// One message as the editor window received it, kept so that a test can compare its number and
// both parameters.
struct Sent {
    UINT msg;
    WPARAM w;
    LPARAM l;
};
// A window procedure cannot reach the fixture, so the messages are kept in a global; SetUp empties
// it, and each test sees only its own.
std::vector<Sent> g_sent;
LRESULT EditorWindow(HWND, UINT msg, WPARAM w, LPARAM l) {
    g_sent.push_back({msg, w, l});
    return 0;
}

// Holds one rollout and the windows around it. A test calls Open with its switcher before it uses
// the helpers, since they look controls up on the page that Open stores. TearDown closes whatever
// is still open.
class Rollout : public ::testing::Test {
protected:
    void SetUp() override {
        theHold.Reset();
        editor = CreateWindowExW(0, WC_DIALOG, u"Material Editor", WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
        // The editor's procedure is replaced by the recording one only after the window exists, so
        // the messages of its creation are not recorded.
        SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorWindow));
        g_sent.clear();
    }
    void TearDown() override {
        // The rollout goes before the editor window it was created for.
        Close();
        DestroyWindow(editor);
        // The interface scale and the undo system are global; left changed, they would alter the
        // tests that follow.
        SetUIScaleFactor(1);
        theHold.Reset();
    }
    void Open(SwitcherFixture& f) {
        dlg = dynamic_cast<MtlSwitcherDlgProc*>(f.m->CreateParamDlg(editor, &panel));
        // A failed assertion in a helper ends only the helper, not the test that called it.
        ASSERT_NE(dlg, nullptr);
        page = dlg->Rollout();
        // The paint message is sent directly, so the page has handled it before the test reads any
        // row.
        SendMessageW(page, WM_PAINT, 0, 0);
    }
    void Close() {
        if (dlg)
            dlg->DeleteThis();
        // Clearing the pointer lets a test close the rollout itself: the second Close, from
        // TearDown, then finds nothing to delete.
        dlg = nullptr;
    }
    HWND Item(int id) const { return GetDlgItem(page, id); }
    int HeightOf(HWND hwnd) const {
        RECT r{};
        GetClientRect(hwnd, &r);
        // A client rectangle starts at 0, so its bottom is the height.
        return r.bottom;
    }
    WStr Text(int id) const {
        WCHAR text[300] = {};
        GetWindowTextW(Item(id), text, 300);
        return WStr(text);
    }
    COLORREF SwatchPixel(int row, int x, int y) const {
        HDC dc = GetDC(Item(kRowSwatches[static_cast<size_t>(row)]));
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(nullptr, dc);
        return c;
    }
    // The rollout's pixel just above and left of the row's swatch: its frame.
    COLORREF FrameOf(int row) const {
        RECT r{};
        GetWindowRect(Item(kRowSwatches[static_cast<size_t>(row)]), &r);
        // One pixel out from the swatch's corner in both directions is the corner of the rectangle
        // that Frame draws. It is found in screen coordinates and must be converted before the
        // page's pixels are read.
        POINT p{r.left - 1, r.top - 1};
        ScreenToClient(page, &p);
        HDC dc = GetDC(page);
        const COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(page, dc);
        return c;
    }
    void Command(int id) { SendMessageW(page, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); }
    void ClickSwatch(int row) {
        SendMessageW(Item(kRowSwatches[static_cast<size_t>(row)]), WM_LBUTTONUP, 0, 0);
    }
    std::vector<WStr> RowNames(int rows) const {
        std::vector<WStr> out;
        for (int r = 0; r < rows; ++r)
            out.push_back(Text(kRowNames[static_cast<size_t>(r)]));
        return out;
    }

    Panel panel;
    HWND editor = nullptr;
    MtlSwitcherDlgProc* dlg = nullptr;
    HWND page = nullptr;
};

TEST_F(Rollout, FewerThanThirtyRowsShortenTheRolloutByTheirShare) {
    SwitcherFixture f(30);
    Open(f);
    // Rows show the slot's number, name and material ("None" for an empty slot).
    f.m->SetSubMtl(1, nullptr);
    // Numbers count from 1 while slots and rows are indexed from 0, so row 1 shows "2".
    EXPECT_EQ(Text(kRowNumbers[1]), WStr(u"2"));
    EXPECT_EQ(Text(kRowNames[2]), WStr(u"s3"));
    EXPECT_EQ(Text(kRowButtons[0]), WStr(u"m1"));
    EXPECT_EQ(Text(kRowButtons[1]), SwitcherText(kTextNone));
    EXPECT_FALSE(IsWindowVisible(Item(kHiddenAtStart)));

    // The heights with thirty rows are the measure for all cases, so the test does not depend on
    // the page's absolute size.
    const int page30 = HeightOf(page);
    const int frame30 = HeightOf(Item(kListFrame));
    // Slots shown -> how much shorter than with 30 rows (27.5 pixels a row, truncated).
    const std::pair<int, int> cases[] = {{3, 742}, {29, 27}, {1, 797}, {30, 0}, {31, 0}};
    // For 3 slots 27 rows are missing, and 27 * 27.5 = 742.5 gives 742; for 29 slots one is
    // missing and 27.5 gives 27. A thirty-first slot adds no height, because the rows stop at
    // thirty.
    for (const auto& [slots, shorter] : cases) {
        f.m->SetNumMaterials(slots);
        EXPECT_EQ(HeightOf(page), page30 - shorter) << slots;
        EXPECT_EQ(HeightOf(Item(kListFrame)), frame30 - shorter) << slots;
        const int rows = std::min(slots, kSwitcherRows);
        for (int r = 0; r < kSwitcherRows; ++r) {
            const auto at = static_cast<size_t>(r);
            EXPECT_EQ(IsWindowVisible(Item(kRowButtons[at])), r < rows) << slots << " row " << r;
            EXPECT_EQ(IsWindowVisible(Item(kRowSwatches[at])), r < rows) << slots << " row " << r;
        }
    }
}

TEST_F(Rollout, ThirtyOneSlotsScrollAndWheelOneRowThirtyDoNot) {
    SwitcherFixture f(31);
    Open(f);
    HWND bar = Item(kScrollBar);
    int low = -1, high = -1;
    EXPECT_TRUE(IsWindowVisible(bar));
    GetScrollRange(bar, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    // Thirty-one slots less thirty rows leave a single step to scroll.
    EXPECT_EQ(high, 1);

    // The wheel's distance travels in the high word, and a negative one scrolls down the list. The
    // result is 1 when the rollout takes the message, even if the list cannot move further, and 0
    // when there is nothing to scroll.
    const auto wheel = [&](short delta) {
        return SendMessageW(page, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
    };
    EXPECT_EQ(wheel(-WHEEL_DELTA), 1);
    EXPECT_EQ(f.m->FirstVisibleRow(), 1);
    EXPECT_EQ(Text(kRowNumbers[0]), WStr(u"2"));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
    EXPECT_EQ(wheel(-WHEEL_DELTA), 1); // clamped at the last row
    EXPECT_EQ(f.m->FirstVisibleRow(), 1);
    EXPECT_EQ(wheel(0), 1);
    EXPECT_EQ(f.m->FirstVisibleRow(), 1);
    EXPECT_EQ(wheel(WHEEL_DELTA), 1);
    EXPECT_EQ(f.m->FirstVisibleRow(), 0);
    EXPECT_EQ(GetFocus(), page);

    // The scroll codes: lines, pages, the thumb's 16-bit position, the bottom; the top code is not handled.
    const std::pair<WORD, int> codes[] = {{SB_LINEDOWN, 1}, {SB_LINEUP, 0},    {SB_PAGEDOWN, 1},
                                          {SB_TOP, 1},      {SB_PAGEUP, 0},    {SB_BOTTOM, 1},
                                          {SB_LINEUP, 0},   {SB_THUMBTRACK, 1}};
    // A name field with the focus loses it to the scroll.
    SetFocus(Item(kRowNames[0]));
    // Each code starts from the row the one before it left, so the table's order matters. SB_TOP
    // expects 1 because the page down before it led there, and the thumb position 7 is clamped to
    // 1.
    for (const auto& [code, first] : codes) {
        SendMessageW(page, WM_VSCROLL, MAKEWPARAM(code, code == SB_THUMBTRACK ? 7 : 0), 0);
        EXPECT_EQ(f.m->FirstVisibleRow(), first) << code;
    }
    EXPECT_EQ(GetFocus(), page);

    // The list stands at row 1 here; losing its thirty-first slot must hide the bar and also bring
    // the list back to row 0.
    f.m->SetNumMaterials(30);
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_EQ(wheel(-WHEEL_DELTA), 0);
    EXPECT_EQ(f.m->FirstVisibleRow(), 0);
}

TEST_F(Rollout, EachRowSwatchShowsItsSlotsStampInDisplayOrder) {
    SwitcherFixture f(3);
    f.m->SetSubMtl(0, new ColourMtl(Color(1, 0, 0), u"red"));
    f.m->SetSubMtl(1, nullptr);
    f.m->SetSubMtl(2, new ColourMtl(Color(0, 0, 1), u"blue"));
    // Slot 3 is selected before the rollout opens, so the frame on row 2 comes from the first
    // painting and not from a click.
    f.Select(3);
    Open(f);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), black = RGB(0, 0, 0);
    const COLORREF empty = GetCustSysColor(kSwatchBackgroundColour);
    RECT r{};
    GetClientRect(Item(kRowSwatches[0]), &r);
    EXPECT_EQ(r.right, 26);
    EXPECT_EQ(r.bottom, 26);
    EXPECT_EQ(SwatchPixel(0, 12, 12), red);
    EXPECT_EQ(SwatchPixel(0, 24, 24), red); // the 24-pixel stamp at (1, 1)
    EXPECT_EQ(SwatchPixel(0, 0, 0), black);
    EXPECT_EQ(SwatchPixel(0, 25, 13), black);
    EXPECT_EQ(SwatchPixel(1, 12, 12), empty);
    EXPECT_EQ(SwatchPixel(1, 0, 12), black);
    EXPECT_EQ(SwatchPixel(2, 12, 12), blue);
    // The active slot's row is framed white, the others in the background colour.
    EXPECT_EQ(FrameOf(2), kActiveFrame);
    EXPECT_EQ(FrameOf(0), empty);

    // The active swatch: the active material's larger stamp, without border.
    HDC dc = GetDC(Item(kActiveSwatch));
    EXPECT_EQ(GetPixel(dc, 18, 18), blue);
    RECT a{};
    GetClientRect(Item(kActiveSwatch), &a);
    EXPECT_EQ(a.right, 36);
    ReleaseDC(nullptr, dc);

    // Rows follow the display order: the first click on the number sort turns it descending, so row 0
    // shows slot 3.
    Command(kSortNumberButton);
    // The stamps and the active frame move with their slots: blue, the active one, goes from row 2
    // to row 0.
    EXPECT_EQ(SwatchPixel(0, 12, 12), blue);
    EXPECT_EQ(SwatchPixel(2, 12, 12), red);
    EXPECT_EQ(FrameOf(0), kActiveFrame);
    EXPECT_EQ(FrameOf(2), empty);
}

TEST_F(Rollout, AtALargerInterfaceScaleSwatchesAreLargerWithTheSmallStamp) {
    SetUIScaleFactor(1.5f);
    SwitcherFixture f(2);
    f.m->SetSubMtl(0, new ColourMtl(Color(0, 1, 0), u"green"));
    Open(f);
    RECT r{};
    GetClientRect(Item(kRowSwatches[0]), &r);
    // 24 * 1.5 = 36 is not below 32, so the swatch takes the 32 pixel stamp and a border pixel on
    // each edge.
    EXPECT_EQ(r.right, 34);
    EXPECT_EQ(f.m->SmallStampSize(), PS_SMALL);
    // The stamp starts at 1, so 32 is its last pixel; a smaller stamp would not reach it.
    EXPECT_EQ(SwatchPixel(0, 32, 32), RGB(0, 255, 0));
    int w = 0, h = 0;
    ICustButton lock(Item(kLockButton));
    ImageList_GetIconSize(lock.GetImageList(), &w, &h);
    // The lock's images scale from 16 by 15: 24 wide, and 22.5 truncated to 22 high.
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 22);
}

TEST_F(Rollout, LockedClicksMarkAndDeleteTheMarkedSlotKeepingTheActiveMaterial) {
    SwitcherFixture f(5);
    f.Select(4);
    Mtl* active = f.m->GetActiveMaterial();
    Open(f);
    ICustButton lock(Item(kLockButton));
    EXPECT_EQ(lock.GetType(), CBT_CHECK);
    EXPECT_EQ(lock.GetHighlightColor(), RGB(0x40, 0x40, 0x40));
    EXPECT_EQ(ImageList_GetImageCount(lock.GetImageList()), 2);
    EXPECT_EQ(ZarnSDK::Win::ToolTipOf(Item(kLockButton)), SwitcherText(kTipUILocked));

    ASSERT_TRUE(ZarnSDK::Win::ClickCustButton(Item(kLockButton)));
    EXPECT_TRUE(f.m->UILocked());
    // Locking starts with the mark on the active slot: number 4 is index 3.
    EXPECT_EQ(dlg->MarkedIndex(), 3);
    ClickSwatch(1);
    EXPECT_EQ(dlg->MarkedIndex(), 1);
    EXPECT_EQ(f.Selection(), 4); // marked, not selected
    EXPECT_EQ(FrameOf(1), kMarkedFrame);
    EXPECT_EQ(FrameOf(3), kActiveFrame);

    Command(kDeleteButton);
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 3, 4, 5}));
    // The number drops from 4 to 3 because a slot before the active one is gone; the material it
    // stands for is unchanged.
    EXPECT_EQ(f.Selection(), 3);
    EXPECT_EQ(f.m->GetActiveMaterial(), active);
    EXPECT_EQ(theHold.UndoName(), SwitcherText(kTextDeleteUndo));
    EXPECT_EQ(panel.changes, 1);
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.m->GetActiveMaterial(), active);
    EXPECT_EQ(Text(kRowNames[1]), WStr(u"s2"));

    // Inserting at the marked row keeps the active material active too.
    Command(kInsertButton);
    // A 0 in the list stands for an empty slot. The mark is still at index 1, so the new slot
    // appears there and pushes the others down.
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 0, 2, 3, 4, 5}));
    EXPECT_EQ(f.m->GetActiveMaterial(), active);
    // Row 5 is the sixth row, needed only while the inserted slot exists; undo must hide it again.
    EXPECT_TRUE(IsWindowVisible(Item(kRowButtons[5])));
    EXPECT_EQ(Text(kRowButtons[1]), SwitcherText(kTextNone));
    ASSERT_TRUE(theHold.Undo());
    EXPECT_FALSE(IsWindowVisible(Item(kRowButtons[5])));
    EXPECT_EQ(Text(kRowButtons[1]), WStr(u"m2"));
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(Text(kRowButtons[1]), SwitcherText(kTextNone));

    // Unlocked, a click selects; delete takes the active slot and the number stays.
    ZarnSDK::Win::ClickCustButton(Item(kLockButton));
    EXPECT_FALSE(f.m->UILocked());
    ClickSwatch(0);
    EXPECT_EQ(f.Selection(), 1);
    EXPECT_EQ(Text(kActiveName), WStr(u" s1"));
    Command(kDeleteButton);
    // With slot 1 deleted, the empty slot inserted earlier moves into its place. The selected
    // number stays 1 and now refers to that empty slot.
    EXPECT_EQ(f.Slots(), (std::vector<int>{0, 2, 3, 4, 5}));
    EXPECT_EQ(f.Selection(), 1);
}

TEST_F(Rollout, NameSortTwiceIsDescendingWithEmptyNamesFirstAndAThirdTurnsBack) {
    SwitcherFixture f(4);
    f.m->SetSlotName(0, u"Beta");
    f.m->SetSlotName(1, WStr());
    f.m->SetSlotName(2, u"alpha");
    f.m->SetSlotName(3, u"gamma");
    Open(f);
    const WStr name = SwitcherText(kTextSortName);
    const WStr down = WStr::FromUTF8(" \xE2\x96\xBC"), up = WStr::FromUTF8(" \xE2\x96\xB2");
    // The rollout opens sorted by number, ascending. The button in charge carries the mark, `down`
    // for ascending and `up` for descending, and the other button shows its plain caption.
    EXPECT_EQ(Text(kSortNumberButton), SwitcherText(kTextSortNumber) + down);
    Command(kSortNameButton);
    // "Beta" stands between "alpha" and "gamma" because case is ignored, and the empty name comes
    // last.
    EXPECT_EQ(RowNames(4), (std::vector<WStr>{u"alpha", u"Beta", u"gamma", WStr()}));
    EXPECT_EQ(Text(kSortNameButton), name + down);
    EXPECT_EQ(Text(kSortNumberButton), SwitcherText(kTextSortNumber));
    Command(kSortNameButton);
    // Descending reverses the complete order, the place of missing names included, so the empty
    // one leads.
    EXPECT_EQ(RowNames(4), (std::vector<WStr>{WStr(), u"gamma", u"Beta", u"alpha"}));
    EXPECT_EQ(Text(kSortNameButton), name + up);
    Command(kSortNameButton);
    EXPECT_EQ(RowNames(4), (std::vector<WStr>{u"alpha", u"Beta", u"gamma", WStr()}));
    EXPECT_EQ(dlg->SortMode(), 2);
}

TEST_F(Rollout, NameFieldsButtonsAndTheEditorWindow) {
    SwitcherFixture f(3);
    Open(f);
    Command(kSortNumberButton); // descending: rows show slots 3, 2, 1
    ASSERT_TRUE(ZarnSDK::Win::TypeInEdit(Item(kRowNames[0]), u"third"));
    // Row 0 shows slot 3, so the typed name must reach index 2 and not index 0.
    EXPECT_EQ(f.m->SlotName(2), WStr(u"third"));

    // A row button opens its slot's material in the editor; drag and drop finds it through the dialog.
    Command(kRowButtons[1]);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].msg, kOpenSubMaterialMessage);
    // The message carries the slot's index and a pointer to its material; the middle row shows
    // slot 2 in either direction.
    EXPECT_EQ(g_sent[0].w, 1u);
    EXPECT_EQ(g_sent[0].l, reinterpret_cast<LPARAM>(f.m->GetSubMtl(1)));
    EXPECT_EQ(dlg->FindSubMtlFromHWND(Item(kRowButtons[0])), 2);
    EXPECT_EQ(dlg->FindSubMtlFromHWND(Item(kRowButtons[5])), 0); // a row beyond the list
    // A control that is not a row button gives -1, which tells it apart from a row button without
    // a slot, answered with 0.
    EXPECT_EQ(dlg->FindSubMtlFromHWND(Item(kInsertButton)), -1);
    EXPECT_EQ(ZarnSDK::Win::ToolTipOf(Item(kRowButtons[0])), f.m->GetSubMtl(2)->GetFullName(true));
    MtlDADMgr* dad = static_cast<MtlDADMgr*>(ICustButton(Item(kRowButtons[0])).GetDADMgr());
    ASSERT_NE(dad, nullptr);
    // The holder keeps its own reference, so the material still exists for the comparison whatever
    // the slot does with it.
    RefHolder<Mtl> dropped(new KnownMtl(9, u"dropped"));
    dad->Drop(dropped.get(), Item(kRowButtons[0]), POINT{0, 0}, MATERIAL_CLASS_ID);
    EXPECT_EQ(f.m->GetSubMtl(2), dropped.get());
    EXPECT_EQ(Text(kRowButtons[0]), WStr(u"dropped"));

    // The spinners set their parameters.
    ASSERT_TRUE(ZarnSDK::Win::SpinTo(Item(kSelectionSpinner), 2));
    EXPECT_EQ(f.Selection(), 2);
    ASSERT_TRUE(ZarnSDK::Win::SpinTo(Item(kCountSpinner), 5));
    EXPECT_EQ(f.m->SlotCount(), 5);
    EXPECT_EQ(ISpinnerControl(Item(kCountSpinner)).GetIVal(), 5);

    // The same rollout shows another switcher: its rows, its parameters.
    SwitcherFixture g(2);
    g.m->SetSlotName(0, u"other");
    dlg->SetThing(g.m.get());
    // Showing another switcher must unlink the first, which no longer has a rollout.
    EXPECT_EQ(f.m->Editor(), nullptr);
    EXPECT_EQ(Text(kRowNames[0]), WStr(u"other")); // f's descending order stays f's
    EXPECT_FALSE(IsWindowVisible(Item(kRowNames[2])));
    g.Select(2);
    ZarnSDK::Win::SpinTo(Item(kSelectionSpinner), 1);
    // The spinner now drives g's selection; f keeps the 2 it was given earlier.
    EXPECT_EQ(g.Selection(), 1);
    EXPECT_EQ(f.Selection(), 2);

    // Closing the rollout destroys its windows and unlinks the material.
    Close();
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(g.m->Editor(), nullptr);
}

TEST_F(Rollout, ARolloutThatOutlivesItsMaterialAnswersQuietly) {
    // The fixture is held by pointer so that the test can destroy it while the rollout stays open.
    // With 31 slots the list could scroll, so the wheel's 0 below comes from the missing material
    // and not from a short list.
    auto f = std::make_unique<SwitcherFixture>(31);
    Open(*f);
    f.reset();
    // Most of these calls have no result to check; they have to return without reaching for the
    // destroyed material.
    Command(kDeleteButton);
    Command(kSortNameButton);
    EXPECT_EQ(SendMessageW(page, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0), 0);
    SendMessageW(page, WM_VSCROLL, SB_LINEDOWN, 0);
    ClickSwatch(0);
    SendMessageW(Item(kRowSwatches[0]), WM_PAINT, 0, 0);
    SendMessageW(Item(kActiveSwatch), WM_PAINT, 0, 0);
    ZarnSDK::Win::SpinTo(Item(kSelectionSpinner), 2);
    ZarnSDK::Win::ClickCustButton(Item(kLockButton));
    EXPECT_EQ(dlg->Map()->GetParamBlock(), nullptr);
    EXPECT_EQ(dlg->GetThing(), nullptr);
    // The window is still a row button, so the answer is 0 and not -1, although no slot is behind
    // it.
    EXPECT_EQ(dlg->FindSubMtlFromHWND(Item(kRowButtons[0])), 0);
}

} // namespace
