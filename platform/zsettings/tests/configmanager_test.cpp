/*
 * Runs ConfigManager against real ini files in a temporary folder: reading with the ini rules,
 * writes seen through a second manager, and targets that must fail. The fixture gives each test a
 * folder of its own and removes it afterwards. The path in file_ names settings.ini inside that
 * folder, which exists only once Write or a put has made it.
 */
#include "platform/zsettings/configmanager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

class ConfigManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes that run side by side out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("zarn_cfg_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        file_ = WStr::FromUTF8((dir_ / "settings.ini").string());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // manager reads it.
    void Write(const std::string& text) const { std::ofstream(dir_ / "settings.ini") << text; }

    std::filesystem::path dir_;
    WStr file_;
};

} // namespace

TEST_F(ConfigManagerTest, ReadsWithTheHostsIniSemantics) {
    Write("[glTF Export Options]\n"
          "ShellMaterialUseBakedMtl = 7\n"
          "LastExportDir=\"/data/out dir\"\n"
          "Bad=abc\n"
          "Empty=\n"
          "Ratio=0.25\n"
          "NotFloat=1.5x\n"
          "Huge=1e999\n"
          "List=1, 2,3\n"
          "BadList=1,x\n");
    ConfigManager cfg(WStr(), WStr(), 0);
    ASSERT_TRUE(cfg.setIniFile(file_));
    EXPECT_TRUE(cfg.sectionExists(u"GLTF EXPORT OPTIONS"));
    EXPECT_FALSE(cfg.sectionExists(u"Other"));
    ASSERT_TRUE(cfg.setSection(u"gltf export options"));
    EXPECT_TRUE(cfg.keyExists(u"shellmaterialusebakedmtl"));

    int i = 1;
    EXPECT_TRUE(cfg.getInt(u"ShellMaterialUseBakedMtl", i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(cfg.getInt(u"Bad", i)); // the host's integer reader gives 0
    EXPECT_EQ(i, 0);
    // Set to a value none of these keys holds, so the check below shows that failed reads leave it
    // alone.
    i = 5;
    EXPECT_FALSE(cfg.getInt(u"Empty", i));
    EXPECT_FALSE(cfg.getInt(u"Missing", i));
    EXPECT_EQ(i, 5);

    WStr s;
    EXPECT_TRUE(cfg.get(u"LastExportDir", s));
    EXPECT_EQ(s, WStr(u"/data/out dir"));

    float f = -1;
    EXPECT_TRUE(cfg.getFloat(u"Ratio", f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    // Neither failure may touch f, which must still hold 0.25 from Ratio.
    EXPECT_FALSE(cfg.getFloat(u"NotFloat", f));
    EXPECT_FALSE(cfg.getFloat(u"Huge", f));
    EXPECT_FLOAT_EQ(f, 0.25f);

    int values[2] = {};
    int count = 0;
    // The list has three items; the third is parsed but neither stored nor counted.
    EXPECT_TRUE(cfg.getIntArray(u"List", &count, values, 2));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[1], 2);
    EXPECT_FALSE(cfg.getIntArray(u"BadList", &count, values, 2));
}

TEST_F(ConfigManagerTest, WritesReachEveryManagerOfTheFile) {
    ConfigManager a(file_, u"General", 0);
    ConfigManager b(file_, u"GENERAL", 0);
    // The file does not exist yet; the first put creates it.
    ASSERT_TRUE(a.putInt(u"Count", -3));
    ASSERT_TRUE(a.putString(u"Name", u"caf\u00e9"));
    ASSERT_TRUE(a.putFloat(u"Scale", 0.1f));
    const int array[] = {4, 5, 6, 7};
    ASSERT_TRUE(a.putIntArray(u"Slots", 4, array));
    int i = 0;
    EXPECT_TRUE(b.getInt(u"count", i));
    EXPECT_EQ(i, -3);
    WStr s;
    EXPECT_TRUE(b.getString(u"NAME", s));
    EXPECT_EQ(s, WStr(u"caf\u00e9"));
    float f = 0;
    EXPECT_TRUE(b.getFloat(u"Scale", f));
    // Exact equality holds because putFloat writes enough digits to get the same float back.
    EXPECT_EQ(f, 0.1f);
    int read[4] = {};
    int count = 0;
    EXPECT_TRUE(b.getIntArray(u"Slots", &count, read, 4));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(read[3], 7);

    ZarnSDK::Array<WStr> keys;
    ASSERT_TRUE(b.getSectionKeyNames(keys));
    EXPECT_EQ(keys.length(), 4u);
    EXPECT_TRUE(b.deleteKey(u"count"));
    EXPECT_FALSE(b.deleteKey(u"count"));
    EXPECT_FALSE(a.keyExists(u"Count"));
    ASSERT_TRUE(a.setSection(u"Other"));
    // Putting a key into a section the file lacks adds that section after General.
    ASSERT_TRUE(a.putInt(u"x", 1));
    ZarnSDK::Array<WStr> sections;
    ASSERT_TRUE(a.getAllSectionNames(sections));
    ASSERT_EQ(sections.length(), 2u);
    EXPECT_EQ(sections[1], WStr(u"Other"));
    // The section to delete is named in the call; the selected one, here Other, plays no part.
    EXPECT_TRUE(a.deleteSection(u"general"));
    EXPECT_FALSE(b.sectionExists(u"General"));
}

TEST_F(ConfigManagerTest, BadTargetsFailWithoutLosingAnything) {
    ConfigManager none;
    EXPECT_FALSE(none.putInt(u"k", 1)); // no file
    EXPECT_FALSE(none.setIniFile(WStr()));
    // The control character makes this path illegal, so setIniFile refuses it.
    EXPECT_FALSE(none.setIniFile(u"/tmp/a\u0001b.ini"));
    EXPECT_FALSE(none.setSection(WStr()));

    // The path is a folder, so the put must fail and leave the folder in place.
    ConfigManager folder(WStr::FromUTF8(dir_.string()), u"S", 0);
    EXPECT_FALSE(folder.putInt(u"k", 1));
    EXPECT_TRUE(std::filesystem::is_directory(dir_));
    // The parent folder "no" was never made, so the put has to fail.
    ConfigManager missing(WStr::FromUTF8((dir_ / "no" / "x.ini").string()), u"S", 0);
    EXPECT_FALSE(missing.putInt(u"k", 1));
    int i = 9;
    EXPECT_FALSE(missing.getInt(u"k", i));
    EXPECT_EQ(i, 9);
}
