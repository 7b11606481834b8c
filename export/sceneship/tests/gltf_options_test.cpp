/*
 * Tests the glTF export options along each way they travel: the host's ini file, JSON as text or
 * file, and the interface that scripts use. The fixture points the ConfigManager singleton at an
 * ini file in the test's own folder, so a case sets up stored state by writing that file. JSON
 * carries the bake flag alone, while the last export folder is kept only in the ini. The script
 * test works on the shared options instance, the others on local objects.
 */
#include "export/sceneship/exporters.h"
#include "export/sceneship/gltf_export_options.h"
#include "export/sceneship/tests/export_host.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zsettings/configmanager.h"

using namespace sceneship;
using namespace sceneship_test;

namespace {

class GltfOptions : public ExportHostTest {
protected:
    // The base class goes first because root is needed for the ini path. The configuration manager
    // is shared by the whole process, so it is pointed at the new file before each test.
    void SetUp() override {
        ExportHostTest::SetUp();
        ini = root / "settings.ini";
        ConfigManager::GetInstance().setIniFile(WStr::FromUTF8(ini.string()));
    }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before the options are loaded.
    void WriteIni(const std::string& text) const { std::ofstream(ini) << text; }

    fs::path ini;
};

TEST_F(GltfOptions, AreReadFromTheHostConfiguration) {
    const struct {
        const char* ini;
        // False only when the section is missing; an empty section counts as loaded.
        bool loads;
        // With the section present, a missing flag becomes true although the case starts from
        // false, and any number but 0, such as 7, is true as well. A missing folder, in contrast,
        // leaves the earlier value.
        bool flag;
        const char* folder;
    } cases[] = {
        {"", false, false, "/kept"}, // no section: nothing changes
        {"[glTF Export Options]\n", true, true, "/kept"},
        {"[glTF Export Options]\nShellMaterialUseBakedMtl=7\nLastExportDir=/out/models\n", true, true,
         "/out/models"},
        {"[glTF Export Options]\nShellMaterialUseBakedMtl=0\n", true, false, "/kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteIni(c.ini);
        QVX_GLTF_ExportOptions options;
        // Starting values that differ from what loading would set, so that a change can be told
        // from no change.
        options.SetShellMaterialUseBakedMtl(false);
        options.SetLastExportDir(u"/kept");
        EXPECT_EQ(options.LoadFromzarnINI(), c.loads);
        EXPECT_EQ(options.GetShellMaterialUseBakedMtl(), c.flag);
        EXPECT_EQ(options.GetLastExportDir(), WStr::FromUTF8(c.folder));
    }
    EXPECT_EQ(ReadText(ini), "[glTF Export Options]\nShellMaterialUseBakedMtl=0\n"); // reading wrote nothing
}

// The flag passes through a bool on its way: 7 is loaded as true and saved as 1.
TEST_F(GltfOptions, AreSavedWithTheFlagAsZeroOrOne) {
    WriteIni("[glTF Export Options]\nShellMaterialUseBakedMtl=7\n");
    QVX_GLTF_ExportOptions options;
    ASSERT_TRUE(options.LoadFromzarnINI());
    options.SetLastExportDir(u"/out");
    options.SaveTozarnINI();
    int flag = 0;
    WStr folder;
    ConfigManager& config = ConfigManager::GetInstance();
    // Selects the section that the getInt and getString calls below read from, so it has to come
    // before them.
    config.setSection(u"glTF Export Options");
    EXPECT_TRUE(config.getInt(u"ShellMaterialUseBakedMtl", flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(config.getString(u"LastExportDir", folder));
    EXPECT_EQ(folder, WStr(u"/out"));
}

// A flag of any type but boolean is refused, even 1, which the ini accepts. A text that parses but
// lacks the member is accepted and leaves the flag alone, as does every refusal.
TEST_F(GltfOptions, TakeOnlyABooleanFlagFromJson) {
    const struct {
        const char* json;
        bool accepted;
        bool flag; // starting from true
    } cases[] = {
        {"{}", true, true},
        {"[1]", true, true}, // not an object: no member
        {R"({"ShellMaterialUseBakedMtl": false})", true, false},
        {R"({"ShellMaterialUseBakedMtl": true, "LastExportDir": "/x"})", true, true},
        {R"({"ShellMaterialUseBakedMtl": 1})", false, true},
        {R"({"ShellMaterialUseBakedMtl": "false"})", false, true},
        {R"({"ShellMaterialUseBakedMtl": null})", false, true},
        {"not json", false, true},
        {R"({"ShellMaterialUseBakedMtl": fal)", false, true},
        {"", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new object holds true, which the expected flags of the refused cases build on.
        QVX_GLTF_ExportOptions options;
        EXPECT_EQ(options.FromJsonText(WStr::FromUTF8(c.json)), c.accepted);
        EXPECT_EQ(options.GetShellMaterialUseBakedMtl(), c.flag);
    }
}

TEST_F(GltfOptions, WriteTheFlagAloneAsIndentedJson) {
    QVX_GLTF_ExportOptions options;
    options.SetShellMaterialUseBakedMtl(false);
    // Set only to show that the folder stays out of the JSON.
    options.SetLastExportDir(u"/never/written");
    // Compared to the character: four spaces of indentation and a newline at the end.
    EXPECT_EQ(options.ToJsonText(), WStr(u"{\n    \"ShellMaterialUseBakedMtl\": false\n}\n"));

    const fs::path file = root / "options.json";
    EXPECT_TRUE(options.ToJsonFile(WStr::FromUTF8(file.string())));
    EXPECT_EQ(ReadText(file), "{\n    \"ShellMaterialUseBakedMtl\": false\n}\n");
    // Starts out true, so the false found below must come from the file.
    QVX_GLTF_ExportOptions read;
    EXPECT_TRUE(read.FromJsonFile(WStr::FromUTF8(file.string())));
    EXPECT_FALSE(read.GetShellMaterialUseBakedMtl());

    // Missing parent folders are not created; the write just fails.
    EXPECT_FALSE(options.ToJsonFile(WStr::FromUTF8((root / "no" / "such" / "folder.json").string())));
    EXPECT_FALSE(read.FromJsonFile(WStr::FromUTF8((root / "missing.json").string())));
    std::ofstream(root / "broken.json") << "{\"ShellMaterialUseBakedMtl\": ";
    EXPECT_FALSE(read.FromJsonFile(WStr::FromUTF8((root / "broken.json").string())));
}

TEST_F(GltfOptions, ArePublishedToScripts) {
    FPInterface* published = FindPublishedInterface(u"GLTFExportOptions");
    ASSERT_NE(published, nullptr);
    // Compares addresses: scripts and C++ code reach the same interface object.
    EXPECT_EQ(published, &GltfExportOptionsInterface());
    EXPECT_EQ(published->GetID(), Interface_ID(0x2adf5919, 0x2a0740d8));
    EXPECT_EQ(published->GetDesc()->cd, &GltfExportClassDesc());
    ASSERT_EQ(GltfExportClassDesc().NumFPInterfaces(), 1);
    EXPECT_EQ(GltfExportClassDesc().GetFPInterface(0), published);
    // Past the end this list throws, where LibClassDesc returns null.
    EXPECT_THROW(GltfExportClassDesc().GetFPInterface(1), ZarnSDK::Util::TabOutOfRangeException);
    EXPECT_EQ(IgesExportClassDesc().NumFPInterfaces(), 0);
    EXPECT_THROW(IgesExportClassDesc().GetFPInterface(0), ZarnSDK::Util::TabOutOfRangeException);

    // The instance behind the script interface; each script below is checked by its effect on this
    // object.
    QVX_GLTF_ExportOptions& options = QVX_GLTF_ExportOptions::GetInstance();
    ASSERT_TRUE(ExecuteZarnScriptScript(u"GLTFExportOptions.ShellMaterialUseBakedMtl = false"));
    EXPECT_FALSE(options.GetShellMaterialUseBakedMtl());
    FPValue result;
    // Escaped twice: the C++ literal leaves \" for the script, and the script's own string turns
    // that into a plain quote.
    ASSERT_TRUE(
        ExecuteZarnScriptScript(u"GLTFExportOptions.fromJsonStr \"{\\\"ShellMaterialUseBakedMtl\\\": true}\"",
                                ZarnScript::ScriptSource::Dynamic, FALSE, &result));
    EXPECT_TRUE(result.AsBool());
    EXPECT_TRUE(options.GetShellMaterialUseBakedMtl());
    ASSERT_TRUE(ExecuteZarnScriptScript(u"GLTFExportOptions.toJsonStr()", ZarnScript::ScriptSource::Dynamic,
                                        FALSE, &result));
    EXPECT_EQ(result.AsString(), options.ToJsonText());

    // An unknown id is reported by a status. The ids below exist but need an argument, and called
    // without one they throw when they read it.
    EXPECT_EQ(published->Invoke(8, result), FPS_NO_SUCH_FUNCTION);
    for (FunctionID withArgument : {1, 5, 6, 7}) {
        try {
            published->Invoke(withArgument, result);
            // Reached only when the call did not throw.
            ADD_FAILURE() << withArgument;
        } catch (const ZarnSDK::Util::OutOfRangeException& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Argument index out of bounds, passed into a ZarnSDK::Array::operator[]");
        }
    }
}

} // namespace
