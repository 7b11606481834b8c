// The utility in the host program, as a person runs it: the glTF export with prompts opens the dialog
// and a queued answer exports, the script primitives, and the KVX road with clips from the rollup page
// to the viewer. The host must exit without a callback of the module left behind.

#include "export/realtimeprep/tests/realtimeprep_host.h"
#include "export/sceneship/tests/host_process.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace realtimeprep_test;
using nlohmann::json;

namespace {

// Neither node is selected and both carry a mesh, so an export of the whole scene must show two
// mesh nodes.
constexpr char kScene[] = R"({
  "meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
  "nodes": [{"name": "Hero", "mesh": "tri"}, {"name": "Prop", "mesh": "tri", "position": [3, 0, 0]}]
})";

// Each test starts the host as a separate process and judges it by its output, its exit code and
// the files it leaves. The environment variables set here are what point that process at the
// test's own folders, so they must be in place before Host is called.
class HostProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep runs at the same time apart. What an earlier
        // process with the same id may have left is deleted next.
        root = fs::temp_directory_path() /
               (std::string("realtimeprep_host_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        // The blank in the folder name is deliberate: it travels through script text, preset
        // entries and the viewer's command line, where careless splitting would show.
        out = root / "out dir";
        fs::create_directories(out);
        WriteText(root / "scene.json", kScene);
        ::setenv("ZARN_HOST_ROOT", (root / "host").c_str(), 1);
        ::setenv("ZARN_MACHINE_ROOT", (root / "machine").c_str(), 1);
        ::setenv("KVXREVIEW_RECORD", (root / "opened.jsonl").c_str(), 1);
    }
    // The variables are removed along with the folder, so that later tests in this process do not
    // inherit paths that no longer exist.
    void TearDown() override {
        ::unsetenv("ZARN_HOST_ROOT");
        ::unsetenv("ZARN_MACHINE_ROOT");
        ::unsetenv("KVXREVIEW_RECORD");
        fs::remove_all(root);
    }
    // Appends the test's arguments to the fixed ones and runs the host to its end. The checks are
    // EXPECTs because a function that returns a value cannot use ASSERT; the exit code is left to
    // the caller.
    sceneship_test::ProgramRun Host(std::vector<std::string> args) {
        std::vector<std::string> all{ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR, "--scene",
                                     (root / "scene.json").string()};
        all.insert(all.end(), args.begin(), args.end());
        sceneship_test::ProgramRun run = sceneship_test::RunProgram(all);
        // Whatever ran, the host ends clean: the module took back every callback it gave the host.
        EXPECT_EQ(run.output.find("still registered"), std::string::npos) << run.output;
        // In a build with sanitizers, their reports appear in the output under these words.
        // Searching for them fails the test even if the host exits with 0.
        EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
        return run;
    }

    fs::path root;
    fs::path out;
};

TEST_F(HostProgram, TheGltfExportWithPromptsRunsThroughTheDialog) {
    const fs::path file = out / "scene.glb";
    // The answer is queued on the command line before any dialog exists. The check for "answered"
    // below then proves that the export really went through the dialog.
    const auto run = Host({"--script", "exportFile @\"" + file.string() + "\"", "--answer",
                           "RealtimePrepDialog: click exportUI"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("answered \"RealtimePrepDialog: click exportUI\""), std::string::npos)
        << run.output;
    ASSERT_TRUE(fs::exists(file)) << run.output;
    const sceneship_test::ValidatorVerdict verdict = sceneship_test::Validate(file);
    EXPECT_EQ(verdict.errors, 0) << verdict.messages;
    EXPECT_EQ(verdict.warnings, 0) << verdict.messages;
    int meshNodes = 0;
    const json gltf = sceneship_test::ReadGltfJson(file);
    for (const json& node : gltf["nodes"])
        meshNodes += node.contains("mesh");
    EXPECT_EQ(meshNodes, 2);
    const std::string preset = ReadText(root / "host" / "presets" / "RealTimeExporter" / "gltfPreset.ini");
    // The line break in the search text pins the end of the value: scene.glb must be stored as
    // scene, without its extension.
    EXPECT_NE(preset.find("Filename=scene\n"), std::string::npos) << preset;
    EXPECT_NE(preset.find("Path=" + out.string() + "\n"), std::string::npos) << preset;
    EXPECT_NE(ReadText(root / "host" / "settings" / "zarnhost.ini").find("LastPresetUsed=gltf"),
              std::string::npos);
}

TEST_F(HostProgram, TheShownPrimitiveFollowsOpenAndHide) {
    // All three prints belong to one script in one host process, and the expected text allows
    // nothing between them.
    const auto run = Host(
        {"--script", "print (RealtimePrepShown()); RealtimePrepOpenDialog(); "
                     "print (RealtimePrepShown()); RealtimePrepHideDialog(); print (RealtimePrepShown())"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("false\ntrue\nfalse\n"), std::string::npos) << run.output;
}

TEST_F(HostProgram, TheKvxRoadWritesAFilePerClipAndStartsTheViewer) {
    // The KVX preset as an earlier run left it: one file per clip, two clips, the viewer asked for.
    const fs::path presets = root / "host" / "presets" / "RealTimeExporter";
    fs::create_directories(presets);
    // The two clips and the base name hero lead to heroWalk.kvx and heroRun.kvx. UpAxis=1 is
    // expected to come out as "z" in the written settings.
    WriteText(presets / "kvxPreset.ini",
              "[General]\nPresetName=kvxPreset\nFilename=hero\nPath=" + out.string() +
                  "\nAnimation=1\nUseAnimationClips=1\nMultiKvxFiles=1\nKVXReview=1\n"
                  "ScaleFactor=1.0\nUpAxis=1\n"
                  "[AnimationClip 00]\nTakeIndex=0\nTakeName=Walk\nStartFrame=0\n"
                  "EndFrame=30\nEnabled=1\n"
                  "[AnimationClip 01]\nTakeIndex=1\nTakeName=Run\nStartFrame=31\n"
                  "EndFrame=50\nEnabled=1\n");
    // The viewer, installed in a folder with a blank and listed among the uninstall entries.
    const fs::path installed = root / "Korvell" / "KVX Review";
    fs::create_directories(installed);
    fs::copy_file(KVXREVIEW, installed / "kvxreview");
    // The registry is a JSON tree in which a key holds its subkeys under "keys" and its entries
    // under "values". InstallLocation ends in a slash, yet the paths expected below have a single
    // one before the program name and none after the working folder.
    json hklm;
    hklm["keys"]["SOFTWARE"]["keys"]["Microsoft"]["keys"]["Windows"]["keys"]["CurrentVersion"]["keys"]
        ["Uninstall"]["keys"]["{KVX-REVIEW}"]["values"] = {{"DisplayName", "Korvell KVX Review"},
                                                           {"InstallLocation", installed.string() + "/"}};
    fs::create_directories(root / "machine" / "registry");
    WriteText(root / "machine" / "registry" / "HKEY_LOCAL_MACHINE.json", hklm.dump(2));

    // The answers are listed in the order the windows come up: the rollup page's button, the
    // export dialog, then the message box.
    const auto run = Host({"--script", "openUtility \"Real-Time Exporter\"", "--answer",
                           "Real-Time Export Utility: click 1015", "--answer",
                           "RealtimePrepDialog: click exportUI", "--answer", "QMessageBox: click OK"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* clip : {"Walk", "Run"}) {
        // With exceptions turned off, an absent or broken file gives a discarded value, which
        // fails the is_object check with the host's output shown instead of throwing.
        const json written =
            json::parse(ReadText(out / (std::string("hero") + clip + ".kvx")), nullptr, false);
        ASSERT_TRUE(written.is_object()) << clip << "\n" << run.output;
        // Each file must hold its own clip only, not the whole list.
        ASSERT_EQ(written["takes"].size(), 1u) << clip;
        EXPECT_EQ(written["takes"][0]["name"], clip);
        EXPECT_EQ(written["settings"]["UpAxis"], "z");
    }
    // The viewer runs on its own; its record shows how it was started.
    const fs::path record = root / "opened.jsonl";
    // The host does not wait for the viewer, so the record may come after the host has ended. The
    // wait is at most 200 times 50 ms, about 10 seconds; if the record is still empty then, the
    // parse below fails the test.
    for (int i = 0; i < 200 && ReadText(record).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const json opened = json::parse(ReadText(record), nullptr, false);
    ASSERT_TRUE(opened.is_object()) << run.output;
    // Only the file of the last clip is opened, and an array of one element shows that the blank
    // in "out dir" did not split the path.
    EXPECT_EQ(opened["arguments"], json::array({(out / "heroRun.kvx").string()}))
        << "one argument, blank and all";
    EXPECT_EQ(opened["workingFolder"], installed.string());
    EXPECT_NE(ReadText(root / "host" / "settings" / "zarnhost.ini")
                  .find("KvxReviewPath=" + (installed / "kvxreview").string()),
              std::string::npos);
    EXPECT_NE(run.output.find("KVX Review started: " + (installed / "kvxreview").string()), std::string::npos)
        << run.output;
}

} // namespace
