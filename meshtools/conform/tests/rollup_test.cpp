// The rollups offscreen: what they show and enable for each setting, the target rows, the pick and
// delete buttons and the row check boxes.

#include "meshtools/conform/conform_mod.h"
#include "meshtools/conform/conform_rollup.h"
#include "meshtools/conform/tests/target_fixtures.h"
#include "platform/ZARNScrpt/macrorec.h"
#include "platform/ZarnQtBridge/command_panel.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

using conform_test::MakeNode;

class ConformRollups : public ::testing::Test {
protected:
    void SetUp() override {
        zarnqt_test::EnsureHost();
        node_ = MakeNode(conform_test::Grid(2, 2), Matrix3::Identity, "Plane");
        mod_ = new ConformMod();
        IDerivedObject* derived = CreateDerivedObject(node_->GetObjectRef());
        derived->AddModifier(mod_);
        node_->SetObjectRef(derived);
        GetCOREInterface()->SetCurEditObject(mod_);
        ASSERT_NE(mod_->MainRollup(), nullptr);
        ASSERT_NE(mod_->AdvancedRollup(), nullptr);
    }
    void TearDown() override {
        GetCOREInterface()->SetCurEditObject(nullptr);
        theHold.Reset();
    }
    QWidget* Main(const char* name) { return mod_->MainRollup()->findChild<QWidget*>(QString::fromLatin1(name)); }
    QWidget* Advanced(const char* name) {
        return mod_->AdvancedRollup()->findChild<QWidget*>(QString::fromLatin1(name));
    }
    bool Shown(const char* name) { return !Main(name)->isHidden(); }
    void Set(ParamID id, int v) { mod_->Block()->SetValue(id, 0, v); }
    void Set(ParamID id, float v) { mod_->Block()->SetValue(id, 0, v); }

    INode* node_ = nullptr;
    ConformMod* mod_ = nullptr;
};

TEST_F(ConformRollups, OpenAsTheHostShowsThem) {
    EXPECT_TRUE(mod_->TestAFlag(A_MOD_BEING_EDITED));
    auto& panel = ZarnSDK::CommandPanel::Get();
    ASSERT_NE(panel.FindRollup(mod_, 0), nullptr);
    EXPECT_TRUE(panel.FindRollup(mod_, 0)->isOpen());
    EXPECT_FALSE(panel.FindRollup(mod_, 1)->isOpen());
    EXPECT_EQ(panel.FindRollup(mod_, 1)->title(), QStringLiteral("Advanced"));
    // Defaults: volume, axis: the axis buttons and the sign show, the shrink directions do not.
    for (const char* name : {"selectionAmount", "VolumeAmount", "BlendNormals", "VolumeDirection", "ZAxisDirection",
                             "axisSign"})
        EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : {"ShrinkDirection", "lookAtHelper", "lookPerVertex", "useDistance"})
        EXPECT_FALSE(Shown(name)) << name;
}

TEST_F(ConformRollups, ShowAndEnableRules) {
    // Shrink wrap: no influence, falloff, volume or blending; its direction (vertex normal) shows the sign.
    Set(pb_method, kMethodShrinkWrap);
    for (const char* name : {"selectionAmount", "selectionFalloffL", "VolumeAmount", "BlendNormals", "VolumeDirection",
                             "ZAxisDirection"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_TRUE(Shown("ShrinkDirection"));
    EXPECT_TRUE(Shown("axisSign"));
    // Helper direction shows the helper button and per vertex; helper origin (volume) the button only.
    Set(pb_shrinkDirection, kDirHelper);
    EXPECT_TRUE(Shown("lookAtHelper"));
    EXPECT_TRUE(Shown("lookPerVertex"));
    Set(pb_method, kMethodVolume);
    Set(pb_volumeDirection, kDirHelper);
    EXPECT_TRUE(Shown("lookAtHelper"));
    EXPECT_FALSE(Shown("lookPerVertex"));
    EXPECT_FALSE(Shown("axisSign"));

    // No influence and no falloff: no blending and no ignoring; the normal still offsets when adopted.
    Set(pb_selectionAmount, 0.0f);
    Set(pb_selectionFalloff, 0.0f);
    EXPECT_FALSE(Main("BlendNormals")->isEnabled());
    EXPECT_FALSE(Advanced("ignoreSelectionMisses")->isEnabled());
    EXPECT_FALSE(Main("OffsetBlended")->isEnabled());
    Set(pb_adoptNormal, 50.0f);
    EXPECT_TRUE(Main("OffsetBlended")->isEnabled());

    // Normalising applies to the distance outputs only.
    const std::pair<int, bool> outputs[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}};
    for (const auto& [output, enabled] : outputs) {
        Set(pb_selectionOutput, output);
        EXPECT_EQ(Advanced("normalizeSelection")->isEnabled(), enabled) << output;
    }

    // The cache disables the main rollup and all of the advanced one but its own button.
    Set(pb_useCache, 1);
    EXPECT_FALSE(mod_->MainRollup()->isEnabled());
    for (const char* name : {"SelectionOutput", "normalizeSelection", "BetterNormals", "clearSpecifiedNormals",
                             "MoveMissesToClosest", "ignoreSelectionMisses"})
        EXPECT_FALSE(Advanced(name)->isEnabled()) << name;
    EXPECT_TRUE(Advanced("UseCache")->isEnabled());
}

TEST_F(ConformRollups, TargetRowsPickDeleteAndEnable) {
    INode* a = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "A");
    INode* b = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "B");
    INode* c = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "C");
    auto* list = static_cast<QListWidget*>(Main("conformTargetList"));
    auto* pick = static_cast<QPushButton*>(Main("conformTargetPick"));

    // Picking: the button starts the pick mode and checks; each pick adds a row in an undo step.
    pick->click();
    Interface* core = GetCOREInterface();
    ASSERT_NE(core->GetCommandMode(), nullptr);
    EXPECT_EQ(core->GetCommandMode()->ID(), CID_STDPICK);
    EXPECT_TRUE(pick->isChecked());
    for (INode* n : {a, b, c})
        EXPECT_TRUE(core->GetCommandModeStack().ClickNode(n));
    EXPECT_FALSE(core->GetCommandModeStack().ClickNode(node_) && mod_->CountTargets() == 4);
    ASSERT_EQ(list->count(), 3);
    auto rowName = [&](int r) {
        return list->itemWidget(list->item(r))->findChild<QLabel*>(QStringLiteral("name"))->text();
    };
    EXPECT_EQ(rowName(2), QStringLiteral("C"));
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(list->count(), 2);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(list->count(), 3);
    pick->click();
    EXPECT_FALSE(pick->isChecked());
    EXPECT_NE(core->GetCommandMode() ? core->GetCommandMode()->ID() : 0, CID_STDPICK);

    // Toggling one box of a selection sets every selected row and records a line each.
    macroRecorder->Clear();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    list->itemWidget(list->item(2))->findChild<QCheckBox*>(QStringLiteral("enable"))->setChecked(false);
    TargetInfo info;
    ASSERT_TRUE(mod_->GetTargetInfo(0, info));
    EXPECT_FALSE(info.enabled);
    ASSERT_TRUE(mod_->GetTargetInfo(1, info));
    EXPECT_TRUE(info.enabled);
    ASSERT_TRUE(mod_->GetTargetInfo(2, info));
    EXPECT_FALSE(info.enabled);
    ASSERT_EQ(macroRecorder->Lines().size(), 2u);
    EXPECT_EQ(macroRecorder->Lines()[0], WStr(u"$.modifiers[#Conform].DisableTarget 1"));
    EXPECT_EQ(macroRecorder->Lines()[1], WStr(u"$.modifiers[#Conform].DisableTarget 3"));

    // Delete removes the selected rows in one undo step.
    list->clearSelection();
    list->item(1)->setSelected(true);
    static_cast<QToolButton*>(Main("conformTargetDelete"))->click();
    EXPECT_EQ(mod_->CountTargets(), 2);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(rowName(1), QStringLiteral("C"));
}

TEST_F(ConformRollups, ClosingTheAdvancedRollupKeepsTheMainLink) {
    ConformRollup* main = mod_->MainRollup();
    delete mod_->AdvancedRollup();
    EXPECT_EQ(mod_->AdvancedRollup(), nullptr);
    EXPECT_EQ(mod_->MainRollup(), main);
    GetCOREInterface()->SetCurEditObject(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mod_->MainRollup(), nullptr);
    EXPECT_FALSE(mod_->TestAFlag(A_MOD_BEING_EDITED));
}

} // namespace
