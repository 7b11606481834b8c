// The published script interface and the module's entry points, class descriptor and exporter slots.

#include "cachewrite/export_options.h"
#include "cachewrite/exporter.h"
#include "cachewrite/script_interface.h"
#include "cachewrite/tests/test_scene.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/inode.h"

namespace cachewrite {
namespace {

// Drives the exporter from outside in three ways: scripts whose printed output is compared, direct
// Invoke calls by function id, and the class descriptor the host uses to create an exporter.
// Script properties work on the ini file and leave the options record alone, so the fixture gives
// each test its own path before a script runs. The object attribute functions depend on a node
// chosen earlier with OA_SetNode, so the order of those calls matters.
class ScriptInterface : public cachewrite_test::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        GetExportOptions().IniPath = IniPath();
        the_listener.Clear();
    }
    // What the script prints, as text.
    std::string Say(const std::string& script) {
        // Cleared first, so the returned text belongs to this script alone; if the script fails,
        // the same text is shown as the reason.
        the_listener.Clear();
        EXPECT_TRUE(ExecuteZarnScriptScript(WStr::FromUTF8(script).data())) << the_listener.Text().ToUTF8();
        return the_listener.Text().ToUTF8();
    }
    // Bypasses the script engine, so a test can pass ids and argument lists a script could not
    // form. A null p means no argument list at all, which differs from an empty one.
    FPStatus Call(FunctionID fid, FPValue& result, FPParams* p = nullptr) {
        return ExportInterface().Invoke(fid, 0, result, p);
    }
};

TEST_F(ScriptInterface, PropertiesReadAndWriteTheFileKeyByKey) {
    struct Case {
        const char* script;
        const char* key;
        const char* stored;
        const char* printed;
    };
    // Enumerations are stored as numbers and printed as names. #ZUp is a second name for the
    // stored 0, which prints as #Zarn.
    const Case cases[] = {
        {"AlembicExport.Hidden = true", "ExportHidden", "1", "true"},
        {"AlembicExport.SamplesPerFrame = 4", "AnimSamplesPerFrame", "4", "4"},
        {"AlembicExport.ArchiveType = #HDF5", "ArchiveType", "0", "#HDF5"},
        {"AlembicExport.CoordinateSystem = #ZUp", "CoordinateSystem", "0", "#Zarn"},
        {"AlembicExport.AnimTimeRange = #StartEnd", "AnimTimeRange", "2", "#StartEnd"},
        {"AlembicExport.ExtraChannels = #UVW", "ExportExtraChannels", "2", "#UVW"},
        {"AlembicExport.StartFrame = -12", "AnimStartFrame", "-12", "-12"},
    };
    for (const Case& c : cases) {
        Say(c.script);
        // A new IniFile for each case reads from disk, so the check sees what the setter really
        // wrote.
        ZarnSDK::Util::IniFile ini;
        ini.Load(ZarnSDK::Util::ToFsPath(IniPath().str()));
        EXPECT_EQ(WStr(*ini.Value(u"General", WStr::FromUTF8(c.key).str())).ToUTF8(), c.stored) << c.script;
        // The text up to the first space: "AlembicExport.Hidden = true" gives
        // "AlembicExport.Hidden".
        const std::string property = std::string(c.script).substr(0, std::string(c.script).find(' '));
        EXPECT_EQ(Say("print " + property), std::string(c.printed) + "\n") << c.script;
    }
    // A hand-edited 2 is not true; an enumeration value outside its range reads as the default.
    WriteIni("[General]\nExportHidden=2\nArchiveType=7\n");
    // The file was rewritten behind the interface's back, and the new value shows at once: the
    // getter goes to the file.
    EXPECT_EQ(Say("print AlembicExport.Hidden"), "false\n");
    EXPECT_EQ(Say("print AlembicExport.ArchiveType"), "#Ogawa\n");
    EXPECT_EQ(GetExportOptions().ExportHidden, false) << "the record is not touched";
    // setDefaults: every key its default.
    Say("AlembicExport.setDefaults()");
    EXPECT_EQ(Say("print AlembicExport.Velocity"), "true\n");
    EXPECT_EQ(Say("print AlembicExport.ArchiveType"), "#Ogawa\n");
    EXPECT_EQ(Say("print AlembicExport.SamplesPerFrame"), "1\n");
}

TEST_F(ScriptInterface, DispatchAnswersUnknownIdsAndShortCallsAsTheSdkDoes) {
    FPValue result;
    // An unknown id is answered with a status, not an exception.
    EXPECT_EQ(Call(71, result), FPS_NO_SUCH_FUNCTION);
    EXPECT_EQ(Call(-1, result), FPS_NO_SUCH_FUNCTION);
    // A setter or a function without its arguments: the SDK array's exception.
    for (FunctionID fid : {FunctionID(1), FunctionID(49), FunctionID(53), FunctionID(63)}) {
        FPParams none;
        try {
            // Id 1 gets a null list and the others an empty one; both must end in the same
            // exception.
            Call(fid, result, fid == 1 ? nullptr : &none);
            ADD_FAILURE() << fid;
        } catch (const ZarnSDK::Util::OutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "Argument index out of bounds, passed into a ZarnSDK::Array::operator[]");
        }
    }
    // From a script, the same failure is a script error, and the script stops there.
    EXPECT_FALSE(ExecuteZarnScriptScript(u"AlembicExport.CA_Name $nothing #xform",
                                         ZarnScript::ScriptSource::Dynamic, TRUE));
}

TEST_F(ScriptInterface, CustomAndObjectAttributeFunctionsAnswerOutOfRangeWithTheirDefaults) {
    // "speed" is keyed from 1 at frame 0 to 11 at frame 10, so a read between the keys shows
    // whether the time argument is used.
    LoadSceneText(R"({"meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
      "nodes": [{"name": "A", "mesh": "tri", "attributes": {"motionBlurMultiplier": 0.25},
        "customAttributes": [{"name": "x", "params": [
          {"name": "speed", "localName": "Speed", "type": "float", "value": {"keys": [[0, 1], [10, 11]]}},
          {"name": "mode", "type": "int", "value": 4},
          {"name": "where", "type": "point3", "value": [1, 2, 3]}]}]}]})");
    EXPECT_EQ(Say("print (AlembicExport.CA_Count $A #xform)"), "3\n");
    EXPECT_EQ(Say("print (AlembicExport.CA_Count $A #geom)"), "0\n");
    // Scripts count from 1, and the local name "Speed" is preferred to the internal "speed".
    EXPECT_EQ(Say("print (AlembicExport.CA_Name $A #xform 1)"), "Speed\n");
    EXPECT_EQ(Say("print (AlembicExport.CA_Type $A #xform 2)"), "#Int\n");
    EXPECT_EQ(Say("print (AlembicExport.CA_Animated $A #xform 1)"), "true\n");
    // Tick 800 is frame 5 at 160 ticks a frame, halfway between the keys: 1 + 10 / 2 = 6.
    EXPECT_EQ(Say("print (AlembicExport.CA_GetFloat 800 $A #xform 1)"), "6.0\n");
    // A float parameter read as an integer is converted: 1.0 at tick 0 gives 1.
    EXPECT_EQ(Say("print (AlembicExport.CA_GetInt 0 $A #xform 1)"), "1\n");
    EXPECT_EQ(Say("print (AlembicExport.CA_GetPoint3 0 $A #xform 3)"), "[1.0,2.0,3.0]\n");
    // A three-part value read as four parts gets 1 as its last.
    EXPECT_EQ(Say("print (AlembicExport.CA_GetPoint4 0 $A #xform 3)"), "[1.0,2.0,3.0,1.0]\n");
    // Index 4 is the count plus one in the script's counting: out of range.
    EXPECT_EQ(Say("print (AlembicExport.CA_Name $A #xform 4)"), "ERROR\n");
    EXPECT_EQ(Say("print (AlembicExport.CA_Type $A #xform 4)"), "#Error\n");
    EXPECT_EQ(Say("print (AlembicExport.CA_GetString 0 $A #xform 4)"), "ERROR\n");
    EXPECT_EQ(Say("print (AlembicExport.CA_GetPoint2 0 $A #xform 4)"), "[0.0,0.0]\n");
    FPValue result;
    // A direct call counts from 0, so index 3 here is the script's 4, one past the three
    // parameters.
    FPParams past{FPValue::Int(0, TYPE_TIMEVALUE), FPValue::Node(GetCOREInterface()->GetINodeByName(u"A")),
                  FPValue::Int(1, TYPE_ENUM), FPValue::Int(3, TYPE_INDEX)};
    // Out of range is still FPS_OK: the default value, here an identity matrix, is the answer.
    ASSERT_EQ(Call(59, result, &past), FPS_OK);
    EXPECT_TRUE(result.AsMatrix3().IsIdentity());

    EXPECT_EQ(Say("print (AlembicExport.OA_Count())"), "0\n") << "no node set yet";
    Say("AlembicExport.OA_SetNode $A");
    EXPECT_EQ(Say("print (AlembicExport.OA_Count())"), "27\n");
    // Valid indices run from 1 to 27. Past them the name is empty, where CA_Name prints ERROR.
    EXPECT_EQ(Say("print (AlembicExport.OA_Name 28)"), "\n");
    EXPECT_EQ(Say("print (AlembicExport.OA_Type 28)"), "#Error\n");
    EXPECT_EQ(Say("print (AlembicExport.OA_GetFloat 24)"), "0.25\n");
    EXPECT_EQ(Say("print (AlembicExport.OA_GetFloat 1)"), "0.0\n") << "Hide is a Bool";
    EXPECT_EQ(Say("print (AlembicExport.OA_GetULong 26)"), "0\n");
}

TEST_F(ScriptInterface, TheModuleAndTheExporterAnswerTheHost) {
    ZarnAlembicExportClassDesc& cd = ExportClassDesc();
    EXPECT_EQ(cd.SuperClassID(), SCENE_EXPORT_CLASS_ID);
    EXPECT_EQ(cd.ClassID(), Class_ID(0x17227587, 0x4f9d03fb));
    EXPECT_EQ(WStr(cd.InternalName()).ToUTF8(), "AlembicExport");
    EXPECT_EQ(WStr(cd.Category()).ToUTF8(), "Scene Export");
    ASSERT_EQ(cd.NumFPInterfaces(), 1);
    // The same object, not a copy, so the host and the tests above reach one interface.
    EXPECT_EQ(cd.GetFPInterface(0), &ExportInterface());
    try {
        // One past the single interface. The descriptor throws the Tab exception, a different type
        // and text from the Array one used for missing arguments.
        cd.GetFPInterface(1);
        ADD_FAILURE();
    } catch (const ZarnSDK::Util::TabOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Invalid index passed into a Zarn SDK Tab::operator[]");
    }
    // Create hands over a new exporter, which the test has to delete.
    std::unique_ptr<SceneExport> exporter(static_cast<SceneExport*>(cd.Create()));
    EXPECT_EQ(exporter->ExtCount(), 1);
    // The index is not checked: 5 gives the same extension although ExtCount is 1.
    EXPECT_EQ(WStr(exporter->Ext(5)).ToUTF8(), "abc");
    EXPECT_EQ(WStr(exporter->LongDesc()).ToUTF8(), "Alembic Cache File");
    EXPECT_EQ(exporter->Version(), 99u);
    // Support needs both extension index 0 and the selected flag; the next two lines drop one of
    // them each.
    EXPECT_EQ(exporter->SupportsOptions(0, SCENE_EXPORT_SELECTED), 1);
    EXPECT_EQ(exporter->SupportsOptions(0, 0), 0);
    EXPECT_EQ(exporter->SupportsOptions(1, SCENE_EXPORT_SELECTED), 0);
}

} // namespace
} // namespace cachewrite
