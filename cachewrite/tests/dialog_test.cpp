// The options dialog, offscreen: its widgets, tab order and rules while the user edits, answered as a
// person would, and a picture of it.

#include "cachewrite/export_options.h"
#include "cachewrite/options_dialog.h"
#include "cachewrite/tests/test_scene.h"

#include "platform/ZarnQtBridge/qthost.h"
#include "platform/zkernel/node_sanitizer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QStandardItemModel>

namespace cachewrite {
namespace {

using ZarnSDK::QtHost;

// Tests the export options dialog in two ways, each test starting from a two-node scene with
// frames 3 to 30 and fresh options. Layout and enabling rules are checked on a plain QDialog,
// which SetupOptionsForm fills with widgets before FillOptionsForm loads the options into them.
// Accepting and cancelling go through ShowOptionsDialog, which takes its clicks from a text queued
// beforehand by Answer and writes the result back into the options passed to it.
class OptionsDialog : public cachewrite_test::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        LoadSceneText(R"({"animation": {"start": 3, "end": 30}, "nodes": [{"name": "a"}, {"name": "b"}]})");
        options_ = ZarnAlembicOptions{};
        options_.FileName = WStr(u"/tmp/plain.abc");
    }
    template <class W>
    static W* Get(QDialog& d, const char* name) {
        // The lookup goes by object name and widget type together, so a renamed or retyped widget
        // is reported under the name the test asked for.
        W* w = d.findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    static void Answer(const char* text) {
        WStr error;
        // A failed ASSERT leaves this helper but not the calling test, which runs on with the
        // failure recorded.
        ASSERT_TRUE(ZarnSDK::PromptService::Get().QueueDialogAnswer(WStr::FromUTF8(text), &error))
            << error.ToUTF8();
    }

    ZarnAlembicOptions options_;
};

TEST_F(OptionsDialog, TheFormHasItsNamedWidgetsInTabOrderAndAPicture) {
    QDialog dialog;
    SetupOptionsForm(dialog);
    ZarnSDK::Util::NodeSanitizer::GetInstance().Initialize({GetCOREInterface()->GetRootNode()}, WStr(u"/"),
                                                           false, false, true);
    FillOptionsForm(dialog, options_);
    EXPECT_EQ(dialog.objectName(), "AlembicExportOptions");
    EXPECT_EQ(dialog.windowTitle(), "Alembic Export Options");
    EXPECT_EQ(Get<QLabel>(dialog, "selectionInfo")->text(), "Export all 2 nodes");
    EXPECT_EQ(Get<QLabel>(dialog, "activeStart")->text(), "3");
    EXPECT_EQ(Get<QLabel>(dialog, "activeEnd")->text(), "30");
    EXPECT_EQ(Get<QComboBox>(dialog, "extraChannelsCombo")->currentIndex(), 1);
    EXPECT_TRUE(Get<QRadioButton>(dialog, "activeTimeSegments")->isChecked());
    EXPECT_FALSE(Get<QWidget>(dialog, "rangeStart")->isEnabled());
    // Every widget of the form is in the focus chain, in the order of the list, which runs from the
    // selection box down to the last data switch.
    const std::vector<const char*>& order = TabOrder();
    ASSERT_EQ(order.size(), 30u);
    EXPECT_STREQ(order.front(), "selectionBox");
    EXPECT_STREQ(order[10], "rangeEnd");
    EXPECT_STREQ(order.back(), "preserveInstances");
    std::vector<std::string> chain;
    QWidget* w = Get<QWidget>(dialog, order[0]);
    // The focus chain is a ring that also holds widgets outside the list, so other names are
    // skipped and repeats are dropped. The limit of 200 steps ends the walk when a listed name is
    // absent from the ring.
    for (size_t i = 0; i < 200 && chain.size() < order.size(); ++i, w = w->nextInFocusChain()) {
        const std::string n = w->objectName().toStdString();
        if (std::find_if(order.begin(), order.end(), [&](const char* o) { return n == o; }) != order.end() &&
            std::find(chain.begin(), chain.end(), n) == chain.end())
            chain.push_back(n);
    }
    EXPECT_EQ(chain, std::vector<std::string>(order.begin(), order.end()));

    dialog.adjustSize();
    const QPixmap picture = dialog.grab();
    const QString file = QStringLiteral(ZARN_BINARY_DIR "/cachewrite/options_dialog.png");
    ASSERT_TRUE(picture.save(file, "PNG"));
    // Reading the file back shows that a usable image reached the disk, beyond save reporting
    // success.
    const QImage back(file);
    EXPECT_GE(back.width(), 300);
    EXPECT_GT(back.height(), 400);
}

TEST_F(OptionsDialog, PartnerBoxesAndTheRadioButtonsKeepTheRangeRules) {
    QDialog dialog;
    SetupOptionsForm(dialog);
    options_.AnimTimeRange = 2;
    options_.AnimStartFrame = 50;
    options_.AnimEndFrame = 100;
    FillOptionsForm(dialog, options_);
    auto* start = Get<QabcSpinBox>(dialog, "rangeStart");
    auto* end = Get<QabcSpinBox>(dialog, "rangeEnd");
    start->setValue(120);
    // Setting a value from code does not emit editingFinished, so the test sends it as a user
    // leaving the box would. The box just edited wins: start 120 lifts the end from 100 to 120,
    // and end 10 then pulls the start down to 10.
    Q_EMIT start->editingFinished();
    EXPECT_EQ(end->value(), 120);
    EXPECT_EQ(start->value(), 120);
    end->setValue(10);
    Q_EMIT end->editingFinished();
    EXPECT_EQ(start->value(), 10);
    Get<QRadioButton>(dialog, "single")->setChecked(true);
    EXPECT_FALSE(Get<QWidget>(dialog, "samplesPerFrame")->isEnabled());
    EXPECT_FALSE(start->isEnabled());
    Get<QRadioButton>(dialog, "range")->setChecked(true);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(Get<QWidget>(dialog, "samplesPerFrame")->isEnabled());
}

TEST_F(OptionsDialog, ANameThatIsNotAsciiForcesOgawaEvenWhenCancelled) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and the
    // letter e would become part of \x9F.
    options_.FileName = WStr::FromUTF8("/tmp/Gr\xC3\xBC\xC3\x9F"
                                       "e.abc");
    options_.ArchiveType = 0;
    EXPECT_FALSE(ShowOptionsDialog(options_)) << "nothing answers: cancelled";
    EXPECT_EQ(options_.ArchiveType, 1);
    // Choosing HDF5 is refused: the item is disabled.
    Answer("AlembicExportOptions: set format HDF5; click OK");
    // The result is not checked, since the point is the archive type: it has to stay 1 although
    // the answer asked for HDF5, which is 0.
    ShowOptionsDialog(options_);
    EXPECT_EQ(options_.ArchiveType, 1);
    EXPECT_GT(QtHost::FailedAnswers(), 0);
}

TEST_F(OptionsDialog, AcceptingStoresWhatTheFormShows) {
    // No item matches 7, so accepting has to store a real choice, 1, in its place.
    options_.ExportExtraChannels = 7; // a value no item has
    options_.AnimSamplesPerFrame = 2;
    // The steps run in order. The start frame is typed while its box is enabled by the range
    // button, and going back to the active segment must then keep 77 out of the stored options.
    Answer(
        "AlembicExportOptions: set format HDF5; set coordSystem Z-up; set hiddenNodes true; click range; "
        "set rangeStart 77; click activeTimeSegments; set samplesPerFrame 3; set velocity false; click OK");
    ASSERT_TRUE(ShowOptionsDialog(options_)) << LogText();
    EXPECT_EQ(options_.ArchiveType, 0);
    EXPECT_EQ(options_.CoordinateSystem, 0);
    EXPECT_TRUE(options_.ExportHidden);
    EXPECT_EQ(options_.AnimTimeRange, 1);
    EXPECT_EQ(options_.AnimStartFrame, 0) << "the host's range, not the spin boxes";
    EXPECT_EQ(options_.AnimSamplesPerFrame, 3);
    EXPECT_EQ(options_.ExportExtraChannels, 1) << "never a missing choice";
    EXPECT_FALSE(options_.ExportVelocity);
    // Single keeps the samples as they were.
    Answer("AlembicExportOptions: click single; click OK");
    ASSERT_TRUE(ShowOptionsDialog(options_)) << LogText();
    EXPECT_EQ(options_.AnimTimeRange, 0);
    EXPECT_EQ(options_.AnimSamplesPerFrame, 3);
}

} // namespace
} // namespace cachewrite
