// The export button's run: every check and its message, answered by the prompt service as a person
// would answer them, what reaches the disk, and the host selection put back after each run.

#include "export/realtimeprep/export_targets.h"
#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/preset_files.h"
#include "export/realtimeprep/tests/dialog_host.h"
#include "platform/zkernel/inode.h"

#include <nlohmann/json.hpp>

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

// Presses the export button of the real dialog in a test host and checks the outcome from outside:
// the message boxes shown, the files and preset files written, the last preset recorded and the
// nodes selected. A test names the output through Name, sets further options on the widgets or the
// current preset, then calls Export with the answers to the boxes it expects. The prompt service
// keeps its boxes between runs, so a test that exports more than once resets it in between. Hero
// is selected at the start, and most tests look for that selection again at the end.
constexpr char kScene[] = R"({
  "meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
  "nodes": [{"name": "Hero", "mesh": "tri", "selected": true},
            {"name": "Prop", "mesh": "tri", "position": [3, 0, 0]},
            {"name": "Empty"}],
  "selectionSets": {"Props": ["Prop"], "Nothing": ["Empty"]}
})";

class ExportRun : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        LoadScene(kScene);
        out = root / "out";
        Open();
    }
    // The KVX preset names out/hero; the dialog shows it.
    void Name(const char16_t* file = u"hero", const fs::path& folder = {}) {
        Current().SetString(K::Filename, file);
        // An empty folder argument stands for out, so a test that needs an empty Path has to set
        // the key itself.
        Current().SetString(K::Path, W(folder.empty() ? out : folder));
        RealtimePrepDialog::Instance()->onResetWidget();
    }
    // The export button pressed, then the boxes answered in order (a box no answer names is
    // cancelled, as Escape would).
    void Export(std::vector<std::u16string> answers = {}) {
        RealtimePrepDialog::OpenDialog(); // shown again when an earlier turn cancelled it
        // The click and its answers are all queued before Turn, because the boxes come up while
        // that turn runs and nothing could answer them later.
        Queue(u"RealtimePrepDialog: click exportUI");
        for (const auto& a : answers)
            Queue(u"QMessageBox: " + a);
        Turn();
        // An answer left over belongs to a box that did not come up, so it fails the test even
        // when the files look right.
        EXPECT_TRUE(ZarnSDK::PromptService::Get().PendingDialogAnswers().empty());
    }
    static std::string Text(int id) { return WStr(GetResourceString(id)).ToUTF8(); }
    static std::vector<std::string> Selected() {
        std::vector<std::string> names;
        for (int i = 0; i < GetCOREInterface()->GetSelNodeCount(); ++i)
            names.push_back(WStr(GetCOREInterface()->GetSelNode(i)->GetName()).ToUTF8());
        return names;
    }
    static nlohmann::json Kvx(const fs::path& file) {
        return nlohmann::json::parse(ReadText(file), nullptr, false);
    }
    fs::path kvxPreset() const { return root / "host" / "presets" / "RealTimeExporter" / "kvxPreset.ini"; }
    fs::path gltfPreset() const { return root / "host" / "presets" / "RealTimeExporter" / "gltfPreset.ini"; }
    static std::string LastPresetUsed() {
        ConfigManager& config = ConfigManager::GetInstance();
        // This leaves the shared ConfigManager on the section read here. A missing key gives
        // (none), which keeps it apart from a stored empty value.
        config.setSection(u"RealTime Exporter Preset");
        WStr value;
        return config.getString(u"LastPresetUsed", value) ? value.ToUTF8() : "(none)";
    }
    // With 0 the clips share one file, with 1 each enabled clip gets its own. Clips are turned on
    // through the widgets, while the file mode goes straight into the preset.
    void UseClips(int multiFiles) {
        Ui().mAnimationUi->setChecked(true);
        Ui().useAnimationClipsUI->setChecked(true);
        Current().SetInt(K::MultiKvxFiles, multiFiles);
    }

    fs::path out;
};

TEST_F(ExportRun, EachCheckStopsTheRunWithItsMessage) {
    // The folder has to exist, so that its row gets past the missing-folder check and reaches the
    // path check.
    fs::create_directories(root / "bad\x01folder");
    const struct {
        const char16_t* file;
        const char* folder; // below the test's root; null: out
        int message;
        // The first two rows stop before the last used preset is recorded; the other four fail in
        // checks that come after it, hence kvx.
        const char* lastUsed;
    } cases[] = {
        {u"", nullptr, realtimeprep::kNoFileNameMessage, "(none)"},
        {u"hero", "", realtimeprep::kNoFolderMessage, "(none)"},
        {u"hero", "missing", realtimeprep::kFolderMissingMessage, "kvx"},
        {u"sub/hero", nullptr, realtimeprep::kBadPathMessage, "kvx"},
        {u"sub\\hero", nullptr, realtimeprep::kBadPathMessage, "kvx"},
        {u"..", "bad\x01folder", realtimeprep::kBadPathMessage, "kvx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.message));
        // The rows share one fixture: the settings file is removed so that a kvx recorded by an
        // earlier row does not count for the next, and the reset drops the earlier row's box.
        fs::remove(root / "host" / "settings" / "zarnhost.ini");
        ZarnSDK::PromptService::Get().Reset();
        Current().SetString(K::Filename, c.file);
        // Three cases: null gives out, an empty string gives an empty Path, and other text gives a
        // folder below the root.
        Current().SetString(K::Path, !c.folder ? W(out) : *c.folder ? W(root / c.folder) : WStr());
        RealtimePrepDialog::Instance()->onResetWidget();
        Export();
        EXPECT_EQ(Boxes(), std::vector<std::string>{Text(c.message)});
        EXPECT_EQ(LastPresetUsed(), c.lastUsed);
        EXPECT_FALSE(fs::exists(kvxPreset()));
        EXPECT_TRUE(fs::is_empty(out));
        EXPECT_EQ(Selected(), std::vector<std::string>{"Hero"});
    }
}

TEST_F(ExportRun, AnExistingOutputIsReplacedOnlyOnYes) {
    Name();
    WriteText(out / "hero.kvx", "old");
    // A No ends the run at the first box, so there is no done message to answer.
    Export({u"click No"});
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{QStringLiteral("%1 already exists. Do you want to replace it?")
                                           .arg(QString::fromStdString((out / "hero.kvx").string()))
                                           .toStdString()});
    EXPECT_EQ(ReadText(out / "hero.kvx"), "old");
    EXPECT_FALSE(fs::exists(kvxPreset())) << "not even the preset file";

    ZarnSDK::PromptService::Get().Reset();
    Export({u"click Yes", u"click OK"});
    EXPECT_EQ(Boxes().back(), Text(realtimeprep::kKvxDoneMessage));
    // Hero alone is selected, yet all three nodes are written, even Empty, which has no mesh.
    EXPECT_EQ(Kvx(out / "hero.kvx")["nodes"], nlohmann::json::array({"Hero", "Prop", "Empty"}));
    EXPECT_NE(ReadText(kvxPreset()).find("Filename=hero\n"), std::string::npos);
    EXPECT_EQ(LastPresetUsed(), "kvx");
}

TEST_F(ExportRun, ClipsAreCheckedNamesFirst) {
    Name();
    UseClips(0);
    AnimationClipInfoStruct& clips = *Current().GetClips();
    // Runs the export without answers, so the box is cancelled, and expects the given message
    // alone with neither output nor preset file. The clips stay between calls, so each step builds
    // on the one before.
    const auto run = [&](int expected) {
        ZarnSDK::PromptService::Get().Reset();
        Export();
        EXPECT_EQ(Boxes(), std::vector<std::string>{Text(expected)});
        EXPECT_FALSE(fs::exists(out / "hero.kvx"));
        EXPECT_FALSE(fs::exists(kvxPreset()));
    };
    run(realtimeprep::kNoClipsMessage);
    clips.AddClip(u"bad name", 0, 10, true);
    // Now one clip has a bad name and the other a bad range, 20 to 10. Only the name is reported,
    // which shows the order of the checks; the range follows once the name is mended.
    clips.AddClip(u"Backwards", 20, 10, true);
    run(realtimeprep::kBadClipNameMessage);
    clips.RenameClip(0, u"Good");
    run(realtimeprep::kBadClipRangeMessage);
    // Disabled clips count too.
    clips.GetClip(1)->enabled = false;
    run(realtimeprep::kBadClipRangeMessage);
}

TEST_F(ExportRun, OneFilePerClipKeepsACapitalExtension) {
    Name(u"hero.KVX");
    UseClips(1);
    AnimationClipInfoStruct& clips = *Current().GetClips();
    clips.AddClip(u"Walk", 0, 30, true);
    clips.AddClip(u"Run", 31, 50, true);
    clips.AddClip(u"Idle", 60, 70, false);
    WriteText(out / "heroIdle.kvx", "old"); // any clip's file counts, enabled or not
    // One question covers all the clip files: Yes answers it and OK closes the done message.
    Export({u"click Yes", u"click OK"});
    ASSERT_EQ(Boxes().size(), 2u);
    // The question names the base path without extension or clip, out/hero, although the file
    // found is heroIdle.kvx.
    EXPECT_EQ(Boxes()[0], QStringLiteral("%1 already exists. Do you want to replace it?")
                              .arg(QString::fromStdString((out / "hero").string()))
                              .toStdString());
    for (const char* clip : {"Walk", "Run"}) {
        const nlohmann::json written = Kvx(out / (std::string("hero") + clip + ".kvx"));
        ASSERT_EQ(written["takes"].size(), 1u) << clip;
        EXPECT_EQ(written["takes"][0]["name"], clip);
    }
    // Idle is disabled, so its old file stays as it was even after the Yes.
    EXPECT_EQ(ReadText(out / "heroIdle.kvx"), "old");
    EXPECT_FALSE(fs::exists(out / "hero.KVX"));
}

TEST_F(ExportRun, KvxFailureAndSuccessAreReported) {
    // A plain file as the folder passes the existence check, so the run gets as far as the export
    // itself and fails there.
    WriteText(root / "a file", "");
    Name(u"hero", root / "a file"); // exists, but holds no folder to write into
    Export();
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(realtimeprep::kKvxFailedMessage)});
    EXPECT_TRUE(fs::exists(kvxPreset())) << "written before the export, which then failed";

    ZarnSDK::PromptService::Get().Reset();
    // The name would end a script string and run a print if it were not escaped; the word ran
    // missing from the listener shows that it was not executed.
    Name(u"hero \"quoted\"; print #ran");
    Export({u"click OK"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(realtimeprep::kKvxDoneMessage)});
    EXPECT_TRUE(fs::exists(out / "hero \"quoted\"; print #ran.kvx"));
    EXPECT_EQ(the_listener.Text().ToUTF8().find("ran"), std::string::npos);
}

TEST_F(ExportRun, AnObjectSetIsSelectedForTheRunOnly) {
    Name();
    Ui().exportTypeCombo->setCurrentIndex(2);
    // The list is refreshed before the lookup, since findText gives -1 for an entry that is not
    // there and nothing would be chosen.
    Ui().exportSetNameCombo->RefreshSelectionSets();
    Ui().exportSetNameCombo->setCurrentIndex(Ui().exportSetNameCombo->findText("Props"));
    // Confirms that the choice in the combo reached the preset, without which the export below
    // would prove nothing about the set.
    ASSERT_EQ(Current().GetString(K::SelectionSet), WStr(u"Props"));
    Export({u"click OK"});
    // Prop is written though Hero was selected, so the set takes the selection's place during the
    // run, and Hero is selected again afterwards.
    EXPECT_EQ(Kvx(out / "hero.kvx")["nodes"], nlohmann::json::array({"Prop"}));
    EXPECT_EQ(Kvx(out / "hero.kvx")["selectedOnly"], true);
    EXPECT_EQ(Selected(), std::vector<std::string>{"Hero"});
}

TEST_F(ExportRun, GltfRunsCheckForGeometryFirst) {
    RealtimePrepDialog::SetFileFormat(1);
    Name(u"scene");
    // A whole scene without exportable geometry.
    GetCOREInterface()->ResetScene();
    // Two kinds of node that must not count as geometry: one whose object is a Placeholder and one
    // with no object at all.
    GetCOREInterface()->CreateObjectNode(new Placeholder)->SetName(u"Marker");
    GetCOREInterface()->CreateObjectNode(nullptr)->SetName(u"Nothing");
    GetCOREInterface()->SelectNode(GetCOREInterface()->GetINodeByName(u"Marker"));
    Export();
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"No geometry found.\nThe exporter will only export geometry."});
    EXPECT_FALSE(fs::exists(gltfPreset()));
    EXPECT_EQ(Selected(), std::vector<std::string>{"Marker"});
    EXPECT_TRUE(RealtimePrepDialog::Instance()->controls().exportUI->isEnabled());
}

TEST_F(ExportRun, AnObjectSetWithoutGeometryIsRefused) {
    RealtimePrepDialog::SetFileFormat(1);
    Name(u"scene");
    Ui().exportTypeCombo->setCurrentIndex(2);
    Ui().exportSetNameCombo->RefreshSelectionSets();
    // This set holds only Empty, a node without a mesh. Hero and Prop do have geometry, so the
    // refusal depends on the set and not on the scene.
    Ui().exportSetNameCombo->setCurrentIndex(Ui().exportSetNameCombo->findText("Nothing"));
    Export();
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{
                  "No geometry found in this selection set.\nThe exporter will only export geometry."});
    EXPECT_EQ(Selected(), std::vector<std::string>{"Hero"});
    EXPECT_FALSE(fs::exists(gltfPreset()));
    // The list was refreshed and the button looked at again: the set is still there.
    EXPECT_EQ(Ui().exportSetNameCombo->currentText(), QStringLiteral("Nothing"));
    EXPECT_TRUE(Ui().exportUI->isEnabled());
}

TEST_F(ExportRun, AFailedGltfExportIsReportedWithTheDialogHidden) {
    // No scene export module is loaded here: the host's export finds no exporter.
    RealtimePrepDialog::SetFileFormat(1);
    Name(u"scene");
    Export();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"There was an error during the glTF export."});
    // The failure comes after the checks, so unlike a refused run this one has already hidden the
    // dialog, written the preset file and recorded gltf as last used.
    EXPECT_FALSE(RealtimePrepDialog::IsShown());
    EXPECT_NE(ReadText(gltfPreset()).find("ModelExportFormat=1\n"), std::string::npos);
    EXPECT_EQ(LastPresetUsed(), "gltf");
    EXPECT_EQ(Selected(), std::vector<std::string>{"Hero"});
}

} // namespace
