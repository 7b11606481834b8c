// The exchange of preset keys with the host's KVX exporter: the exact command texts of both
// directions, and what odd answers of the exporter do.

#include "export/realtimeprep/game_export_preset.h"
#include "export/realtimeprep/tests/realtimeprep_host.h"

#include <algorithm>

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

class KvxExchange : public HostTest {};

// Tells whether the script with exactly this text succeeded; the first match decides. A text that
// never ran is reported by name here, which sets it apart from one that ran and failed.
bool Ran(const std::string& text) {
    for (const auto& script : ZarnScript::ExecutedScripts())
        if (script.text.ToUTF8() == text)
            return script.succeeded;
    ADD_FAILURE() << "never ran: " << text;
    return false;
}

} // namespace

TEST_F(KvxExchange, APresetIsSentAsOneSetCommandPerSetting) {
    GameExportPreset preset(u"p");
    preset.SetInt(K::BakeFrameStep, 1);
    preset.SetInt(K::UpAxis, 1);
    preset.SetBool(K::Cameras, false);
    // With six fixed decimals this value would be sent as 0.000000, so it must go out as 1e-07,
    // while 2.5 goes out as 2.500000.
    preset.SetFloat(K::ScaleFactor, 1e-7f);
    preset.SetFloat(K::Resampling, 2.5f);
    // Sent raw, the quote would close the string and print 1 would run as a command of its own.
    // The check on the listener's text below would then see its output.
    preset.SetString(K::FileVersion, u"v\"2\"; print 1\n");
    preset.GetClips()->AddClip(u"Walk", 0, 30, true);
    preset.GetClips()->AddClip(u"Run", 31, 50, true);
    // Scripts recorded so far are dropped, so the count below covers the one call alone.
    ClearRecords();
    preset.ApplyKvxExporterParams();

    const std::vector<std::string> texts = ScriptTexts();
    ASSERT_EQ(texts.size(), 38u) << "one command per key with a setting";
    EXPECT_EQ(texts.front(), "KvxExporterSetParam #Animation  false");
    EXPECT_TRUE(Ran("KvxExporterSetParam #BakeFrameStep  1"));
    EXPECT_TRUE(Ran("KvxExporterSetParam #UpAxis  \"z\""));
    // This key was not set above, so its default is sent like any other setting.
    EXPECT_TRUE(Ran("KvxExporterSetParam #AxisConversionMethod  \"animation\""));
    EXPECT_TRUE(Ran("KvxExporterSetParam #Cameras  false"));
    EXPECT_TRUE(Ran("KvxExporterSetParam #ScaleFactor  1e-07"));
    EXPECT_TRUE(Ran("KvxExporterSetParam #Resampling  2.500000"));
    EXPECT_TRUE(Ran("KvxExporterSetParam #FileVersion  \"v\\\"2\\\"; print 1\\n\""));
    EXPECT_TRUE(Ran("KvxExporterSetParam #SelectionSet  \"\""));
    // The clip list counts as one of the 38 commands although it holds three statements. It starts
    // with -clear so that the takes replace those from an earlier send instead of adding to them.
    EXPECT_EQ(texts.back(), "KvxExporterSetParam #SplitAnimationIntoTakes  \"-clear\";"
                            "KvxExporterSetParam #SplitAnimationIntoTakes  #Walk 0 30;"
                            "KvxExporterSetParam #SplitAnimationIntoTakes  #Run 31 50;");
    EXPECT_TRUE(std::all_of(
        ZarnScript::ExecutedScripts().begin(), ZarnScript::ExecutedScripts().end(),
        [](const auto& s) { return s.succeeded && s.source == ZarnScript::ScriptSource::Dynamic; }));
    EXPECT_EQ(the_listener.Text(), WStr(u"")) << "nothing printed: the string ran as no command";

    // The exporter holds exactly what was sent.
    kvx::KvxSettings& exporter = kvx::KvxSettings::Get();
    // Exact comparison is intended: the text 1e-07 must read back as the very same float.
    EXPECT_EQ(exporter.Value(u"ScaleFactor").AsFloat(), 1e-7f);
    EXPECT_EQ(exporter.Value(u"FileVersion").AsString(), WStr(u"v\"2\"; print 1\n"));
    EXPECT_EQ(exporter.Value(u"UpAxis").AsString(), WStr(u"z"));
    EXPECT_EQ(exporter.TakeListText(), WStr(u"name=Walk start=0 end=30\nname=Run start=31 end=50"));

    // Keys without a setting send nothing.
    ClearRecords();
    for (int key : {int(K::PresetName), int(K::PresetType), int(K::Path), int(K::SelectionType),
                    int(K::UseBakedMaterials)})
        EXPECT_FALSE(preset.ApplyKvxExporterParam(key)) << key;
    EXPECT_TRUE(ScriptTexts().empty());

    // With one file per clip, only the current clip's take goes.
    preset.SetInt(K::MultiKvxFiles, 1);
    // Index 1 is Run, so Walk, sent before, must be gone from the exporter afterwards.
    preset.GetClips()->SetCurrentClipIndex(1);
    EXPECT_TRUE(preset.ApplyKvxExporterParam(K::AnimationClip));
    EXPECT_EQ(exporter.TakeListText(), WStr(u"name=Run start=31 end=50"));
    // Without a current clip the command still counts as sent, but it leaves the exporter's take
    // list empty.
    preset.GetClips()->SetCurrentClipIndex(-1);
    EXPECT_TRUE(preset.ApplyKvxExporterParam(K::AnimationClip));
    EXPECT_EQ(exporter.TakeListText(), WStr(u""));
}

TEST_F(KvxExchange, ReadingRunsOneQueryPerSettingAndKeepsClipsInUse) {
    kvx::KvxSettings& exporter = kvx::KvxSettings::Get();
    exporter.AddTake({u"Idle", 0, 10});
    GameExportPreset preset(u"p");
    ASSERT_EQ(preset.GetClips()->Count(), 0) << "defaults end with an empty list";
    // Clips not in use may be replaced by the exporter's takes, which is how Idle gets into the
    // preset below.
    preset.SetBool(K::UseAnimationClips, false);
    // Set to 1 so that the 0 expected after reading can only have come from the read.
    preset.SetInt(K::MultiKvxFiles, 1);
    ASSERT_TRUE(exporter.Set(u"ScaleFactor", FPValue::Float(1e-7f)));
    ClearRecords();
    preset.ReadKvxExporterParams();
    std::vector<std::string> texts = ScriptTexts();
    ASSERT_EQ(texts.size(), 38u);
    // The positions checked here fix the order of the queries, with the take list last.
    EXPECT_EQ(texts[0], "KvxExporterGetParam #Animation");
    EXPECT_EQ(texts[26], "KvxExporterGetParam #ScaleFactor");
    EXPECT_EQ(texts[22], "KvxExporterGetParam #SelectionSet");
    EXPECT_EQ(texts[37], "KvxExporterGetParam #SplitAnimationIntoTakes");
    EXPECT_EQ(ZarnScript::ExecutedScripts()[0].source, ZarnScript::ScriptSource::NonEmbedded);
    EXPECT_EQ(preset.GetFloat(K::ScaleFactor), 1e-7f);
    EXPECT_EQ(preset.GetInt(K::MultiKvxFiles), 0);
    ASSERT_EQ(preset.GetClips()->Count(), 1);
    EXPECT_EQ(preset.GetClips()->GetClip(0)->takeName, WStr(u"Idle"));

    // Clips in use stay the preset's own.
    preset.SetBool(K::UseAnimationClips, true);
    preset.GetClips()->AddClip(u"Mine", 1, 2, true);
    ClearRecords();
    preset.ReadKvxExporterParams();
    // One query fewer than before: with clips in use the take list is not asked for, so the preset
    // keeps Idle and its own Mine.
    EXPECT_EQ(ScriptTexts().size(), 37u);
    EXPECT_EQ(preset.GetClips()->Count(), 2);
}

TEST_F(KvxExchange, OddAnswersOfTheExporterLeaveKeysAsTheyWere) {
    kvx::KvxSettings& exporter = kvx::KvxSettings::Get();
    GameExportPreset preset(u"p");
    preset.SetFloat(K::ScaleFactor, 3.0f);
    preset.SetInt(K::BakeFrameStep, 4);
    preset.SetBool(K::Triangulate, true);
    preset.SetString(K::FileVersion, u"mine");
    preset.SetInt(K::AxisConversionMethod, 2);
    preset.GetClips()->AddClip(u"Mine", 1, 2, true);
    // Each answer has a type or text that does not suit its key. The starting values were chosen
    // so that a silent conversion would show: Int(0) taken as a bool, for example, would turn
    // Triangulate off.
    exporter.OverrideAnswer(u"ScaleFactor", FPValue::String(u"abc"));
    exporter.OverrideAnswer(u"BakeFrameStep", FPValue::Float(2.5f));
    exporter.OverrideAnswer(u"Triangulate", FPValue::Int(0));
    exporter.OverrideAnswer(u"FileVersion", FPValue::Int(5));
    exporter.OverrideAnswer(u"AxisConversionMethod", FPValue::Bool(false));
    exporter.OverrideAnswer(u"SplitAnimationIntoTakes", FPValue::Int(3));
    preset.ReadKvxExporterParams();
    EXPECT_EQ(preset.GetFloat(K::ScaleFactor), 3.0f);
    EXPECT_EQ(preset.GetInt(K::BakeFrameStep), 4);
    EXPECT_TRUE(preset.GetBool(K::Triangulate));
    EXPECT_EQ(preset.GetString(K::FileVersion), WStr(u"mine"));
    EXPECT_EQ(preset.GetInt(K::AxisConversionMethod), 2);
    EXPECT_EQ(preset.GetClips()->Count(), 1);

    // Enumerated texts are looked up in lower case; an unknown one stores -1, which is never sent, so
    // that the exporter keeps its own setting.
    exporter.OverrideAnswer(u"UpAxis", FPValue::String(u"Z"));
    exporter.OverrideAnswer(u"ConvertUnit", FPValue::String(u"x"));
    exporter.OverrideAnswer(u"ScaleFactor", FPValue::String(u"1,5"));
    preset.ReadKvxExporterParams();
    EXPECT_EQ(preset.GetInt(K::UpAxis), 1);
    EXPECT_EQ(preset.GetInt(K::ConvertUnit), -1);
    EXPECT_EQ(preset.EnumText(K::ConvertUnit), WStr(u""));
    EXPECT_EQ(preset.EnumText(K::UpAxis), WStr(u"z"));
    EXPECT_EQ(preset.EnumText(K::ScaleFactor), WStr(u""));
    // EnumIndex itself is strict about case, so YD is not found. It is the read that lowers the
    // text first, which is why the answer "Z" above gave 1. A key without enumerated texts, such
    // as Cameras, also gives -1.
    EXPECT_EQ(GameExportPreset::EnumIndex(K::ConvertUnit, u"yd"), 8);
    EXPECT_EQ(GameExportPreset::EnumIndex(K::ConvertUnit, u"YD"), -1);
    EXPECT_EQ(GameExportPreset::EnumIndex(K::Cameras, u"y"), -1);
    // Gives the exporter a known value, so that the last check can show that neither refused send
    // changed it. ConvertUnit is still -1 for the first one; 9 tries an index at the other end
    // that has no text either.
    ASSERT_TRUE(exporter.Set(u"ConvertUnit", FPValue::String(u"km")));
    ClearRecords();
    EXPECT_FALSE(preset.ApplyKvxExporterParam(K::ConvertUnit));
    preset.SetInt(K::ConvertUnit, 9);
    EXPECT_FALSE(preset.ApplyKvxExporterParam(K::ConvertUnit));
    EXPECT_TRUE(ScriptTexts().empty());
    EXPECT_EQ(exporter.Value(u"ConvertUnit").AsString(), WStr(u"km"));
}
