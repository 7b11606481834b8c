// The switcher's rollout in the host's material editor panel: a row button opens its material there.

#include "materials/shadetoggle/switcher_controls.h"
#include "materials/shadetoggle/tests/switcher_fixtures.h"
#include "platform/ZarnQtBridge/material_browser.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/win/services/windows.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(SwitcherInTheEditor, ARowButtonOpensItsSlotsMaterialInThePanel) {
    zarnqt_test::EnsureHost();
    SwitcherFixture f(3);
    ZarnSDK::MtlParamsPanel panel;
    panel.Edit(f.m.get());
    ASSERT_EQ(panel.Pages().Pages().size(), 1u);
    const HWND page = panel.Pages().Pages()[0]->hwnd;
    EXPECT_NE(f.m->Editor(), nullptr);
    // Shown, so painted: the rows show the slots.
    WCHAR text[64] = {};
    GetWindowTextW(GetDlgItem(page, kRowButtons[2]), text, 64);
    EXPECT_EQ(std::u16string(text), u"m3");
    ASSERT_TRUE(panel.Pages().Press(page, kRowButtons[1]));
    EXPECT_EQ(panel.Edited(), f.m.get()); // not while the rollout is answering
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.Edited(), f.m->GetSubMtl(1));
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(f.m->Editor(), nullptr);
}

} // namespace
