// The export dialog offscreen: its widget tree, the first open by the last format used, the binding of
// its controls to the current preset in both directions, the format switch, the file-name field, the
// animation controls, the advanced settings, raising, closing and what it leaves with the host.

#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/preset_files.h"
#include "export/realtimeprep/tests/dialog_host.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZarnQtBridge/qzarnrollup.h"
#include "platform/ZarnQtBridge/qzarnstyle.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/notify.h"
#include "platform/zresources/resources.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

using Margins = std::array<int, 4>;

// The order is left, top, right, bottom, which is how the expected literals below have to be read.
Margins MarginsOf(const QLayout* layout) {
    const QMargins m = layout->contentsMargins();
    return {m.left(), m.top(), m.right(), m.bottom()};
}

// Lists the titles from top to bottom, hidden rollups included, so visibility has to be checked
// separately.
QStringList RollupTitles(const ZarnSDK::QzarnRollupContainer* container) {
    QStringList titles;
    for (const ZarnSDK::QzarnRollup* rollup : container->rollups())
        titles << rollup->title();
    return titles;
}

// Single combo items can be disabled through a QStandardItemModel. With another kind of model the
// cast gives null and the result stays empty, which fails the comparison instead of crashing.
std::vector<bool> EnabledItems(const QComboBox* combo) {
    std::vector<bool> enabled;
    const auto* model = qobject_cast<const QStandardItemModel*>(combo->model());
    for (int i = 0; model && i < model->rowCount(); ++i)
        enabled.push_back(model->item(i)->isEnabled());
    return enabled;
}

// Adds nothing to DialogTest; it gives these tests a suite name of their own.
class Dialog : public DialogTest {};

TEST_F(Dialog, FirstOpenWithoutALastFormatIsKvx) {
    RealtimePrepDialog& dialog = Open();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(GameExportController::GetInstance()->GetPresetCount(), 3);
    // Format and preset numbers differ: format 0 (KVX) uses preset 2, and format 1 (glTF) uses
    // preset 1. SetUp left preset 0 current, so the 2 results from opening the dialog.
    EXPECT_EQ(GameExportController::GetInstance()->GetCurrentPresetIndex(), 2);
    EXPECT_EQ(Ui().fileFormatUI->currentIndex(), 0);
    EXPECT_EQ(dialog.height(), 725);
    EXPECT_EQ(dialog.width(), 520);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(GetResourceString(realtimeprep::kWindowTitle)));
    // The mask comes first so that other window flags may be set without failing the test.
    EXPECT_EQ(static_cast<unsigned>(dialog.windowFlags() & 0x0800c003), 0x0800c003u);
    EXPECT_TRUE(QtHelpers::IsAttachedToZarn(&dialog));
    // Top to bottom: Output, geometry, misc, Animation, Shell Materials; the last one hidden.
    EXPECT_EQ(RollupTitles(Ui().rollupContainer),
              (QStringList{"Output", "Geometry", "Scene", "Animation", "Shell Materials"}));
    // isHidden() reports a widget's own hidden state, while isVisible() also needs its parents to
    // be shown. The rollups below are therefore checked inside a dialog that is really open.
    EXPECT_TRUE(Ui().shellMaterialRollup->isHidden());
    for (auto* rollup : {Ui().outputRollup, Ui().geometryRollup, Ui().miscRollup, Ui().animationRollup})
        EXPECT_TRUE(rollup->isVisible());
    // Animation is off in a fresh preset, so what depends on it starts disabled: the clips box,
    // the table and the radio button group.
    EXPECT_FALSE(Ui().useAnimationClipsUI->isEnabled());
    EXPECT_FALSE(Ui().clipWidget->isEnabled());
    EXPECT_FALSE(Ui().clipGroup->isEnabled());
    EXPECT_FALSE(Ui().viewerUI->isVisible());
    EXPECT_FALSE(Ui().viewerLabel->isVisible());
    EXPECT_EQ(Ui().exportTypeCombo->count(), 3);
    EXPECT_EQ(Ui().exportUI->objectName(), QStringLiteral("exportUI"));
}

// The stored word is compared exactly: lower-case "gltf" opens glTF, and the other words tried,
// "GLTF" among them, open KVX.
TEST_F(Dialog, TheLastFormatUsedPicksTheFirstFormat) {
    const struct {
        const char16_t* stored;
        int format;
    } cases[] = {{u"gltf", 1}, {u"kvx", 0}, {u"GLTF", 0}, {u"anything", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WStr(c.stored).ToUTF8());
        ConfigManager& config = ConfigManager::GetInstance();
        // The section has to be chosen before the value is written, and both before Open(),
        // because the dialog reads the stored format when it is made.
        config.setSection(u"RealTime Exporter Preset");
        config.putString(u"LastPresetUsed", c.stored);
        RealtimePrepDialog& dialog = Open();
        EXPECT_EQ(Ui().fileFormatUI->currentIndex(), c.format);
        // The expected numbers restate the mapping: format 1 gives preset 1, format 0 gives preset
        // 2.
        EXPECT_EQ(GameExportController::GetInstance()->GetCurrentPresetIndex(), c.format == 1 ? 1 : 2);
        EXPECT_EQ(dialog.height(), c.format == 1 ? 285 : 725);
        EXPECT_EQ(Ui().shellMaterialRollup->isHidden(), c.format != 1);
        EXPECT_EQ(Ui().geometryRollup->isHidden(), c.format == 1);
        EXPECT_EQ(Current().GetInt(K::ModelExportFormat), c.format);
        // Without this the next pass would raise the existing dialog, which keeps its format, and
        // the new stored word would go untested.
        RealtimePrepDialog::DestroyDialog();
    }
}

TEST_F(Dialog, SizesAndMarginsFollowTheScaleFactor) {
    // The factor is set before the dialog is built, so that the layouts are made with it; TearDown
    // puts it back to 1.
    ZarnSDK::SetUIScaleFactor(1.5f);
    RealtimePrepDialog& dialog = Open();
    // Sizes are scaled and then cut to whole pixels: 520 * 1.5 is 780, while 725 * 1.5 is 1087.5
    // and becomes 1087.
    EXPECT_EQ(dialog.width(), 780);
    EXPECT_EQ(dialog.height(), 1087);
    // The unscaled margins are 16, 6, 0 and 6; a factor of 1.5 makes them 24, 9, 0 and 9.
    const Margins section{24, 9, 0, 9};
    EXPECT_EQ(MarginsOf(dialog.findChild<QWidget*>("geoWidget")->layout()), section);
    EXPECT_EQ(MarginsOf(dialog.findChild<QWidget*>("miscWidget")->layout()), section);
    EXPECT_EQ(MarginsOf(Ui().animationRollup->widget()->layout()), section);
    EXPECT_EQ(MarginsOf(Ui().outputRollup->widget()->layout()), section);
    EXPECT_EQ(MarginsOf(Ui().shellMaterialRollup->widget()->layout()), (Margins{27, 9, 0, 24}));
    EXPECT_EQ(Ui().clipWidget->findChild<QLabel*>("label_2")->width(), 90);
    // The up-axis list: two items at most, at least 30 pixels wide at every scale.
    EXPECT_EQ(Ui().upaxisUI->maxVisibleItems(), 2);
    EXPECT_EQ(Ui().upaxisUI->minimumWidth(), 30);
    RealtimePrepDialog::SetFileFormat(1);
    // A format switch resizes by the same rule: 285 * 1.5 is 427.5, cut to 427.
    EXPECT_EQ(dialog.height(), 427);
}

TEST_F(Dialog, TheAdvancedSettingsLinkFollowsTheTheme) {
    Open();
    const QString text = Ui().advancedSettingsLabel->text();
    // The colour is looked up in the label's own palette rather than written out here, so the
    // expectation holds under whichever theme the test runs.
    const QColor link = QZarnStyle::getColor(Ui().advancedSettingsLabel->palette(), QZarnStyle::HyperLinkText,
                                             QPalette::Active);
    EXPECT_EQ(text,
              QStringLiteral("<a href=\"Advanced Settings\" title=\"Advanced Settings\"><font color=\"%1\">"
                             "Advanced Settings</font></a>")
                  .arg(link.name()));
}

// Each bound control and its key: a change in the control reaches the preset, a preset value reaches
// the control when the dialog loads it.
TEST_F(Dialog, ControlsAndPresetKeysBindBothWays) {
    Open();
    const RealtimePrepControls& ui = Ui();
    // How a control's state maps to its key: Box stores a bool, Index the item number, Text the
    // string. Baked is a combo over a bool, turned round: item 0 stores true and item 1 false.
    enum class Kind { Box, Index, Baked, Text };
    // One binding to try. The field loaded is false where onResetWidget is not expected to bring
    // the control to the stored value.
    const struct Row {
        QWidget* control;
        int key;
        Kind kind;
        bool loaded;
    } rows[] = {
        {ui.mSmoothingGroupsUI, K::SmoothingGroups, Kind::Box, true},
        {ui.mSmoothMeshUI, K::SmoothMeshExport, Kind::Box, true},
        {ui.mSplitvertextNormalUI, K::NormalsPerPoly, Kind::Box, true},
        {ui.mTriangulateUI, K::Triangulate, Kind::Box, true},
        {ui.mTangentsbinormalsUI, K::TangentSpaceExport, Kind::Box, true},
        {ui.mSkinningUi, K::Skin, Kind::Box, true},
        {ui.mBlendshapesUI, K::Shape, Kind::Box, true},
        {ui.mAnimationUi, K::Animation, Kind::Box, true},
        {ui.bakeAnimationUI, K::BakeAnimation, Kind::Box, true},
        {ui.mLightsUI, K::Lights, Kind::Box, true},
        {ui.camerasUI, K::Cameras, Kind::Box, true},
        {ui.embedTexturesUI, K::EmbedTextures, Kind::Box, true},
        {ui.openInViewerUI, K::KVXReview, Kind::Box, true},
        {ui.useAnimationClipsUI, K::UseAnimationClips, Kind::Box, true},
        {ui.upaxisUI, K::UpAxis, Kind::Index, true},
        {ui.fileFormatUI, K::ModelExportFormat, Kind::Index, false},
        {ui.viewerUI, K::ReviewViewer, Kind::Index, false},
        {ui.shellMaterialUI, K::UseBakedMaterials, Kind::Baked, true},
        {ui.folderPathUI, K::Path, Kind::Text, true},
        {ui.fileNameUI, K::Filename, Kind::Text, true},
    };
    ui.mAnimationUi->setChecked(true); // so that the clips box takes changes
    for (const Row& row : rows) {
        // A failure is traced by the control's object name, or by the key number if it has none.
        const std::string name = row.control->objectName().isEmpty()
                                     ? std::to_string(row.key)
                                     : row.control->objectName().toStdString();
        SCOPED_TRACE(name);
        GameExportPreset& preset = Current();
        switch (row.kind) {
        case Kind::Box: {
            auto* box = static_cast<QCheckBox*>(row.control);
            // The box is set to the opposite of the stored value, since an unchanged box emits no
            // signal and would store nothing. The animation box shows the round: it starts
            // checked, goes off here, and returns to checked through the preset. So animation is
            // on again when the loop reaches the clips box.
            box->setChecked(!preset.GetBool(row.key));
            EXPECT_EQ(preset.GetBool(row.key), box->isChecked());
            // Writing to the preset directly leaves the control behind; the reset has to bring it
            // into line.
            preset.SetBool(row.key, !box->isChecked());
            RealtimePrepDialog::Instance()->onResetWidget();
            EXPECT_EQ(box->isChecked(), preset.GetBool(row.key));
            break;
        }
        case Kind::Index: {
            auto* combo = static_cast<QComboBox*>(row.control);
            if (combo == ui.fileFormatUI)
                break; // its change switches the preset: the format switch test
            combo->setCurrentIndex(1);
            EXPECT_EQ(preset.GetInt(row.key), 1);
            preset.SetInt(row.key, 0);
            RealtimePrepDialog::Instance()->onResetWidget();
            // After the preset is put back to 0, a combo that loads follows it to 0, while one
            // that does not keeps the 1 chosen above.
            EXPECT_EQ(combo->currentIndex(), row.loaded ? 0 : 1);
            break;
        }
        case Kind::Baked: {
            auto* combo = static_cast<QComboBox*>(row.control);
            combo->setCurrentIndex(1);
            EXPECT_FALSE(preset.GetBool(row.key));
            combo->setCurrentIndex(0);
            EXPECT_TRUE(preset.GetBool(row.key));
            preset.SetBool(row.key, false);
            RealtimePrepDialog::Instance()->onResetWidget();
            EXPECT_EQ(combo->currentIndex(), 1);
            break;
        }
        case Kind::Text: {
            auto* edit = static_cast<QLineEdit*>(row.control);
            // Unlike Type(), this emits no editingFinished, so the text must be stored on the
            // change itself. The quotes check that it arrives unaltered.
            edit->setText(QStringLiteral("typed \"name\" 1"));
            EXPECT_EQ(preset.GetString(row.key), WStr(u"typed \"name\" 1"));
            preset.SetString(row.key, u"stored");
            RealtimePrepDialog::Instance()->onResetWidget();
            EXPECT_EQ(edit->text(), QStringLiteral("stored"));
            break;
        }
        }
    }
    // The format is stored as the preset the switch makes current.
    ui.fileFormatUI->setCurrentIndex(1);
    // Current() is asked again because the switch made another preset current; a reference taken
    // earlier would still mean the KVX one.
    EXPECT_EQ(Current().GetInt(K::ModelExportFormat), 1);
    // The clip-file radio buttons, and the export type, load from their keys.
    ui.fileFormatUI->setCurrentIndex(0);
    // The value 1 belongs to singleClipFileUI. The 7 tried further down is stored by neither
    // button and falls to multipleClipFilesUI.
    Current().SetInt(K::MultiKvxFiles, 1);
    Current().SetInt(K::SelectionType, 1);
    RealtimePrepDialog::Instance()->onResetWidget();
    EXPECT_TRUE(ui.singleClipFileUI->isChecked());
    EXPECT_EQ(ui.exportTypeCombo->currentIndex(), 1);
    Current().SetInt(K::MultiKvxFiles, 7);
    RealtimePrepDialog::Instance()->onResetWidget();
    EXPECT_TRUE(ui.multipleClipFilesUI->isChecked());
    // A partly checked box stores false.
    ui.mSmoothMeshUI->setTristate(true);
    ui.mSmoothMeshUI->setCheckState(Qt::PartiallyChecked);
    // Qt::PartiallyChecked is 1 and Qt::Checked is 2, so a plain test for non-zero would wrongly
    // store true.
    EXPECT_FALSE(Current().GetBool(K::SmoothMeshExport));
}

TEST_F(Dialog, EachFormatShowsItsOwnControls) {
    RealtimePrepDialog& dialog = Open();
    const RealtimePrepControls& ui = Ui();
    // Set in the KVX preset before the switch, so that the glTF preset can be seen not to have it
    // and the return to KVX can be seen to restore it.
    Current().SetBool(K::Triangulate, true);
    ui.openInViewerUI->setChecked(true);
    ui.exportTypeCombo->setCurrentIndex(1);

    // SetFileFormat takes the format number, not the preset number: 1 leads to preset 1 here, and
    // 0 leads to preset 2 further down.
    RealtimePrepDialog::SetFileFormat(1);
    EXPECT_EQ(GameExportController::GetInstance()->GetCurrentPresetIndex(), 1);
    EXPECT_EQ(dialog.height(), 285);
    EXPECT_EQ(dialog.width(), 520);
    EXPECT_TRUE(ui.geometryRollup->isHidden());
    EXPECT_TRUE(ui.miscRollup->isHidden());
    EXPECT_TRUE(ui.animationRollup->isHidden());
    EXPECT_FALSE(ui.shellMaterialRollup->isHidden());
    EXPECT_TRUE(ui.openInViewerUI->isHidden());
    // The controls in the hidden rollups are disabled as well, so hiding is not all that keeps
    // them from being used.
    EXPECT_FALSE(ui.mAnimationUi->isEnabled());
    EXPECT_FALSE(ui.mTriangulateUI->isEnabled());
    EXPECT_EQ(ui.embedTexturesUI->text(), QStringLiteral("Export glTF Binary (.glb)"));
    // The viewer items are split between the formats: item 0 belongs to KVX and items 1 to 3 to
    // glTF. The current item has to move with the split, or the combo would stand on a disabled
    // one.
    EXPECT_EQ(EnabledItems(ui.viewerUI), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(ui.viewerUI->currentIndex(), 1);
    EXPECT_FALSE(ui.viewerUI->isVisible()) << "the viewer choice never shows";
    EXPECT_FALSE(ui.viewerUI->isEnabled()) << "the glTF preset does not ask for a viewer";
    EXPECT_FALSE(Current().GetBool(K::Triangulate)) << "each format keeps its own options";
    // The glTF preset asking for a viewer enables the hidden choice.
    ui.openInViewerUI->setChecked(true);
    EXPECT_TRUE(ui.viewerUI->isEnabled());
    EXPECT_EQ(Current().GetInt(K::ReviewViewer), 1);

    RealtimePrepDialog::SetFileFormat(0);
    EXPECT_EQ(GameExportController::GetInstance()->GetCurrentPresetIndex(), 2);
    EXPECT_EQ(dialog.height(), 725);
    EXPECT_FALSE(ui.geometryRollup->isHidden());
    EXPECT_TRUE(ui.shellMaterialRollup->isHidden());
    EXPECT_FALSE(ui.openInViewerUI->isHidden());
    EXPECT_TRUE(ui.mAnimationUi->isEnabled());
    EXPECT_TRUE(ui.mTriangulateUI->isEnabled());
    // The box shows the value set in the KVX preset at the start, loaded again by the switch.
    EXPECT_TRUE(ui.mTriangulateUI->isChecked());
    EXPECT_EQ(ui.embedTexturesUI->text(),
              QString::fromUtf16(GetResourceString(realtimeprep::kEmbedTexturesText)));
    EXPECT_EQ(EnabledItems(ui.viewerUI), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(ui.viewerUI->currentIndex(), 0);
    EXPECT_FALSE(ui.viewerUI->isEnabled());
    EXPECT_EQ(Current().GetInt(K::ModelExportFormat), 0);
    // KVX with export type 1 exports whatever is selected, even nothing.
    EXPECT_EQ(ui.exportTypeCombo->currentIndex(), 1);
    EXPECT_TRUE(ui.exportUI->isEnabled());
}

// The endings are matched in any case and removed even from the middle: "a.kvx.b" becomes "a.b".
// The last ending decides the box, so "x.glb.gltf" loses both and unchecks it. " scene.GLB " is
// trimmed and loses its ending, but the blank behind it means that the box stays as it was.
TEST_F(Dialog, TheFileNameLosesItsExtensions) {
    Open();
    const struct {
        const char* typed;
        const char* kept;
        int embed; // -1: left as it was
    } cases[] = {
        {"scene.GLB", "scene", 1},          {" scene.GLB ", "scene", -1}, {"a.kvx.b", "a.b", -1},
        {"hero.gltf", "hero", 0},           {"plain", "plain", -1},       {"x.glb.gltf", "x", 0},
        {"quote\"d ..", "quote\"d ..", -1},
    };
    for (const auto& c : cases) {
        // Each name is tried from both states of the box; from one state alone, a box left as it
        // was could not be told from a box set to that value.
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.typed) + (before ? " checked" : " unchecked"));
            Ui().embedTexturesUI->setChecked(before);
            // Type() ends with editingFinished, as if the user had left the field, and the cleaned
            // name must then be in both the field and the preset.
            Type(Ui().fileNameUI, QString::fromUtf8(c.typed));
            EXPECT_EQ(Ui().fileNameUI->text().toStdString(), c.kept);
            EXPECT_EQ(Current().GetFilename().ToUTF8(), c.kept);
            EXPECT_EQ(Ui().embedTexturesUI->isChecked(), c.embed < 0 ? before : c.embed == 1);
        }
    }
}

TEST_F(Dialog, AnimationControlsEnableInAChain) {
    Open();
    const RealtimePrepControls& ui = Ui();
    const QString fileName = QString::fromUtf16(GetResourceString(realtimeprep::kFileNamePlaceholder));
    const QString clipFiles = QString::fromUtf16(GetResourceString(realtimeprep::kClipFilePlaceholder));
    // With clips off the radio buttons are disabled, and their slots store nothing.
    EXPECT_FALSE(ui.singleClipFileUI->isEnabled());
    // The slot is called directly because a disabled button takes no clicks. It has to check for
    // itself that clips are on, or it would store 1 here.
    RealtimePrepDialog::Instance()->onSaveSingleClipFile();
    EXPECT_EQ(Current().GetMultiKvxFiles(), 0);

    // The chain opens step by step: animation enables the clips box, and the clips box enables the
    // table and the radio button group.
    ui.mAnimationUi->setChecked(true);
    EXPECT_TRUE(ui.useAnimationClipsUI->isEnabled());
    EXPECT_FALSE(ui.clipWidget->isEnabled());
    ui.useAnimationClipsUI->setChecked(true);
    EXPECT_TRUE(Current().GetBool(K::UseAnimationClips));
    EXPECT_TRUE(ui.clipWidget->isEnabled());
    EXPECT_TRUE(ui.clipGroup->isEnabled());
    EXPECT_EQ(ui.fileNameUI->placeholderText(), fileName) << "all clips in one file";
    // This button stores 1, a file for each clip, so the field asks for what goes with clip files
    // instead of a file name. The other button stores 0 and brings the plain placeholder back.
    ui.singleClipFileUI->click();
    EXPECT_EQ(Current().GetMultiKvxFiles(), 1);
    EXPECT_EQ(ui.fileNameUI->placeholderText(), clipFiles);
    ui.multipleClipFilesUI->click();
    EXPECT_EQ(Current().GetMultiKvxFiles(), 0);
    EXPECT_EQ(ui.fileNameUI->placeholderText(), fileName);
    ui.singleClipFileUI->click();
    // Turning clips off and on again keeps the mode's placeholder.
    ui.useAnimationClipsUI->setChecked(false);
    EXPECT_EQ(ui.fileNameUI->placeholderText(), fileName);
    ui.useAnimationClipsUI->setChecked(true);
    EXPECT_EQ(ui.fileNameUI->placeholderText(), clipFiles);

    // Turning animation off also unchecks the clips box, and that change is stored, so the preset
    // does not keep clips switched on behind a disabled box.
    ui.mAnimationUi->setChecked(false);
    EXPECT_FALSE(ui.useAnimationClipsUI->isChecked());
    EXPECT_FALSE(ui.useAnimationClipsUI->isEnabled());
    EXPECT_FALSE(Current().GetBool(K::UseAnimationClips));
    EXPECT_FALSE(ui.clipWidget->isEnabled());
    EXPECT_FALSE(ui.clipGroup->isEnabled());
    EXPECT_EQ(ui.fileNameUI->placeholderText(), fileName);
}

TEST_F(Dialog, AnswersPressOnlyTheClipRowsThereAre) {
    Open();
    Ui().mAnimationUi->setChecked(true);
    Ui().useAnimationClipsUI->setChecked(true);
    AnimationClipInfoStruct* clips = Current().GetClips();
    for (const char16_t* name : {u"Walk", u"Run", u"Jump"})
        clips->AddClip(name, 0, 10, true);
    // The clips were added to the list directly, which the table does not notice, so its rows have
    // to be rebuilt before they can be pressed.
    Ui().clipWidget->rebuildClipRows();
    // One answer, so the rows each press replaces are still waiting for their deletion at the next.
    Queue(u"RealtimePrepDialog: click deleteClipUI; click deleteClipUI; click deleteClipUI; click "
          u"deleteClipUI");
    // The counter runs on across tests, so the difference is what gets checked.
    const int failedBefore = ZarnSDK::QtHost::FailedAnswers();
    // Four presses meet three rows. The first three each delete a clip and rebuild the table; the
    // fourth must fail, even though the buttons of the replaced rows still exist until their
    // deferred deletion.
    Turn();
    EXPECT_EQ(clips->Count(), 0);
    EXPECT_TRUE(Ui().clipWidget->clipRows().empty());
    EXPECT_EQ(ZarnSDK::QtHost::FailedAnswers(), failedBefore + 1);
    EXPECT_TRUE(Logged("deleteClipUI is no button or widget of the dialog"));
}

TEST_F(Dialog, AdvancedSettingsTakeTheExportersAnswer) {
    Open();
    GameExportPreset& preset = Current();
    kvx::KvxSettings& exporter = kvx::KvxSettings::Get();
    ZarnSDK::PromptService& prompts = ZarnSDK::PromptService::Get();
    // Reads the exporter's own setting, to tell it apart from the preset's value of the same name.
    const auto exporterLights = [&] { return exporter.Value(u"Lights").AsBool(); };
    // Lights must start off, or the change to true made in the window would prove nothing.
    ASSERT_FALSE(preset.GetBool(K::Lights));

    // OK: the preset takes the window's changes; a left click on the label opens it.
    exporter.QueueWindowChanges({{u"Lights", FPValue::Bool(true)}, {u"UpAxis", FPValue::String(u"z")}});
    // The answer is queued before the click, because the window is answered while the click is
    // still being handled.
    prompts.QueueAnswer(IDOK);
    QTest::mouseClick(Ui().advancedSettingsLabel, Qt::LeftButton);
    EXPECT_TRUE(preset.GetBool(K::Lights));
    // The exporter names the axis by letter and the preset by number: "z" arrives as 1, which is
    // also the combo's index.
    EXPECT_EQ(preset.GetInt(K::UpAxis), 1);
    EXPECT_TRUE(Ui().mLightsUI->isChecked());
    EXPECT_EQ(Ui().upaxisUI->currentIndex(), 1);

    // Cancel: the preset stays, and the exporter gets the preset's values back.
    exporter.QueueWindowChanges({{u"Lights", FPValue::Bool(false)}});
    // The window turns the lights off in the exporter before it is cancelled, so both sides must
    // read true afterwards: the preset untouched, the exporter written back from it.
    prompts.QueueAnswer(IDCANCEL);
    RealtimePrepDialog::Instance()->onAdvanceSetting();
    EXPECT_TRUE(preset.GetBool(K::Lights));
    EXPECT_TRUE(exporterLights());

    // A right click opens nothing, and the label has no context menu.
    const size_t shown = prompts.History().size();
    QTest::mouseClick(Ui().advancedSettingsLabel, Qt::RightButton);
    // The event is sent by hand, so the check does not depend on how the platform turns a right
    // click into a menu request. It must count as handled and still open no popup.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(1, 1),
                           Ui().advancedSettingsLabel->mapToGlobal(QPoint(1, 1)));
    EXPECT_TRUE(QCoreApplication::sendEvent(Ui().advancedSettingsLabel, &menu));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(prompts.History().size(), shown);
}

TEST_F(Dialog, TheSettingsWindowGetsItsTextsAsLiterals) {
    Open();
    ZarnSDK::ResourceManager::RegisterStrings(realtimeprep::ModuleHandle(),
                                              {{realtimeprep::kWindowTitle, u"Say \"hi\"; print #ran"}});
    // The records are emptied so that the search below finds just the command of this one call.
    ClearRecords();
    RealtimePrepDialog::Instance()->onAdvanceSetting();
    // The title is put back before the assertions, since a failed ASSERT leaves the test at once
    // and would hand the altered title to later tests.
    ZarnSDK::ResourceManager::RegisterStrings(realtimeprep::ModuleHandle(),
                                              {{realtimeprep::kWindowTitle, u"Real-Time Export"}});
    std::vector<std::string> opened;
    for (const std::string& text : ScriptTexts())
        if (text.rfind("OpenKvxSetting", 0) == 0)
            opened.push_back(text);
    ASSERT_EQ(opened.size(), 1u);
    // Each quote in the title is escaped with a backslash, so the print stays inside the string.
    // Had it been run, "ran" would stand in the listener, which the next line checks.
    EXPECT_EQ(opened[0], "OpenKvxSetting \"Say \\\"hi\\\"; print #ran\" \"noclips\"");
    EXPECT_EQ(the_listener.Text().ToUTF8().find("ran"), std::string::npos);
}

TEST_F(Dialog, RaisingReloadsAndHelpFollowsTheFormat) {
    RealtimePrepDialog& dialog = Open();
    // Both values go straight into the preset while the controls still show the old ones; opening
    // the dialog again has to return the same object and reload it.
    Current().SetBool(K::Cameras, true);
    Current().SetString(K::Filename, u"from the preset");
    dialog.hide();
    EXPECT_EQ(&Open(), &dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(Ui().camerasUI->isChecked());
    EXPECT_EQ(Ui().fileNameUI->text(), QStringLiteral("from the preset"));

    IHelpSystem* help = IHelpSystem::GetInstance();
    // Topics shown earlier are dropped, so the two presses below give exactly two entries, KVX
    // first and glTF second.
    help->ClearShownTopics();
    Ui().helpButton->click();
    RealtimePrepDialog::SetFileFormat(1);
    Ui().helpButton->click();
    ASSERT_EQ(help->ShownTopics().size(), 2u);
    EXPECT_EQ(help->ShownTopics()[0], WStr(u"12800"));
    EXPECT_EQ(help->ShownTopics()[1], WStr(u"12850"));
}

TEST_F(Dialog, TheFolderChooserSetsTheOutputFolder) {
    Open();
    // The blank in the folder name checks that the queued answer takes the path whole, up to the
    // semicolon.
    const fs::path chosen = root / "chosen folder";
    fs::create_directories(chosen);
    Queue(u"Choose the output folder: set fileNameEdit " + W(chosen).str() + u"; click Choose");
    // The press returns after the chooser has been answered, so the answer had to be queued before
    // it.
    Ui().browseFolderUI->click();
    EXPECT_EQ(Current().GetPath().ToUTF8(), chosen.string());
    EXPECT_EQ(Ui().folderPathUI->text().toStdString(), chosen.string());
    // Cancelled: nothing changes.
    Ui().browseFolderUI->click();
    EXPECT_EQ(Current().GetPath().ToUTF8(), chosen.string());
    const auto& history = ZarnSDK::PromptService::Get().History();
    // back() on an empty history would be undefined, so the count is asserted first.
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history.back().reply.ToUTF8(), "cancelled");
}

TEST_F(Dialog, ClosingStoresTheGltfOptionsAndNotificationsHide) {
    RealtimePrepDialog& dialog = Open();
    RealtimePrepDialog::SetFileFormat(1);
    // Item 1 means that baked materials are not used, hence the false expected from the options
    // below.
    Ui().shellMaterialUI->setCurrentIndex(1);
    Ui().folderPathUI->setText(QString::fromStdString((root / "out").string()));
    // Closing is what copies the values to the glTF options, so they are read after it.
    dialog.close();
    EXPECT_FALSE(RealtimePrepDialog::IsShown());
    const QVX_GLTF_ExportOptions& options = QVX_GLTF_ExportOptions::GetInstance();
    EXPECT_FALSE(options.GetShellMaterialUseBakedMtl());
    EXPECT_EQ(options.GetLastExportDir().ToUTF8(), (root / "out").string());

    // The dialog is opened again on each pass because the notification before it has hidden it.
    for (int code : {NOTIFY_SCENE_CLOSED, NOTIFY_SYSTEM_POST_NEW}) {
        Open();
        BroadcastNotification(code);
        EXPECT_FALSE(RealtimePrepDialog::IsShown()) << code;
    }
    // The dialog is already hidden here and no expectation follows; the broadcast just has to
    // return.
    BroadcastNotification(NOTIFY_SYSTEM_POST_RESET);
}

TEST_F(Dialog, NothingOfItStaysWithTheHostOnceDestroyed) {
    Open();
    Ui().exportTypeCombo->setCurrentIndex(1);
    RealtimePrepDialog::SetFileFormat(1); // registers the selection callback
    // Leaving type 1 and coming back to it takes the callback through a change in both directions,
    // and destruction then starts from type 1.
    Ui().exportTypeCombo->setCurrentIndex(0);
    Ui().exportTypeCombo->setCurrentIndex(1);
    // The count includes the callback of the dialog's clip table, which goes when the table is
    // destroyed; that is the one subtracted below.
    const size_t modeCallbacks = GetCOREInterface()->GetCommandModeStack().Callbacks().size();
    RealtimePrepDialog::DestroyDialog();
    EXPECT_EQ(RealtimePrepDialog::Instance(), nullptr);
    EXPECT_EQ(GetCOREInterface()->GetCommandModeStack().Callbacks().size(), modeCallbacks - 1);
    // Broadcasts reach nothing of it (the sanitizers would see a call into a freed dialog).
    for (int code : {NOTIFY_SCENE_CLOSED, NOTIFY_SYSTEM_POST_NEW, NOTIFY_SELECTIONSET_CHANGED})
        BroadcastNotification(code);
    // The result counts the registrations still found for the module, so 0 means that the dialog
    // had removed its own.
    EXPECT_EQ(UnRegisterNotificationsOf(realtimeprep::ModuleHandle()), 0);
    // The next open makes a new dialog.
    EXPECT_NE(RealtimePrepDialog::OpenDialog(), nullptr);
}

} // namespace
