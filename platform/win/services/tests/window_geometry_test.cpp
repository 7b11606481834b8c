// Rectangles, visibility, focus, messages and scroll bars of the headless windows.

#include "platform/win/services/scrollbar.h"
#include "platform/win/services/window_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes corners as a RECT holds them and passes a position and size on: {10, 20, 210, 320} becomes
// 200 by 300 at (10, 20).
HWND Make(HWND parent, int id, RECT r, DWORD style = WS_VISIBLE) {
    return CreateWindowExW(0, u"Static", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, reinterpret_cast<HMENU>(std::intptr_t{id}), nullptr, nullptr);
}

// Shared by the tests through Recorder, so it must be cleared before each sequence that is
// compared.
std::vector<UINT> g_messages;
LRESULT Recorder(HWND, UINT msg, WPARAM, LPARAM) {
    g_messages.push_back(msg);
    return 7;
}
// Subclasses Recorder: answers paints itself, passes the rest on.
WNDPROC g_previous = nullptr;
LRESULT Subclass(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_PAINT)
        return 1;
    return CallWindowProcW(g_previous, hwnd, msg, w, l);
}

// The screen corner is the sum over the chain: 100 + 10 + 5 = 115 across and 50 + 20 + 6 = 76
// down. Taking the page's own corner away again gives (15, 26).
TEST(WindowGeometry, RectanglesMapThroughParentsAndVisibilityNeedsEveryParent) {
    HWND page = Make(nullptr, 0, {100, 50, 400, 650});
    HWND frame = Make(page, 1, {10, 20, 210, 320});
    HWND swatch = Make(frame, 2, {5, 6, 31, 32}, 0);
    RECT r{};
    ASSERT_TRUE(GetClientRect(swatch, &r));
    EXPECT_EQ(r.right, 26);
    EXPECT_EQ(r.bottom, 26);
    ASSERT_TRUE(GetWindowRect(swatch, &r));
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.top, 76);
    POINT p{r.left, r.top};
    ScreenToClient(page, &p);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 26);

    // Only SWP_NOMOVE keeps the corner; SWP_NOSIZE keeps the size.
    SetWindowPos(swatch, nullptr, 0, 0, 40, 30, SWP_NOMOVE);
    GetWindowRect(swatch, &r);
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.right - r.left, 40);
    // The zero size passed here is ignored, so the height of 30 from the previous call must
    // survive.
    SetWindowPos(swatch, nullptr, 1, 2, 0, 0, SWP_NOSIZE);
    GetClientRect(swatch, &r);
    EXPECT_EQ(r.bottom, 30);

    EXPECT_FALSE(IsWindowVisible(swatch)); // made without WS_VISIBLE
    // ShowWindow answers the earlier state, hence FALSE for the swatch that was hidden and TRUE
    // below for the frame that was showing.
    EXPECT_FALSE(ShowWindow(swatch, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(swatch));
    EXPECT_TRUE(ShowWindow(frame, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(swatch)); // a hidden parent hides it
    // Destroying the page also removes the frame and the swatch, so calls on the swatch's old
    // handle fail.
    DestroyWindow(page);
    EXPECT_FALSE(GetClientRect(swatch, &r));
    EXPECT_FALSE(IsWindowVisible(swatch));
}

TEST(WindowGeometry, MessagesReachTheProcedureThroughSubclassesAndFocusMovesTellBoth) {
    HWND page = Make(nullptr, 0, {0, 0, 100, 100});
    HWND a = Make(page, 1, {0, 0, 10, 10});
    HWND b = Make(page, 2, {0, 0, 10, 10});
    EXPECT_EQ(SendMessageW(a, WM_COMMAND, 0, 0), 0); // no procedure: the default answers 0
    SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Recorder));
    SetWindowLongPtrW(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Recorder));
    // Setting a procedure answers the one it replaces. Subclass needs that value to pass messages
    // on, so it is kept before any message is sent.
    g_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    EXPECT_EQ(g_previous, &Recorder);
    g_messages.clear();
    // Subclass answers the paint with 1 and Recorder never sees it. The command goes through to
    // Recorder, which answers 7, so only WM_COMMAND is recorded.
    EXPECT_EQ(SendMessageW(a, WM_PAINT, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageW(page, 1, WM_COMMAND, 0, 0), 7);
    EXPECT_EQ(g_messages, (std::vector<UINT>{WM_COMMAND}));

    // A painted window is painted again only once marked.
    g_messages.clear();
    // Recorder is put back directly, since Subclass would swallow the WM_PAINT this part counts.
    // Of the three updates, only the one after InvalidateRect sends a paint: the first finds no
    // mark and the last finds it cleared.
    SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Recorder));
    UpdateWindow(a);
    InvalidateRect(a, nullptr, TRUE);
    UpdateWindow(a);
    UpdateWindow(a);
    EXPECT_EQ(g_messages, (std::vector<UINT>{WM_PAINT}));

    g_messages.clear();
    SetFocus(a);
    SetFocus(b);
    EXPECT_EQ(GetFocus(), b);
    // The first message is for a gaining the focus from nothing; the other two are a losing it and
    // b gaining it.
    EXPECT_EQ(g_messages, (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS, WM_SETFOCUS}));
    // Destroying the focused window clears the focus rather than handing it to another window.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SendMessageW(b, WM_COMMAND, 0, 0), 0); // gone: nothing is called
    DestroyWindow(page);
}

TEST(ScrollBars, ThePositionStaysWithinTheRangeLessThePage) {
    HWND bar = Make(nullptr, 0, {0, 0, 14, 100});
    SetScrollRange(bar, SB_CTL, 0, 1, FALSE);
    // Position asked -> position kept.
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {9, 1}};
    for (const auto& [asked, kept] : cases) {
        SetScrollPos(bar, SB_CTL, asked, TRUE);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), kept) << asked;
    }
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 30, 95, 0};
    // The page covers 30 of the positions 0 to 99, so the last position is 99 - 30 + 1 = 70 and
    // the 95 asked for is cut to it.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 70);
    SCROLLINFO back{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &back));
    EXPECT_EQ(back.nMax, 99);
    EXPECT_EQ(back.nPage, 30u);
    EXPECT_EQ(GetScrollPos(bar, 0), 0); // only control bars
    // Hiding the bar shows up in the window's ordinary visibility, so IsWindowVisible can check
    // it.
    ShowScrollBar(bar, SB_CTL, FALSE);
    EXPECT_FALSE(IsWindowVisible(bar));
    DestroyWindow(bar);
    EXPECT_FALSE(SetScrollRange(bar, SB_CTL, 0, 5, FALSE));
}

} // namespace
