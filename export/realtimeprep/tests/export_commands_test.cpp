// The KVX export roads: what the exporter writes, the exact script texts, and the exporter's own
// settings put back afterwards.

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/tests/realtimeprep_host.h"
#include "platform/zarnhost/sceneloader.h"

#include <nlohmann/json.hpp>

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

// Runs GameExportController::ExportKvx on a two-node scene and judges it from three sides: the
// JSON file on disk, the record of executed scripts, and the exporter's settings queried
// afterwards. The fixture loads the scene and fills the controller's current preset with values
// unlike the exporter's own; the tests then adjust that preset, export and compare. The exporter's
// settings are shared through KvxSettings, so the tests plant a take named Old there and look for
// it after the run. Script checks go by position in the last 115 scripts, so a setting added to
// the preset shifts the indexes.
constexpr char kScene[] = R"({
  "meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
  "nodes": [{"name": "Hero", "mesh": "box", "selected": true}, {"name": "Prop", "mesh": "box"}]
})";

// The two trailing blanks belong to the expected text: scripts are compared exactly, and each
// argument, such as #Walk 0 30, is appended directly.
const std::string kTakes = "KvxExporterSetParam #SplitAnimationIntoTakes  ";

class KvxExport : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        WriteText(root / "scene.json", kScene);
        std::string error;
        ASSERT_TRUE(zarnhost::LoadScene(root / "scene.json", error)) << error;
        preset = controller.GetCurrentPreset();
        // These three differ from the 1.0, z and true that ExpectExporterUntouched looks for, so a
        // setting left behind by an export shows up. UpAxis 0 is written as y.
        preset->SetFloat(K::ScaleFactor, 2.5f);
        preset->SetInt(K::UpAxis, 0);
        preset->SetBool(K::Cameras, false);
        AnimationClipInfoStruct& clips = *preset->GetClips();
        // Tests refer to clips by index: Walk is 0, Off is 1 and Run is 2. Off is disabled, so its
        // name must not turn up in an export.
        clips.AddClip(u"Walk", 0, 30, true);
        clips.AddClip(u"Off", 5, 9, false);
        clips.AddClip(u"Run", 31, 50, true);
    }

    // The scripts of the last export: the backup's reads, the preset's settings, the export script and
    // the backup's settings (the first export of a road also makes its backup, with reads of its own).
    static std::vector<std::string> ExportScripts() {
        const std::vector<std::string> all = ScriptTexts();
        // Counted from the start of this block, 0 to 37 are the reads, 38 to 75 the preset's
        // settings, 76 the export script and 77 to 114 the settings put back.
        const size_t count = 38 + 38 + 1 + 38;
        EXPECT_GE(all.size(), count);
        // EXPECT_GE does not leave the function, so the count is capped; otherwise a short record
        // would step back past its beginning.
        return {all.end() - static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }
    static nlohmann::json ReadKvx(const fs::path& file) {
        // With exceptions turned off, malformed text gives a discarded JSON value and the
        // comparison in the test fails instead.
        return nlohmann::json::parse(ReadText(file), nullptr, false);
    }
    // The exporter's settings as scripts read them.
    static std::string Query(const char* setting) {
        FPValue result;
        EXPECT_TRUE(
            ExecuteZarnScriptScript(WStr::FromUTF8(std::string("KvxExporterGetParam #") + setting).data(),
                                    ZarnScript::ScriptSource::Dynamic, FALSE, &result, TRUE));
        // The result's type picks the conversion: a float goes through std::to_string, so 1.0f
        // reads 1.000000, and whatever is neither float nor bool is read as a string.
        return BaseType(result.type) == TYPE_FLOAT  ? std::to_string(result.AsFloat())
               : BaseType(result.type) == TYPE_bool ? (result.AsBool() ? "true" : "false")
                                                    : result.AsString().ToUTF8();
    }
    // Expects the take Old from 1 to 2, so a test has to add it to KvxSettings before it exports.
    void ExpectExporterUntouched() const {
        EXPECT_EQ(Query("ScaleFactor"), std::to_string(1.0f));
        EXPECT_EQ(Query("UpAxis"), "z");
        EXPECT_EQ(Query("Cameras"), "true");
        EXPECT_EQ(Query("SplitAnimationIntoTakes"), "name=Old start=1 end=2");
    }

    GameExportController controller;
    GameExportPreset* preset = nullptr;
};

} // namespace

TEST_F(KvxExport, OneFileHoldsThePresetInForceAndTheExporterGetsItsSettingsBack) {
    kvx::KvxSettings::Get().AddTake({u"Old", 1, 2});
    const fs::path output = root / "out" / "hero.kvx";
    // Type 2 limits the export to the selection: only Hero is selected, so Prop stays out of the
    // node list.
    preset->SetInt(K::SelectionType, 2);
    ClearRecords();
    ASSERT_TRUE(controller.ExportKvx(W(output)));

    const nlohmann::json kvxFile = ReadKvx(output);
    EXPECT_EQ(kvxFile["settings"]["ScaleFactor"], 2.5);
    EXPECT_EQ(kvxFile["settings"]["UpAxis"], "y");
    EXPECT_EQ(kvxFile["settings"]["Cameras"], false);
    EXPECT_EQ(kvxFile["takes"], nlohmann::json::parse(R"([{"name": "Walk", "start": 0, "end": 30},
                                                          {"name": "Run", "start": 31, "end": 50}])"));
    EXPECT_EQ(kvxFile["selectedOnly"], true);
    EXPECT_EQ(kvxFile["nodes"], nlohmann::json::array({"Hero"}));

    // Read the old settings, send the preset's, export, send the old ones back.
    const std::vector<std::string> texts = ExportScripts();
    ASSERT_EQ(texts.size(), 38u + 38 + 1 + 38);
    EXPECT_EQ(texts[37], "KvxExporterGetParam #SplitAnimationIntoTakes");
    // The clear comes before the takes, or Old would stay in the list beside Walk and Run.
    EXPECT_EQ(texts[38 + 37], kTakes + "\"-clear\";" + kTakes + "#Walk 0 30;" + kTakes + "#Run 31 50;");
    EXPECT_EQ(texts[76], "exportFile \"" + output.string() + "\" #noprompt selectedOnly:true using:KVXEXP");
    EXPECT_EQ(texts.back(), kTakes + "\"-clear\";" + kTakes + "#Old 1 2;");
    ExpectExporterUntouched();
}

TEST_F(KvxExport, APathWithQuotesSemicolonsAndBlanksExportsThereAndRunsNothingElse) {
    const fs::path folder = root / "out" / "my exports";
    fs::create_directories(folder);
    // Put into the script unescaped, the first quote would end the string literal and print 7
    // would run as a statement of its own.
    const fs::path output = folder / "hero \"v2\"; print 7 -- x.kvx";
    ClearRecords();
    ASSERT_TRUE(controller.ExportKvx(W(output)));
    EXPECT_TRUE(fs::is_regular_file(output));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // The output of print 7 would land in the listener, so empty text shows that the name stayed
    // data.
    EXPECT_EQ(the_listener.Text(), WStr(u""));
    EXPECT_EQ(ExportScripts()[76],
              "exportFile \"" + folder.string() +
                  "/hero \\\"v2\\\"; print 7 -- x.kvx\" #noprompt selectedOnly:false using:KVXEXP");
    EXPECT_EQ(ReadKvx(output)["nodes"], nlohmann::json::array({"Hero", "Prop"}));
}

TEST_F(KvxExport, OneFilePerEnabledClipInOneScript) {
    kvx::KvxSettings::Get().AddTake({u"Old", 1, 2});
    AnimationClipInfoStruct& clips = *preset->GetClips();
    // Still starts and ends at 7. Its export gets the clear but no take of its own, so its file is
    // written with an empty takes list.
    clips.AddClip(u"Still", 7, 7, true);
    clips.AddClip(u"Bad/../name", 0, 3, true);
    preset->SetInt(K::MultiKvxFiles, 1);
    preset->SetBool(K::UseAnimationClips, true);
    const fs::path base = root / "out" / "hero";
    ClearRecords();
    ASSERT_TRUE(controller.ExportKvx(W(root / "out" / "hero.KVX")));

    const std::vector<std::string> texts = ExportScripts();
    ASSERT_EQ(texts.size(), 38u + 38 + 1 + 38);
    const auto exportOf = [&](const std::string& clip) {
        return "exportFile \"" + base.string() + clip + ".kvx\" #noprompt selectedOnly:false using:KVXEXP;";
    };
    const std::string clear = kTakes + "\"-clear\";";
    // Each clip's part clears the takes first, so Run's file does not also hold Walk. The clip
    // name is added to the base and the extension comes out in lower case: hero.KVX gives
    // heroWalk.kvx.
    EXPECT_EQ(texts[76], clear + kTakes + "#Walk 0 30;" + exportOf("Walk") + clear + kTakes + "#Run 31 50;" +
                             exportOf("Run") + clear + exportOf("Still"));
    for (const char* clip : {"Walk", "Run", "Still"})
        EXPECT_TRUE(fs::exists(base.string() + clip + ".kvx")) << clip;
    EXPECT_EQ(ReadKvx(base.string() + "Run.kvx")["takes"],
              nlohmann::json::parse(R"([{"name": "Run", "start": 31, "end": 50}])"));
    EXPECT_EQ(ReadKvx(base.string() + "Still.kvx")["takes"], nlohmann::json::array());
    EXPECT_FALSE(fs::exists(base.string() + "Off.kvx"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), fs::directory_iterator()), 3)
        << "the refused name is not exported";
    EXPECT_TRUE(Logged("is not exported"));
    // Index 3 is Still; the refused name after it, at index 4, does not become current.
    EXPECT_EQ(clips.GetCurrentClipIndex(), 3) << "no clip was current: the last exported one stays";
    ExpectExporterUntouched();

    clips.SetCurrentClipIndex(1);
    ASSERT_TRUE(controller.ExportKvx(W(root / "out" / "hero.kvx")));
    EXPECT_EQ(clips.GetCurrentClipIndex(), 1) << "a current clip is put back";
}

TEST_F(KvxExport, OneFileWithoutClipsInUseSendsOnlyTheCurrentTake) {
    // UseAnimationClips is not turned on here, so the multi-file setting alone does not split the
    // output: the file keeps the name one.kvx and takes only clip 2, Run.
    preset->SetInt(K::MultiKvxFiles, 1);
    preset->GetClips()->SetCurrentClipIndex(2);
    const fs::path output = root / "out" / "one.kvx";
    ASSERT_TRUE(controller.ExportKvx(W(output)));
    EXPECT_EQ(ReadKvx(output)["takes"],
              nlohmann::json::parse(R"([{"name": "Run", "start": 31, "end": 50}])"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), fs::directory_iterator()), 1);
}

TEST_F(KvxExport, AFailedExportStillPutsTheSettingsBack) {
    kvx::KvxSettings::Get().AddTake({u"Old", 1, 2});
    // A new preset fills itself from the exporter's settings, so one built before the export and
    // one built after it serve as two snapshots.
    GameExportPreset before(u"read");
    EXPECT_FALSE(controller.ExportKvx(W(root / "missing" / "hero.kvx")));
    ExpectExporterUntouched();
    // Read right after, the exporter's settings are those read right before.
    GameExportPreset after(u"read");
    // Every key goes through all four getters, so the comparison needs no knowledge of which type
    // a key holds.
    for (int key = 0; key < K::Count; ++key) {
        EXPECT_EQ(after.GetFloat(key), before.GetFloat(key)) << key;
        EXPECT_EQ(after.GetInt(key), before.GetInt(key)) << key;
        EXPECT_EQ(after.GetBool(key), before.GetBool(key)) << key;
        EXPECT_EQ(after.GetString(key), before.GetString(key)) << key;
    }

    // With no clip enabled the per-clip road runs an empty script.
    for (int i = 0; i < preset->GetClips()->Count(); ++i)
        preset->GetClips()->GetClip(i)->enabled = false;
    preset->SetInt(K::MultiKvxFiles, 1);
    preset->SetBool(K::UseAnimationClips, true);
    ClearRecords();
    EXPECT_TRUE(controller.ExportKvx(W(root / "out" / "none.kvx")));
    EXPECT_EQ(ExportScripts()[76], "");
    EXPECT_TRUE(fs::is_empty(root / "out"));
}
