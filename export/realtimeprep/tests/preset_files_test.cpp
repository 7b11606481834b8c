// Preset files: what a save writes (read back by Python's configparser), what a load makes of good
// and bad files, imports, and where the files and the last-used choice live.

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/preset_files.h"
#include "export/realtimeprep/tests/realtimeprep_host.h"
#include "export/sceneship/tests/host_process.h"

#include <nlohmann/json.hpp>

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

class PresetFiles : public HostTest {
protected:
    fs::path File() const { return root / "out" / "preset.ini"; }

    // The file as Python's configparser reads it, interpolation off and key case kept.
    nlohmann::json ConfigParser(const fs::path& file) const {
        // An independent reader catches what the preset's own loader might forgive: configparser
        // stops on a section or key that occurs twice, and the exit code shows it. Interpolation
        // is off because a bare % in a value would be an error, and optionxform is replaced
        // because keys would otherwise be lowered. The script lies in root, not in out, since a
        // test below counts the entries of out.
        const fs::path script = root / "read.py";
        WriteText(script, "import configparser, json, sys\n"
                          "p = configparser.ConfigParser(interpolation=None)\n"
                          "p.optionxform = str\n"
                          "with open(sys.argv[1], encoding='utf-8') as f:\n"
                          "    p.read_file(f)\n"
                          "print(json.dumps({s: dict(p[s]) for s in p.sections()}))\n");
        const auto run = sceneship_test::RunProgram({"/usr/bin/python3", script.string(), file.string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Unreadable output becomes a discarded value instead of an exception.
        return nlohmann::json::parse(run.output, nullptr, false);
    }
};

} // namespace

TEST_F(PresetFiles, ASaveHoldsEveryKeyAndClipAsConfigparserReadsIt) {
    GameExportPreset preset(u"Hero");
    preset.SetString(K::Filename, u"hero 100%");
    preset.SetString(K::SelectionSet, u" padded \"quoted\" ");
    preset.SetFloat(K::ScaleFactor, 2.5f);
    preset.SetFloat(K::Resampling, 1e-7f);
    preset.SetFloat(K::ColladaFrameRate, 29.97f);
    preset.SetInt(K::SelectionType, 2);
    preset.SetBool(K::UseAnimationClips, true);
    preset.GetClips()->AddClip(u"Walk", 0, 30, true);
    // A clip with an empty name, a negative start and Enabled off, so that these cases are seen to
    // survive both the save and the load.
    preset.GetClips()->AddClip(u"", -10, 5, false);
    ASSERT_TRUE(preset.SaveToIni(W(File())));

    const nlohmann::json read = ConfigParser(File());
    ASSERT_TRUE(read.is_object());
    // One section for the general keys and one per clip.
    EXPECT_EQ(read.size(), 3u);
    const auto& general = read["General"];
    // 48 of the 50 keys are written here: the clip key turns into sections of its own, and a
    // string that was left unset is skipped.
    EXPECT_EQ(general.size(), 50u - 2) << "every key but the clips; unset strings are not written";
    EXPECT_EQ(general["PresetName"], "Hero");
    EXPECT_EQ(general["Filename"], "hero 100%");
    // A reader of INI files strips blanks around a value, so the text is wrapped in an extra pair
    // of quotes. The quotes inside it are written as they are, without escapes.
    EXPECT_EQ(general["SelectionSet"], "\" padded \"quoted\" \"") << "quoted so that the blanks stay";
    EXPECT_EQ(general["ScaleFactor"], "2.500000");
    EXPECT_EQ(general["Resampling"], "1e-07") << "small values are not written as 0.000000";
    EXPECT_EQ(general["SelectionType"], "2");
    EXPECT_EQ(general["UseAnimationClips"], "1");
    EXPECT_EQ(general["Cameras"], "0");
    EXPECT_FALSE(general.contains("AnimationClip"));
    EXPECT_EQ(read["AnimationClip 00"], (nlohmann::json{{"TakeIndex", "0"},
                                                        {"TakeName", "Walk"},
                                                        {"StartFrame", "0"},
                                                        {"EndFrame", "30"},
                                                        {"Enabled", "1"}}));
    EXPECT_EQ(read["AnimationClip 01"], (nlohmann::json{{"TakeIndex", "1"},
                                                        {"TakeName", ""},
                                                        {"StartFrame", "-10"},
                                                        {"EndFrame", "5"},
                                                        {"Enabled", "0"}}));

    // And it reads back as it was written.
    GameExportPreset back(u"other");
    ASSERT_TRUE(back.LoadFromIni(W(File())));
    // All four getters are asked for each key, whatever its type, so the two presets must also
    // agree where a getter does not match the key. Floats are compared exactly, which tests that
    // the written digits are enough for 29.97 and 1e-7.
    for (int key = 0; key < K::Count; ++key) {
        EXPECT_EQ(back.GetString(key), preset.GetString(key)) << key;
        EXPECT_EQ(back.GetInt(key), preset.GetInt(key)) << key;
        EXPECT_EQ(back.GetFloat(key), preset.GetFloat(key)) << key;
        EXPECT_EQ(back.GetBool(key), preset.GetBool(key)) << key;
    }
    ASSERT_EQ(back.GetClips()->Count(), 2);
    EXPECT_EQ(back.GetClips()->GetClip(1)->startFrame, -10);
    EXPECT_FALSE(back.GetClips()->GetClip(1)->enabled);
}

TEST_F(PresetFiles, ASaveWritesTheWholeFileAnew) {
    // The old file holds a foreign key and a clip section, to show that a save does not merge with
    // what is there.
    WriteText(File(), "[General]\nForeign=kept?\nFilename=old\n[AnimationClip 05]\nTakeIndex=0\n");
    GameExportPreset preset(u"p");
    preset.SetString(K::Filename, u"hero");
    // Clips 0 to 100 push the section number past two digits: 05 is padded, 100 simply grows. With
    // the general section that makes 102 sections.
    for (int i = 0; i < 101; ++i)
        preset.GetClips()->AddClip(WStr::Format(u"T%d", i), i, i + 1, true);
    ASSERT_TRUE(preset.SaveToIni(W(File())));
    nlohmann::json read = ConfigParser(File());
    EXPECT_EQ(read.size(), 102u);
    EXPECT_TRUE(read.contains("AnimationClip 100"));
    EXPECT_FALSE(read["General"].contains("Foreign"));

    // Removed clips and an emptied name do not come back.
    preset.GetClips()->Clear();
    preset.GetClips()->AddClip(u"Only", 0, 5, true);
    // An empty string is not written at all. When the file is loaded, the absent entry must clear
    // the "stale" name set below, or the two presets would differ.
    preset.SetString(K::Filename, u"");
    ASSERT_TRUE(preset.SaveToIni(W(File())));
    read = ConfigParser(File());
    EXPECT_EQ(read.size(), 2u);
    EXPECT_FALSE(read["General"].contains("Filename"));
    GameExportPreset back(u"back");
    back.SetString(K::Filename, u"stale");
    ASSERT_TRUE(back.LoadFromIni(W(File())));
    EXPECT_EQ(back.GetFilename(), WStr(u""));
    EXPECT_EQ(back.GetClips()->Count(), 1);

    // Values with line breaks never make lines of their own.
    preset.SetString(K::Filename, u"two\nlines\r\n[General]\nPresetName=injected");
    // The same for a clip: the name must not bring an Enabled entry of its own, so the clip stays
    // enabled.
    preset.GetClips()->GetClip(0)->takeName = u"a\nEnabled=0";
    ASSERT_TRUE(preset.SaveToIni(W(File())));
    read = ConfigParser(File());
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(read["General"]["PresetName"], "p");
    EXPECT_EQ(read["General"]["Filename"], "two lines  [General] PresetName=injected");
    EXPECT_EQ(read["AnimationClip 00"]["Enabled"], "1");

    // A save that cannot be written leaves the old file byte for byte and nothing else behind.
    const std::string before = ReadText(File());
    // A missing folder is not created for the save, and a target that is itself a folder is
    // refused. Both must return false.
    EXPECT_FALSE(preset.SaveToIni(W(root / "missing" / "preset.ini")));
    fs::create_directories(root / "out" / "folder.ini");
    EXPECT_FALSE(preset.SaveToIni(W(root / "out" / "folder.ini")));
    EXPECT_TRUE(Logged("cannot be written"));
    EXPECT_EQ(ReadText(File()), before);
    // The two entries are preset.ini and folder.ini. A temporary file left by a failed save would
    // make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), fs::directory_iterator()), 2);
}

TEST_F(PresetFiles, LoadsMakeWhatTheyCanOfBadFiles) {
    GameExportPreset preset(u"p");
    preset.SetFloat(K::ScaleFactor, 3.0f);
    preset.SetString(K::Filename, u"keep");
    // A file that cannot be opened changes nothing in the preset, unlike a readable file with
    // missing entries, which resets them.
    EXPECT_FALSE(preset.LoadFromIni(W(root / "out" / "missing.ini")));
    EXPECT_EQ(preset.GetFilename(), WStr(u"keep"));
    fs::create_directories(root / "out" / "dir.ini");
    EXPECT_FALSE(preset.LoadFromIni(W(root / "out" / "dir.ini")));
    EXPECT_EQ(preset.GetFilename(), WStr(u"keep"));
    EXPECT_TRUE(Logged("cannot be read"));

    // The cases show three outcomes for a float. A number is taken up to its first foreign
    // character, so 1.5kg gives 1.5; a missing entry gives 0; an empty, non-numeric or infinite
    // one keeps the old 3. Flags are true only for the text 1, so both 2 and yes give false.
    const struct {
        const char* what;
        std::string text;
        float scale;       // ScaleFactor afterwards (3 when unchanged)
        int selectionType; // SelectionType afterwards
        bool clipsInUse;   // UseAnimationClips afterwards
        // The names after the load in list order; the length is checked too. The list has one
        // place per clip section, and TakeIndex picks the place, 0 when it is missing. With two
        // sections that both say TakeIndex=1, the later one wins and place 0 stays blank.
        std::vector<std::string> names;
        std::vector<bool> enabled;
    } cases[] = {
        {"good",
         "[General]\nScaleFactor=2.500000\nSelectionType=1\nUseAnimationClips=1\n",
         2.5f,
         1,
         true,
         {},
         {}},
        {"non-numbers",
         "[General]\nScaleFactor=abc\nSelectionType=x7\nUseAnimationClips=yes\n",
         3.0f,
         0,
         false,
         {},
         {}},
        {"number prefixes", "[General]\nScaleFactor= 1.5kg\nSelectionType=12abc\n", 1.5f, 12, false, {}, {}},
        {"not finite", "[General]\nScaleFactor=inf\n", 3.0f, 0, false, {}, {}},
        {"missing float", "[General]\n", 0.0f, 0, false, {}, {}},
        {"empty float", "[General]\nScaleFactor=\n", 3.0f, 0, false, {}, {}},
        {"Enabled 2",
         "[General]\nUseAnimationClips=2\n[AnimationClip 00]\nTakeName=A\nEnabled=2\n",
         0.0f,
         0,
         false,
         {"A"},
         {false}},
        {"truncated",
         "[General]\nScaleFactor=1.2\n[AnimationClip 00]\nTakeIndex=0\nTakeName=Wa",
         1.2f,
         0,
         false,
         {"Wa"},
         {false}},
        {"cut header", "[General]\n[AnimationClip 00", 0.0f, 0, false, {""}, {false}},
        {"same slot twice",
         "[AnimationClip 00]\nTakeIndex=1\nTakeName=First\n[AnimationClip "
         "01]\nTakeIndex=1\nTakeName=Second\n",
         0.0f,
         0,
         false,
         {"", "Second"},
         {false, false}},
        {"slot outside",
         "[AnimationClip 00]\nTakeIndex=0\nTakeName=In\n[AnimationClip 01]\nTakeIndex=5\nTakeName=Out\n"
         "[AnimationClip 02]\nTakeIndex=-1\nTakeName=Neg\n",
         0.0f,
         0,
         false,
         {"In", "", ""},
         {false, false, false}},
        {"long name",
         "[AnimationClip 00]\nTakeName=" + std::string(60, 'n') + "\n",
         0.0f,
         0,
         false,
         {std::string(39, 'n')},
         {false}},
        {"not UTF-8",
         "[General]\nFilename=caf\xE9\n[AnimationClip 00]\nTakeName=\xFF\xFE\n",
         0.0f,
         0,
         false,
         {"\xC3\xBF\xC3\xBE"},
         {false}},
        {"other prefixes",
         "[animationclip 00]\nTakeName=lower\n[AnimationClipX]\nTakeName=X\n",
         0.0f,
         0,
         false,
         {"X"},
         {false}},
    };
    // Some results come from the text handling. A name of 60 characters is cut to 39. Bytes that
    // are not UTF-8 are taken one by one as characters, so FF FE comes back as C3 BF C3 BE. A clip
    // section is known by the beginning of its name, in exact case: [AnimationClipX] counts and
    // [animationclip 00] does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(File(), c.text);
        // A new preset for each case, so that nothing carries over from the case before.
        GameExportPreset loaded(u"p");
        loaded.SetFloat(K::ScaleFactor, 3.0f);
        ASSERT_TRUE(loaded.LoadFromIni(W(File())));
        EXPECT_EQ(loaded.GetFloat(K::ScaleFactor), c.scale);
        EXPECT_EQ(loaded.GetInt(K::SelectionType), c.selectionType);
        EXPECT_EQ(loaded.GetBool(K::UseAnimationClips), c.clipsInUse);
        // None of the texts has a PresetName, so the name given to the constructor must be gone
        // after each load.
        EXPECT_EQ(loaded.GetString(K::PresetName), WStr(u"")) << "a missing entry stores an empty text";
        std::vector<std::string> names;
        std::vector<bool> enabled;
        for (const auto& clip : loaded.GetClips()->Clips()) {
            names.push_back(clip.takeName.ToUTF8());
            enabled.push_back(clip.enabled);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(enabled, c.enabled);
    }
    // This comes from the "slot outside" case: of its three sections, TakeIndex 5 and -1 lie
    // outside 0 to 2 and are left out.
    EXPECT_TRUE(Logged("2 clip sections name no clip of the 3 read"));
}

TEST_F(PresetFiles, TenThousandClipSectionsAreAllRead) {
    std::string text = "[General]\nUseAnimationClips=1\n";
    // The sections are stored in reverse: section i has TakeIndex 9999 - i. Place 0 therefore gets
    // the last section, with the name C9999 and the end frame 10000, which shows that TakeIndex
    // and not the order in the file decides. The section numbers are not padded here and are
    // accepted all the same.
    for (int i = 0; i < 10000; ++i)
        text += "[AnimationClip " + std::to_string(i) + "]\nTakeIndex=" + std::to_string(9999 - i) +
                "\nTakeName=C" + std::to_string(i) + "\nStartFrame=" + std::to_string(i) +
                "\nEndFrame=" + std::to_string(i + 1) + "\nEnabled=1\n";
    WriteText(File(), text);
    GameExportPreset preset(u"p");
    // This clip must be replaced, not added to, or the count would be 10001.
    preset.GetClips()->AddClip(u"old", 0, 1, true);
    preset.GetClips()->SetCurrentClipIndex(0);
    ASSERT_TRUE(preset.LoadFromIni(W(File())));
    const AnimationClipInfoStruct& clips = *preset.GetClips();
    ASSERT_EQ(clips.Count(), 10000);
    EXPECT_EQ(clips.GetClip(0)->takeName, WStr(u"C9999"));
    EXPECT_EQ(clips.GetClip(9999)->takeName, WStr(u"C0"));
    EXPECT_EQ(clips.GetClip(0)->endFrame, 10000);
    EXPECT_EQ(clips.GetCurrentClipIndex(), 0) << "still inside the list";
}

TEST_F(PresetFiles, ImportsNameThePresetAfterTheFileOrItsEntry) {
    GameExportController controller;
    const WStr builtIn = controller.GetPreset(0)->GetString(K::PresetName);
    // The file does not exist, yet the import returns a preset: one with default settings, named
    // after the file without its extension.
    GameExportPreset* missing = controller.ImportPreset(W(root / "out" / "gltfPreset.ini"));
    EXPECT_EQ(missing->GetString(K::PresetName), WStr(u"gltfPreset"));
    EXPECT_TRUE(missing->GetBool(K::SmoothingGroups)) << "defaults";

    WriteText(File(), "[General]\nPresetName=" + builtIn.ToUTF8() + "\nScaleFactor=0.5\n");
    GameExportPreset* named = controller.ImportPreset(W(File()));
    // The name in the file is already taken by the built-in preset, so 01 is added to keep the two
    // apart.
    EXPECT_EQ(named->GetString(K::PresetName), builtIn + u"01");
    EXPECT_EQ(named->GetFloat(K::ScaleFactor), 0.5f);

    WriteText(File(), "[General]\nScaleFactor=0.5\n");
    // The file name stands in only when the file cannot be read. A readable file without a
    // PresetName entry gives an empty name.
    EXPECT_EQ(controller.ImportPreset(W(File()))->GetString(K::PresetName), WStr(u""));
    // The preset there at the start and three imports, the one without a file included. Importing
    // does not change which preset is current.
    EXPECT_EQ(controller.GetPresetCount(), 4);
    EXPECT_EQ(controller.GetCurrentPresetIndex(), 0);
}

TEST_F(PresetFiles, PresetsLiveInTheirFolderAndTheLastUsedOneInTheHostConfiguration) {
    const fs::path folder = root / "host" / "presets" / "RealTimeExporter";
    EXPECT_EQ(realtimeprep::PresetFile(true), W(folder / "gltfPreset.ini"));
    EXPECT_EQ(realtimeprep::PresetFile(false), W(folder / "kvxPreset.ini"));
    // The folder is checked after both paths were asked for; it must exist by then, so that a save
    // can write into it.
    EXPECT_TRUE(fs::is_directory(folder));

    // With no choice stored yet, the answer is the KVX preset.
    EXPECT_FALSE(realtimeprep::LastPresetUsedIsGltf());
    realtimeprep::SetLastPresetUsed(true);
    EXPECT_TRUE(realtimeprep::LastPresetUsedIsGltf());
    // The settings file is read straight after the call, so the choice must be on disk at once and
    // not only in memory.
    const std::string settings = ReadText(root / "host" / "settings" / "zarnhost.ini");
    EXPECT_NE(settings.find("[RealTime Exporter Preset]\nLastPresetUsed=gltf"), std::string::npos)
        << settings;
    realtimeprep::SetLastPresetUsed(false);
    EXPECT_FALSE(realtimeprep::LastPresetUsedIsGltf());
}
