// Pixels of the headless windows and the host's custom controls over them.

#include "platform/win/services/custom_controls.h"
#include "platform/win/services/window_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// CreateWindowExW takes a child's id in its menu argument, hence the cast; for a top-level window
// the tests pass 0 there.
HWND Make(HWND parent, int id, const WCHAR* cls, int w, int h) {
    return CreateWindowExW(0, cls, u"", WS_VISIBLE, 0, 0, w, h, parent,
                           reinterpret_cast<HMENU>(std::intptr_t{id}), nullptr, nullptr);
}

struct Note {
    UINT msg;
    WPARAM w;
};
// Filled by Page and read by the controls test, which clears it once its windows exist so that
// only later messages count.
std::vector<Note> g_notes;
// Stands as the parent's dialog procedure and records each message in arrival order, without its
// window or LPARAM.
INT_PTR Page(HWND, UINT msg, WPARAM w, LPARAM) {
    g_notes.push_back({msg, w});
    return 0;
}

TEST(Pixels, FillsFramesAndImagesAreReadBackClippedToTheClientArea) {
    HWND w = Make(nullptr, 0, u"Static", 8, 6);
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNFACE));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Reaches beyond the 8 by 6 client area on all sides; the fill still succeeds and colours the
    // last pixel, (7, 5).
    const RECT all{-5, -5, 50, 50};
    EXPECT_EQ(FillRect(dc, &all, red), 1);
    EXPECT_EQ(GetPixel(dc, 7, 5), RGB(255, 0, 0));
    // Right and bottom are exclusive, so the frame's far corner is (6, 4). The inside, such as (3,
    // 2), keeps the red fill.
    const RECT inner{1, 1, 7, 5};
    FrameRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 6, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(255, 0, 0));
    // Valid columns are 0 to 7, so x = 8 is just outside.
    EXPECT_EQ(GetPixel(dc, 8, 0), CLR_INVALID);
    // A frame far larger than the window costs what its visible part does.
    const RECT huge{-2000000000, 2, 2000000000, 4};
    FrameRect(dc, &huge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The rectangle spans rows 2 and 3 only, so its top and bottom edges are these two rows and no
    // interior is left.
    EXPECT_EQ(GetPixel(dc, 4, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 4, 3), RGB(0, 0, 0));

    // A 3 by 2 image, last row first, rows padded to 12 bytes: top row blue, bottom row green.
    const BYTE bits[24] = {0,   255, 0, 0,   255, 0, 0,   255, 0, 0, 0, 0,
                           255, 0,   0, 255, 0,   0, 255, 0,   0, 0, 0, 0};
    BITMAPINFO info{};
    // Pixels are stored blue, green, red. A positive height of 2 means the bottom row comes first,
    // and 3 pixels of 3 bytes make 9, padded to 12.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // The result counts scan lines, so it is 2 even though columns 6 to 8 are asked for and column
    // 8 is cut off.
    EXPECT_EQ(SetDIBitsToDevice(dc, 6, 4, 3, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetPixel(dc, 6, 4), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 7, 5), RGB(0, 255, 0)); // the third column falls outside
    // The same call with 8 bits per pixel is refused and reports 0 lines.
    info.bmiHeader.biBitCount = 8;
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS), 0);

    // A size change starts the pixels over; released contexts and deleted brushes draw nothing.
    MoveWindow(w, 0, 0, 4, 4, FALSE);
    // The context was obtained before the resize and stays usable, now showing the window's fresh
    // background.
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(FillRect(dc, &all, red), 0);
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(ReleaseDC(w, dc), 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    // A window of 2^20 by 2^20 would need 2^40 pixels. It can be created and gives a context, but
    // drawing and reading report failure.
    HWND vast = Make(nullptr, 0, u"Static", 1 << 20, 1 << 20);
    HDC vastDc = GetDC(vast);
    EXPECT_EQ(FillRect(vastDc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(GetPixel(vastDc, 0, 0), CLR_INVALID);
    ReleaseDC(vast, vastDc);
    DestroyWindow(vast);
    DestroyWindow(w);
    EXPECT_EQ(GetDC(w), nullptr);
}

TEST(CustomControls, ClicksTypingAndSpinsSetTheControlAndTellTheParent) {
    HWND page = Make(nullptr, 0, WC_DIALOG, 100, 100);
    // Routes the page's messages to Page, which is how the test sees what the controls tell their
    // parent.
    SetWindowLongPtrW(page, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&Page));
    HWND check = Make(page, 10, u"CustButton", 20, 20);
    HWND edit = Make(page, 11, u"CustEdit", 40, 16);
    HWND spin = Make(page, 12, u"SpinnerControl", 12, 16);
    g_notes.clear();

    ICustButton* button = GetICustButton(check);
    button->SetType(CBT_CHECK);
    ASSERT_TRUE(ZarnSDK::Win::ClickCustButton(check));
    EXPECT_TRUE(ICustButton(check).IsChecked() && button->IsChecked()); // one state, however obtained
    button->Disable();
    // A disabled button refuses the click, keeps its check mark and sends the parent nothing, as
    // the message list below confirms.
    EXPECT_FALSE(ZarnSDK::Win::ClickCustButton(check));
    EXPECT_TRUE(button->IsChecked());

    ASSERT_TRUE(ZarnSDK::Win::TypeInEdit(edit, u"blue"));
    ICustEdit* field = GetICustEdit(edit);
    EXPECT_EQ(field->GetText(), WStr(u"blue"));

    ISpinnerControl* spinner = GetISpinner(spin);
    spinner->SetLimits(1, 9999, FALSE);
    // From here the spinner writes its value into the edit as a whole number, which is why the
    // edit ends at 9999.
    spinner->LinkToEdit(edit, EDITTYPE_INT);
    // Asked -> kept within the limits, whole.
    const std::pair<float, int> cases[] = {{5.4f, 5}, {0, 1}, {12000, 9999}};
    for (const auto& [asked, kept] : cases) {
        ZarnSDK::Win::SpinTo(spin, asked);
        EXPECT_EQ(spinner->GetIVal(), kept) << asked;
    }
    EXPECT_EQ(field->GetText(), WStr(u"9999"));
    spinner->SetValue(3, FALSE); // quietly
    // One WM_COMMAND comes from the accepted click and one from the typing, then a change and a
    // button-up for each of the three spins: 2 + 3 * 2 = 8. Neither the spinner's updates of the
    // linked edit nor the quiet SetValue add any.
    const std::vector<UINT> expected{WM_COMMAND,          WM_COMMAND,         CC_SPINNER_CHANGE,
                                     CC_SPINNER_BUTTONUP, CC_SPINNER_CHANGE,  CC_SPINNER_BUTTONUP,
                                     CC_SPINNER_CHANGE,   CC_SPINNER_BUTTONUP};
    ASSERT_EQ(g_notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(g_notes[i].msg, expected[i]) << i;
    // For WM_COMMAND the high word of WPARAM is the notification code and the low word is the
    // control id, here the edit's 11.
    EXPECT_EQ(HIWORD(g_notes[1].w), EN_CHANGE);
    EXPECT_EQ(LOWORD(g_notes[1].w), 11);

    ToolTipExtender tips;
    tips.SetToolTip(spin, u"Number of slots");
    EXPECT_EQ(ZarnSDK::Win::ToolTipOf(spin), WStr(u"Number of slots"));
    tips.RemoveToolTips();
    EXPECT_TRUE(ZarnSDK::Win::ToolTipOf(spin).isNull());

    DestroyWindow(page);
    // The interfaces outlive their windows harmlessly.
    button->SetCheck(TRUE);
    // With the window gone, SetCheck has no effect and reads give empty answers, yet each
    // interface must still be released.
    EXPECT_FALSE(button->IsChecked());
    EXPECT_TRUE(field->GetText().isNull());
    ReleaseICustButton(button);
    ReleaseICustEdit(field);
    ReleaseISpinner(spinner);
    // The handle of a destroyed control yields no new interface.
    EXPECT_EQ(GetICustButton(check), nullptr);
}

TEST(CustomControls, ImageListsTakeBitmapsOfTheirHeightInWholeImages) {
    HIMAGELIST list = ImageList_Create(4, 3, 0, 2, 0);
    std::vector<BYTE> bits(8 * 3 * 4, 200);
    HBITMAP two = CreateBitmap(8, 3, 1, 32, bits.data());
    HBITMAP odd = CreateBitmap(6, 3, 1, 32, bits.data());
    HBITMAP tall = CreateBitmap(4, 4, 1, 32, nullptr);
    // Add returns the index of the first new image. The images are 4 by 3, so an 8 by 3 bitmap
    // holds two; width 6 is no multiple of 4, and height 4 is not 3.
    EXPECT_EQ(ImageList_Add(list, two, nullptr), 0);
    EXPECT_EQ(ImageList_Add(list, odd, nullptr), -1);
    EXPECT_EQ(ImageList_Add(list, tall, nullptr), -1);
    EXPECT_EQ(ImageList_Add(list, two, tall), -1); // a mask of another size
    // The rejected bitmaps left nothing behind: only the two images of the first call count.
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_EQ(CreateBitmap(0, 3, 1, 32, nullptr), nullptr);
    // A size of 2^40 pixels is refused, as is a width of 0 above.
    EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr);
    for (HBITMAP b : {two, odd, tall})
        EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(ImageList_Add(list, two, nullptr), -1); // deleted
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
}

} // namespace
