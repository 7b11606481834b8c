/*
 * Checks the widgets and helpers that plug-in code uses: rollups and who owns them, the scale
 * factor, icons, theme colours and windows attached to the host. All tests share the one
 * application that EnsureHost starts, so the scale factor, the log and the main window outlive
 * each test. A test that changes the scale therefore sets it back, and the log is compared with
 * its size from just before the calls.
 */
#include "platform/ZarnQtBridge/qzarnrollup.h"
#include "platform/ZarnQtBridge/qzarnstyle.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zkernel/core.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>

#include <cmath>
#include <limits>

namespace {

using ZarnSDK::QzarnRollup;
using ZarnSDK::QzarnRollupContainer;

class Widgets : public ::testing::Test {
protected:
    void SetUp() override { zarnqt_test::EnsureHost(); }
};

// Reads the order from the container's own list; the layout is checked separately.
QStringList Titles(const QzarnRollupContainer& c) {
    QStringList titles;
    for (const QzarnRollup* r : c.rollups())
        titles << r->title();
    return titles;
}

TEST_F(Widgets, RollupsStackByCategoryThenByArrival) {
    QzarnRollupContainer container;
    // The lowest category comes first, and equal ones keep the order they were added in: "Early"
    // (100) is added third but leads, and the three at 4000 stay Output, Geometry, Misc.
    for (const auto& [title, category] :
         {std::pair{"Output", 4000}, {"Geometry", 4000}, {"Early", 100}, {"Misc", 4000}, {"Late", 9000}})
        container.addRollup(new QzarnRollup(QString::fromLatin1(title), category, &container));
    EXPECT_EQ(Titles(container), (QStringList{"Early", "Output", "Geometry", "Misc", "Late"}));
    // The layout shows them in the same order.
    auto* body = container.widget();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->layout()->itemAt(1)->widget(), container.findRollup("Output"));
    EXPECT_EQ(container.findRollup("Nothing"), nullptr);

    QzarnRollup* misc = container.findRollup("Misc");
    auto* content = new QLabel("content");
    misc->setWidget(content);
    EXPECT_EQ(content->parentWidget(), misc);
    misc->setOpen(false);
    // isHidden() rather than isVisible(), because the container is never shown and nothing in it
    // would count as visible.
    EXPECT_TRUE(content->isHidden());
    misc->setOpen(true);
    EXPECT_FALSE(content->isHidden());
    // A QPointer turns null when its object is deleted, so it shows that setWidget deletes the old
    // content at once; no event loop runs here.
    QPointer<QLabel> replaced(content);
    misc->setWidget(new QLabel("other"));
    EXPECT_TRUE(replaced.isNull()); // the rollup owned its content

    // Removal hands the rollup back without a parent, so the caller must delete it. A second
    // removal finds nothing and returns false.
    EXPECT_TRUE(container.removeRollup(misc));
    EXPECT_EQ(misc->parent(), nullptr);
    EXPECT_FALSE(container.removeRollup(misc));
    delete misc;
    delete container.findRollup("Early"); // deleted from outside: the container forgets it
    EXPECT_EQ(Titles(container), (QStringList{"Output", "Geometry", "Late"}));
    // Three rollups are left, so index 3 is just past the end and gives null.
    EXPECT_EQ(container.rollup(3), nullptr);
}

TEST_F(Widgets, ScaleFactorIsSettableAndChecked) {
    EXPECT_EQ(ZarnSDK::GetUIScaleFactor(), 1.0f);
    EXPECT_TRUE(ZarnSDK::SetUIScaleFactor(1.5f));
    // The argument makes no difference: one factor holds for all values passed.
    EXPECT_EQ(ZarnSDK::GetUIScaleFactor(-1), 1.5f);
    EXPECT_EQ(ZarnSDK::GetUIScaleFactor(2), 1.5f);
    for (float bad :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(ZarnSDK::SetUIScaleFactor(bad));
    // A refused factor leaves the last good one in force.
    EXPECT_EQ(ZarnSDK::GetUIScaleFactor(), 1.5f);
    // The factor belongs to the process, so later tests would otherwise see 1.5.
    ZarnSDK::SetUIScaleFactor(1.0f);
}

TEST_F(Widgets, IconsComeByNameInSeveralSizes) {
    for (const char* name : {"RealtimePrep/PlayClip", "RealtimePrep/StopClip", "RealtimePrep/AdjustTimeline",
                             "RealtimePrep/AddClip", "Common/Delete", "Common/Folder",
                             "EditUVW\\AlignToX.png", "EditUVW\\AlignToY.png", "EditUVW\\AlignToZ.png"}) {
        const QIcon icon = ZarnSDK::LoadZarnMultiResIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_GE(icon.availableSizes().size(), 3) << name;
    }
    // One icon for every spelling of a name, distinct icons for distinct names.
    EXPECT_EQ(ZarnSDK::LoadZarnMultiResIcon("Common\\Delete.png").cacheKey(),
              ZarnSDK::LoadZarnMultiResIcon("common/delete").cacheKey());
    EXPECT_NE(ZarnSDK::LoadZarnMultiResIcon("RealtimePrep/PlayClip").cacheKey(),
              ZarnSDK::LoadZarnMultiResIcon("RealtimePrep/StopClip").cacheKey());
    // The log is shared, so only the growth from here on counts.
    const auto logged = GetCOREInterface()->Log()->Entries().size();
    // Both calls give a null icon, but only the first may log.
    EXPECT_TRUE(ZarnSDK::LoadZarnMultiResIcon("Nowhere/Nothing").isNull());
    EXPECT_TRUE(ZarnSDK::LoadZarnMultiResIcon("Nowhere/Nothing").isNull());
    ASSERT_EQ(GetCOREInterface()->Log()->Entries().size(), logged + 1); // warned once
    EXPECT_EQ(GetCOREInterface()->Log()->Entries().back().type, SYSLOG_WARN);
}

TEST_F(Widgets, ThemeColoursFollowThePalette) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::Link, QColor(0, 0, 200));
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    // The palette's link colour is returned as it is on a light window; on the dark window below,
    // the result must be another colour.
    EXPECT_EQ(QZarnStyle::getColor(light, QZarnStyle::HyperLinkText, QPalette::Active), QColor(0, 0, 200));
    EXPECT_NE(QZarnStyle::getColor(dark, 6, QPalette::Active), QColor(0, 0, 200));
    EXPECT_EQ(QZarnStyle::getColor(light, QZarnStyle::Background), QColor(240, 240, 240));
    // An index that names no colour falls back to the palette's active text colour.
    EXPECT_EQ(QZarnStyle::getColor(light, 999), light.color(QPalette::Active, QPalette::Text));
}

TEST_F(Widgets, AttachedWindowsBelongToTheHost) {
    QMainWindow* main = GetCOREInterface()->GetZarnMainWindow();
    ASSERT_NE(main, nullptr);
    auto* window = new QWidget(nullptr, Qt::Dialog);
    QtHelpers::AttachQWidgetToZarn(window);
    EXPECT_EQ(window->parentWidget(), main);
    // Having a parent must not turn it into an embedded child; it stays a window of its own.
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(QtHelpers::IsAttachedToZarn(window));
    auto* child = new QWidget(window);
    QtHelpers::AttachQWidgetToZarn(child); // not top level: left alone
    EXPECT_EQ(child->parentWidget(), window);
    EXPECT_FALSE(QtHelpers::IsAttachedToZarn(child));
    DisableWin32ZarnStyle(*window);
    EXPECT_TRUE(window->property("zarnWin32StyleDisabled").toBool());
    // Takes child with it, as its parent; the main window stays.
    delete window;
}

} // namespace
