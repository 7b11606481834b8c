/*
 * Tests the exporter from outside, by running script text and exporting real files to a temporary
 * folder, then reading back the answers and the JSON. The settings, the prompt service, the
 * listener and the scene belong to the whole process, so the fixture puts them back around each
 * test. Where a script cannot reach, as with queued window changes and prompt answers, the tests
 * call the services directly.
 */
#include "platform/ZARNScrpt/script.h"
#include "platform/kvxexporter/kvx_exporter.h"
#include "platform/kvxexporter/kvx_settings.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/object.h"
#include "platform/zkernel/prompts.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class KvxExporter : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before every test, which is fine because only the first call registers anything.
        kvx::InstallKvxExporter();
        kvx::KvxSettings::Get().Reset();
        ZarnSDK::PromptService::Get().Reset();
        the_listener.Clear();
        // The process id keeps test processes that run at the same time out of each other's
        // folder; the removal below clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("kvxexporter_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Nodes left in the scene would turn up in the "nodes" list of a later test's export.
        GetCOREInterface()->ResetScene();
        fs::remove_all(folder);
    }

    // Runs the text; its value, typed, when it ran.
    static bool Run(const std::u16string& text, FPValue* result = nullptr) {
        return ExecuteZarnScriptScript(text.c_str(), ZarnScript::ScriptSource::Dynamic, TRUE, result,
                                       FALSE) == TRUE;
    }
    static FPValue Get(const std::u16string& name) {
        FPValue result;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function that returns
        // void. After a failed run the caller gets the FPValue as it was constructed.
        EXPECT_TRUE(Run(u"KvxExporterGetParam #" + name, &result)) << WStr(name).ToUTF8();
        return result;
    }

    fs::path folder;
};

} // namespace

TEST_F(KvxExporter, SettingsHaveTheirDocumentedTypesAndDefaults) {
    // "ascii" is in lower case on purpose, to show that names match without regard to case. The
    // takes answer as a string, empty while there are none.
    const struct {
        const char16_t* name;
        ParamType2 type;
        const char* value;
    } cases[] = {
        {u"Animation", TYPE_bool, "true"},
        {u"ascii", TYPE_bool, "false"},
        {u"BakeFrameEnd", TYPE_INT, "100"},
        {u"BakeFrameStep", TYPE_INT, "1"},
        {u"ScaleFactor", TYPE_FLOAT, "1.000000"},
        {u"ColladaFrameRate", TYPE_FLOAT, "30.000000"},
        {u"UpAxis", TYPE_STRING, "z"},
        {u"ConvertUnit", TYPE_STRING, "cm"},
        {u"AxisConversionMethod", TYPE_STRING, "animation"},
        {u"SelectionSet", TYPE_STRING, ""},
        {u"SplitAnimationIntoTakes", TYPE_STRING, ""},
    };
    for (const auto& c : cases) {
        const FPValue value = Get(c.name);
        EXPECT_EQ(BaseType(value.type), c.type) << WStr(c.name).ToUTF8();
        // Values are compared as text so that one table serves all types; std::to_string prints
        // six decimals, hence "1.000000" for 1.0.
        const std::string text = value.type == TYPE_bool    ? (value.AsBool() ? "true" : "false")
                                 : value.type == TYPE_INT   ? std::to_string(value.AsInt())
                                 : value.type == TYPE_FLOAT ? std::to_string(value.AsFloat())
                                                            : value.AsString().ToUTF8();
        EXPECT_EQ(text, c.value) << WStr(c.name).ToUTF8();
    }
    // The table has 38 rows, and Values leaves out the takes.
    EXPECT_EQ(kvx::KvxSettings::Get().Values().size(), 37u);
}

TEST_F(KvxExporter, SetCommandsTakeOnlyTheirTypesAndTakesTheirTwoForms) {
    EXPECT_TRUE(Run(u"KvxExporterSetParam #ScaleFactor  2.5"));
    // An integer for a float setting: it is accepted and comes back below as 24.0.
    EXPECT_TRUE(Run(u"KvxExporterSetParam #Resampling 24"));
    EXPECT_TRUE(Run(u"KvxExporterSetParam #UpAxis \"Y\""));
    EXPECT_TRUE(Run(u"KvxExporterSetParam #cameras false"));
    EXPECT_EQ(Get(u"ScaleFactor").AsFloat(), 2.5f);
    EXPECT_EQ(Get(u"Resampling").AsFloat(), 24.0f);
    EXPECT_EQ(Get(u"UpAxis").AsString().str(), u"Y");
    EXPECT_FALSE(Get(u"Cameras").AsBool());

    // Each call breaks a rule of its own: a value of the wrong type, an unknown setting, a setting
    // given as a string, a missing value, or a take with a string for its name, without its end or
    // with a fractional start.
    const char16_t* refused[] = {
        u"KvxExporterSetParam #ScaleFactor \"abc\"",
        u"KvxExporterSetParam #Cameras 1",
        u"KvxExporterSetParam #BakeFrameStep 2.5",
        u"KvxExporterSetParam #UpAxis #z",
        u"KvxExporterSetParam #NoSuchSetting 1",
        u"KvxExporterSetParam \"ScaleFactor\" 1.0",
        u"KvxExporterSetParam #ScaleFactor",
        u"KvxExporterGetParam #NoSuchSetting",
        u"KvxExporterSetParam #SplitAnimationIntoTakes \"Walk\" 0 1",
        u"KvxExporterSetParam #SplitAnimationIntoTakes #Walk 0",
        u"KvxExporterSetParam #SplitAnimationIntoTakes #Walk 0.5 2",
    };
    for (const char16_t* text : refused)
        EXPECT_FALSE(Run(text)) << WStr(text).ToUTF8();
    // The refused calls must leave things as they were: 2.5 and false from the calls above, and 1,
    // the default.
    EXPECT_EQ(Get(u"ScaleFactor").AsFloat(), 2.5f);
    EXPECT_FALSE(Get(u"Cameras").AsBool());
    EXPECT_EQ(Get(u"BakeFrameStep").AsInt(), 1);

    // The quoted name carries a character that a plain #name could not be relied on to hold, and
    // the negative start shows that frames may lie before zero.
    EXPECT_TRUE(Run(u"KvxExporterSetParam #SplitAnimationIntoTakes #Walk 0 30;"
                    u"KvxExporterSetParam #SplitAnimationIntoTakes #'Run$2' -5 50"));
    // The exact text also proves that the refused take calls above added nothing.
    EXPECT_EQ(Get(u"SplitAnimationIntoTakes").AsString().str(),
              u"name=Walk start=0 end=30\nname=Run$2 start=-5 end=50");
    EXPECT_TRUE(Run(u"KvxExporterSetParam #SplitAnimationIntoTakes \"-clear\""));
    EXPECT_EQ(Get(u"SplitAnimationIntoTakes").AsString().str(), u"");
}

TEST_F(KvxExporter, TheExportFileHoldsSettingsTakesSelectionAndNodes) {
    Interface* core = GetCOREInterface();
    INode* hero = core->CreateObjectNode(nullptr);
    hero->SetName(u"Hero");
    core->CreateObjectNode(nullptr)->SetName(u"Prop");
    // Only Hero is selected, so the two exports below must differ in their nodes.
    core->SelectNode(hero);
    ASSERT_TRUE(Run(
        u"KvxExporterSetParam #ScaleFactor 0.5; KvxExporterSetParam #SplitAnimationIntoTakes #Walk 0 30"));
    // The quotes in the file name test that StringLiteral escapes the path for the script and that
    // the exporter writes to such a name.
    const fs::path file = folder / "out \"x\".kvx";
    FPValue result;
    ASSERT_TRUE(Run(u"exportFile " + ZarnScript::StringLiteral(WStr::FromUTF8(file.string())).str() +
                        u" #noPrompt selectedOnly:true using:KVXEXP",
                    &result));
    EXPECT_TRUE(result.AsBool());
    std::ifstream in(file);
    // With exceptions off, text that is not JSON gives a discarded value instead of throwing from
    // the parser.
    const nlohmann::json written = nlohmann::json::parse(in, nullptr, false);
    // 0.5 is exact in a float, so it equals the double read back; a value such as 0.1 would not.
    EXPECT_EQ(written["settings"]["ScaleFactor"], 0.5);
    EXPECT_EQ(written["settings"]["UpAxis"], "z");
    EXPECT_EQ(written["settings"].size(), 37u);
    EXPECT_EQ(written["takes"], nlohmann::json::parse(R"([{"name": "Walk", "start": 0, "end": 30}])"));
    EXPECT_EQ(written["selectedOnly"], true);
    EXPECT_EQ(written["nodes"], nlohmann::json::array({"Hero"}));

    // The extension alone picks the exporter too; a folder that is missing fails and leaves nothing.
    EXPECT_EQ(core->ExportToFile(WStr::FromUTF8((folder / "all.kvx").string()).data(), TRUE), 1);
    std::ifstream all(folder / "all.kvx");
    EXPECT_EQ(nlohmann::json::parse(all, nullptr, false)["nodes"], nlohmann::json::array({"Hero", "Prop"}));
    EXPECT_EQ(core->ExportToFile(WStr::FromUTF8((folder / "none" / "x.kvx").string()).data(), TRUE), 0);
    // The two entries are the two exported files: the failed export has neither created the folder
    // "none" nor left a partial file here.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(KvxExporter, TheSettingsWindowIsAnsweredFromThePromptQueue) {
    kvx::KvxSettings& settings = kvx::KvxSettings::Get();
    ZarnSDK::PromptService& prompts = ZarnSDK::PromptService::Get();
    FPValue result;
    // No answer is queued for the prompt either, and the window then counts as cancelled.
    ASSERT_TRUE(Run(u"OpenKvxSetting ()", &result));
    EXPECT_FALSE(result.AsBool()) << "nothing queued: cancelled";

    // One change fits and one does not, a string for a bool; the window still answers true and
    // makes the first.
    settings.QueueWindowChanges(
        {{u"ScaleFactor", FPValue::Float(4.0f)}, {u"Cameras", FPValue::String(u"no")}});
    prompts.QueueAnswer(IDOK);
    ASSERT_TRUE(Run(u"OpenKvxSetting ()", &result));
    EXPECT_TRUE(result.AsBool());
    EXPECT_EQ(Get(u"ScaleFactor").AsFloat(), 4.0f);
    EXPECT_TRUE(Get(u"Cameras").AsBool()) << "a change of the wrong type is not made";

    // Cancel must drop this change: the scale stays at 4 from the opening before, not 8.
    settings.QueueWindowChanges({{u"ScaleFactor", FPValue::Float(8.0f)}});
    prompts.QueueAnswer(IDCANCEL);
    ASSERT_TRUE(Run(u"OpenKvxSetting ()", &result));
    EXPECT_FALSE(result.AsBool());
    EXPECT_EQ(Get(u"ScaleFactor").AsFloat(), 4.0f);
    // One prompt for each of the three openings, the cancelled ones included.
    EXPECT_EQ(prompts.History().size(), 3u);
}
