/*
 * Tests for the window tree: parents, children, ids, class names, user data, and what calls answer
 * for handles that are no window. A dialog with a nested control is built, queried from both ends
 * and destroyed from the top, after which the old handles must fail.
 */
#include "platform/win/services/windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes a child without size or style, since only the tree matters here. The id travels in the
// menu argument.
HWND Child(HWND parent, int id, const WCHAR* cls = u"Button") {
    return CreateWindowExW(0, cls, u"", 0, 0, 0, 0, 0, parent, reinterpret_cast<HMENU>(std::intptr_t{id}),
                           nullptr, nullptr);
}

TEST(HeadlessWindows, DialogTreeAnswersParentsClassesAndIds) {
    HWND dlg = CreateWindowExW(0, WC_DIALOG, u"Page", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dlg, nullptr);
    HWND group = Child(dlg, 7, u"Static");
    // The spinner sits two levels below the dialog, so IsChild has to climb past the group while
    // GetDlgItem on the dialog must not find it.
    HWND spinner = Child(group, 1015, u"SpinnerControl");
    EXPECT_EQ(GetParent(spinner), group);
    EXPECT_EQ(GetParent(group), dlg);
    EXPECT_EQ(GetParent(dlg), nullptr);
    EXPECT_TRUE(IsChild(dlg, spinner));
    EXPECT_FALSE(IsChild(spinner, dlg));
    EXPECT_EQ(GetDlgCtrlID(spinner), 1015);
    EXPECT_EQ(GetDlgItem(group, 1015), spinner);
    EXPECT_EQ(GetDlgItem(dlg, 1015), nullptr); // only direct children
    EXPECT_EQ(GetWindow(dlg, GW_CHILD), group);

    // The dialog class compares with its terminating null in a 20-character buffer; a short buffer cuts.
    WCHAR name[20] = {};
    EXPECT_EQ(GetClassNameW(dlg, name, 20), 6);
    EXPECT_EQ(std::u16string(name), u"#32770");
    // A buffer of 5 holds 4 characters and the terminating null, so the name is cut to "Spin".
    EXPECT_EQ(GetClassNameW(spinner, name, 5), 4);
    EXPECT_EQ(std::u16string(name), u"Spin");

    SetWindowLongPtrW(dlg, GWLP_USERDATA, 42);
    EXPECT_EQ(GetWindowLongPtrW(dlg, GWLP_USERDATA), 42);

    // Destroying the dialog takes its children with it; their handles then fail safely.
    EXPECT_TRUE(DestroyWindow(dlg));
    EXPECT_FALSE(IsWindow(spinner));
    EXPECT_EQ(GetParent(spinner), nullptr);
    EXPECT_EQ(GetClassNameW(spinner, name, 20), 0);
    EXPECT_FALSE(DestroyWindow(dlg));
}

TEST(HeadlessWindows, BadArgumentsFail) {
    int dummy = 0;
    EXPECT_EQ(CreateWindowExW(0, u"", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The address of a local variable is not null, yet no window is registered under it, so it
    // must be refused as a parent.
    EXPECT_EQ(CreateWindowExW(0, u"Button", u"", 0, 0, 0, 0, 0, &dummy, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetWindowTextW(nullptr, nullptr, 0), 0);
}

} // namespace
