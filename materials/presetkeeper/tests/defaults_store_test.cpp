/*
 * Runs the store against a made-up material class with two parameter blocks and a real file in a
 * temporary directory. The tests override defaults and then look at three places: the parameter
 * definitions, the remembered factory texts and the file. The store and the definitions are shared
 * by all tests, so the fixture puts them back before each one.
 */
#include "materials/presetkeeper/defaults_store.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>

namespace presetkeeper {
namespace {

namespace fs = std::filesystem;

// The super class and the two id parts make up the section name C00:4ECD74A6:0 that the tests look
// for.
HostClassDesc g_desc(u"Sample", u"SampleMtl", u"Materials", MATERIAL_CLASS_ID, Class_ID(0x4ecd74a6, 0),
                     nullptr);
// Both blocks number their parameters from 0.
ParamBlockDesc2 g_main(0, u"main", 0, &g_desc, 0, 0,
                       {ParamDef(0, u"angle", TYPE_ANGLE).Default(0.0f).Dim(stdAngleDim),
                        ParamDef(1, u"slot", TYPE_INDEX).Default(0),
                        ParamDef(2, u"label", TYPE_STRING).Default(u"x"),
                        ParamDef(3, u"tint", TYPE_RGBA).Default(Color(0.5f, 0.5f, 0.5f)),
                        ParamDef(4, u"map", TYPE_TEXMAP)});
// Its ids 0 and 1 also occur in the main block, so a key without the block would mix up amount and
// angle.
ParamBlockDesc2 g_extra(1, u"extra", 0, &g_desc, 0, 1,
                        {ParamDef(0, u"amount", TYPE_FLOAT).Default(2.0f),
                         ParamDef(1, u"delay", TYPE_TIMEVALUE).Default(0).Dim(stdTimeDim)});

// The least a parameter block needs as an owner in these tests.
class Owner : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("presetkeeper_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_USER_SETTINGS_DIR,
                                                   WStr::FromUTF8(dir.string()).data());
        // Quiet mode, so that a failed write does not stop the run with a question.
        GetCOREInterface()->SetQuietMode(TRUE);
        // The store is a singleton and would otherwise still hold the factory texts of the
        // previous test.
        store.Reset();
        // The definitions are globals, so overrides left in them are undone by copying the
        // original default back. Parameters without one, such as the map, are skipped.
        for (ParamBlockDesc2* b : {&g_main, &g_extra})
            for (ParamDef& d : b->paramdefs)
                if (d.def)
                    d.SetDefaults(*d.def);
    }
    void TearDown() override {
        GetCOREInterface()->SetQuietMode(FALSE);
        fs::remove_all(dir);
    }
    // A missing file reads as an empty string, which lets a test show that nothing was written.
    std::string File() {
        std::ifstream in(dir / "DefaultParameters.ini");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static float Float(const ParamDef& d) { return std::get<float>(*d.cur_def); }

    fs::path dir;
    DefaultsStore& store = DefaultsStore::Get();
};

// Follows one override through its whole life: set, written, set again, restored. User units go to
// the file and internal ones to the definition.
TEST_F(StoreTest, PersistentOverridesWriteUserUnitsAndStoreInternalOnes) {
    EXPECT_EQ(DefaultsStore::ClassSectionName(&g_desc), WStr(u"C00:4ECD74A6:0"));
    // The name is matched without regard to case, and the file keeps the caller's spelling, as the
    // ANGLE entry below shows.
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"ANGLE", FPValue::Float(25.0f), true, true), success);
    // 25 degrees are stored as 25 * pi / 180, about 0.4363 radians.
    EXPECT_NEAR(Float(*g_main.GetParamDef(0)), 25.0 * std::numbers::pi / 180.0, 1e-6);
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"slot", FPValue::Int(3), true, true), success);
    // The one-based 3 is stored as 2, while the file keeps 3.
    EXPECT_EQ(std::get<int>(*g_main.GetParamDef(1)->cur_def), 2);
    const std::string file = File();
    EXPECT_NE(file.find("[C00:4ECD74A6:0]"), std::string::npos) << file;
    EXPECT_NE(file.find("ANGLE=f:25.000000"), std::string::npos) << file;
    EXPECT_NE(file.find("slot=ix:3"), std::string::npos) << file;

    // The factory text is of the first override; restoring gives it back and clears the file.
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"angle", FPValue::Float(40.0f), false, true), success);
    WStr factory;
    const FoundParam angle{g_main.GetParamDef(0), &g_main};
    // The second override, to 40, must not replace the remembered text, which still holds the 0
    // from before the first one.
    ASSERT_TRUE(store.LookupFactoryDefault(&g_desc, angle, &factory));
    EXPECT_EQ(factory, WStr(u"f:0.000000"));
    EXPECT_EQ(store.RestoreFactoryDefault(&g_desc, u"angle"), success);
    EXPECT_EQ(Float(*g_main.GetParamDef(0)), 0.0f);
    // Restoring also drops the remembered text, so a second restore finds nothing to undo.
    EXPECT_FALSE(store.LookupFactoryDefault(&g_desc, angle));
    EXPECT_EQ(store.RestoreFactoryDefault(&g_desc, u"angle"), paramNotOverridden);
}

// Both parameters have id 0; restoring one must leave the other's override in place.
TEST_F(StoreTest, BlocksNumberingFromZeroKeepTheirFactoryTextsApart) {
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"angle", FPValue::Float(10.0f), false, true), success);
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"amount", FPValue::Float(7.0f), false, true), success);
    EXPECT_EQ(store.FactoryDefaultCount(), 2u);
    EXPECT_EQ(store.RestoreFactoryDefault(&g_desc, u"amount"), success);
    EXPECT_EQ(Float(*g_extra.GetParamDef(0)), 2.0f); // not the angle's text
    EXPECT_NEAR(Float(*g_main.GetParamDef(0)), 10.0 * std::numbers::pi / 180.0, 1e-6);
}

// Covers a line break in a string, NaN, a value of the wrong type and a kind without a text. A
// refusal must leave the definition, the factory table and the file untouched.
TEST_F(StoreTest, RefusedValuesChangeNothing) {
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"label", FPValue::String(u"a\nb=c"), true, true),
              invalidParameterValue);
    EXPECT_EQ(std::get<WStr>(*g_main.GetParamDef(2)->cur_def), WStr(u"x"));
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"amount", FPValue::Float(NAN), true, true),
              invalidParameterValue);
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"amount", FPValue::String(u"text"), true, true),
              invalidParameterValue);
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"map", FPValue::Int(1), true, true), invalidParameterValue);
    EXPECT_EQ(store.FactoryDefaultCount(), 0u);
    EXPECT_TRUE(File().empty());
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"nothing", FPValue::Int(1), true, true), parameterNotFound);
    // A null class is reported as such, while an empty name counts as an unknown parameter.
    EXPECT_EQ(store.SetDefaultByName(nullptr, u"angle", FPValue::Int(1), true, true), classNotFound);
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"", FPValue::Int(1), true, true), parameterNotFound);

    Owner owner;
    RefHolder<IParamBlock2> pb(CreateParameterBlock2(&g_extra, &owner));
    EXPECT_EQ(store.SetDefaultByBlock(pb.get(), 9, FPValue::Float(1.0f), true, true), parameterNotFound);
    EXPECT_EQ(store.SetDefaultByBlock(pb.get(), 1, FPValue::Int(2), true, true), success);
    // The 2 is given in frames and stored in ticks; the file again has the user's number.
    EXPECT_EQ(std::get<int>(*g_extra.GetParamDef(1)->cur_def), 2 * GetTicksPerFrame());
    EXPECT_NE(File().find("delay=i:2"), std::string::npos);
}

TEST_F(StoreTest, ClearingAndApplyingTheFile) {
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"amount", FPValue::Float(3.0f), false, true), success);
    EXPECT_EQ(store.ClearStoredDefault(&g_desc, u"amount"), parameterNotFound); // never written
    EXPECT_EQ(Float(*g_extra.GetParamDef(0)), 3.0f);
    // With no section for the class in the file, there is nothing to clear.
    EXPECT_EQ(store.ClearAllStoredDefaults(&g_desc), classNotFound);

    {
        // Holds two usable entries, tint and label, next to an unknown parameter, a number with a
        // decimal comma and a section that names no class. The bad entries must not keep the good
        // ones from being applied.
        std::ofstream out(dir / "DefaultParameters.ini");
        out << "[C00:4ECD74A6:0]\ntint=p3:1:0:0\nbogus=f:1\nlabel=s:\"new\"\namount=f:1,5\n[zz]\nx=i:1\n";
    }
    // Empties only the factory table; amount keeps the 3.0 set above, which is why that value is
    // expected after the refused entry.
    store.Reset();
    store.ApplyStoredDefaults(true, nullptr);
    EXPECT_EQ(std::get<Point3>(*g_main.GetParamDef(3)->cur_def), Point3(1, 0, 0));
    EXPECT_EQ(std::get<WStr>(*g_main.GetParamDef(2)->cur_def), WStr(u"new"));
    EXPECT_EQ(Float(*g_extra.GetParamDef(0)), 3.0f); // the decimal comma is refused
    // Only tint and label were applied, so only they have a factory text.
    EXPECT_EQ(store.FactoryDefaultCount(), 2u);

    EXPECT_EQ(store.ClearStoredDefault(&g_desc, u"tint"), success);
    EXPECT_EQ(store.ClearAllStoredDefaults(&g_desc), success);
    // Clearing the class removes its section header as well, not just the keys.
    EXPECT_EQ(File().find("C00:4ECD74A6:0"), std::string::npos);
}

// The write comes after the change to the definition, so iniFileWriteFailure does not mean that
// nothing happened: the override holds for this run.
TEST_F(StoreTest, AnUnwritableFileIsAFailureAndTheOverrideStays) {
    // A directory that cannot be created under /proc, so the write has to fail.
    IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_USER_SETTINGS_DIR, u"/proc/no/such");
    EXPECT_EQ(store.SetDefaultByName(&g_desc, u"amount", FPValue::Float(5.0f), true, true),
              iniFileWriteFailure);
    EXPECT_EQ(Float(*g_extra.GetParamDef(0)), 5.0f);
}

} // namespace
} // namespace presetkeeper
