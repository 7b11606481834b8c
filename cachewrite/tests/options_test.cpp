// The options record, its ini file and the fix-ups on load.

#include "cachewrite/export_options.h"
#include "cachewrite/tests/test_scene.h"

#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cachewrite {
namespace {

// Checks how the global options record, its ini file and the single-key readers and writers agree.
// Each test points IniPath at its own scratch folder, acts through LoadOptions, SaveOptions or
// ResetOptions, then looks at the record, the file or the host log. The record outlives a test, so
// a test that depends on its defaults assigns a fresh one first.
class Options : public cachewrite_test::HostFixture {};

TEST_F(Options, AFreshInstallationUsesTheDefaultsAndSaveWritesEveryKey) {
    ZarnAlembicOptions& o = GetExportOptions();
    // Assigning a new record also clears IniPath, so the path has to be set after this and before
    // the load. No ini file exists yet, because the fixture has just emptied the folder.
    o = ZarnAlembicOptions{};
    o.IniPath = IniPath();
    LoadOptions();
    EXPECT_EQ(o.ArchiveType, 1);
    EXPECT_EQ(o.AnimTimeRange, 1);
    EXPECT_EQ(o.AnimEndFrame, 100) << "range 1 takes the host's animation range";
    SaveOptions();
    // A separate reader opens the saved file, so the checks below see what reached the disk and
    // not the record in memory.
    ZarnSDK::Util::IniFile ini;
    ASSERT_TRUE(ini.Load(ZarnSDK::Util::ToFsPath(o.IniPath.str())));
    EXPECT_EQ(ini.KeyNames(u"General").size(), 24u);
    EXPECT_EQ(*ini.Value(u"General", u"ExportSplinesAsNURBS"), u"1");
    EXPECT_EQ(*ini.Value(u"General", u"CleanupMeshes"), u"0");
}

TEST_F(Options, LoadingReadsTheFileAndMendsWhatItHolds) {
    // Each row gives the lines under [General] and the record expected after the load. Keys a row
    // leaves out are expected at their defaults.
    struct Case {
        const char* text;
        int range, start, end, samples, archive;
        bool hidden;
    };
    // Mending can cascade: with AnimTimeRange=7 the range falls back to 1, and range 1 then takes
    // the host's frames, so that row expects 0 to 100. Spaces round a number are accepted, as " -5
    // " gives -5.
    const Case cases[] = {
        // A start after the end moves to the end.
        {"AnimTimeRange=2\nAnimStartFrame=50\nAnimEndFrame=10\n", 2, 10, 10, 1, 1, false},
        // Samples per frame clamp into 1..ticks per frame, for every range.
        {"AnimTimeRange=2\nAnimSamplesPerFrame=0\n", 2, 0, 0, 1, 1, false},
        {"AnimTimeRange=0\nAnimSamplesPerFrame=-7\n", 0, 0, 0, 1, 1, false},
        {"AnimTimeRange=0\nAnimSamplesPerFrame=9999\n", 0, 0, 0, 160, 1, false},
        // Range 1: the host's range whatever the file says.
        {"AnimTimeRange=1\nAnimStartFrame=7\nAnimEndFrame=8\n", 1, 0, 100, 1, 1, false},
        // Bools are true only for 1.
        {"AnimTimeRange=2\nExportHidden=2\n", 2, 0, 0, 1, 1, false},
        {"AnimTimeRange=2\nExportHidden=1\n", 2, 0, 0, 1, 1, true},
        // Out of range, not a number, or past 32 bits: the default, logged.
        {"AnimTimeRange=7\nArchiveType=5\n", 1, 0, 100, 1, 1, false},
        {"AnimTimeRange=2\nArchiveType=-1\nAnimEndFrame=abc\n", 2, 0, 0, 1, 1, false},
        {"AnimTimeRange=2\nAnimEndFrame=99999999999\nArchiveType=0x1\n", 2, 0, 0, 1, 1, false},
        {"AnimTimeRange=2\nAnimStartFrame=-20\nAnimEndFrame= -5 \nArchiveType=0\n", 2, -20, -5, 1, 0, false},
    };
    for (const Case& c : cases) {
        // The file is replaced for each row, so no key survives from the row before.
        WriteIni(std::string("[General]\n") + c.text);
        ZarnAlembicOptions& o = GetExportOptions();
        o = ZarnAlembicOptions{};
        o.IniPath = IniPath();
        LoadOptions();
        EXPECT_EQ(o.AnimTimeRange, c.range) << c.text;
        EXPECT_EQ(o.AnimStartFrame, c.start) << c.text;
        EXPECT_EQ(o.AnimEndFrame, c.end) << c.text;
        EXPECT_EQ(o.AnimSamplesPerFrame, c.samples) << c.text;
        EXPECT_EQ(o.ArchiveType, c.archive) << c.text;
        EXPECT_EQ(o.ExportHidden, c.hidden) << c.text;
    }
    // The log is cleared only in SetUp, so after the loop it still holds the messages of every
    // row.
    EXPECT_NE(LogText().find("ArchiveType = \"5\""), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("AnimEndFrame = \"abc\" is not a whole number"), std::string::npos);
}

TEST_F(Options, ResetWritesTheDefaultsAndTheReadersSeeTheFileOnly) {
    ZarnAlembicOptions& o = GetExportOptions();
    o.IniPath = IniPath();
    WriteIni("[General]\nExportVelocity=0\nArchiveType=0\n");
    // Differs from the default on purpose, so that a reset which touched the record would show
    // below.
    o.ExportVelocity = false;
    ResetOptions();
    EXPECT_EQ(ReadOptionKey(*FindOptionKey(u"ExportVelocity")), 1);
    EXPECT_EQ(ReadOptionKey(*FindOptionKey(u"ArchiveType")), 1);
    EXPECT_FALSE(o.ExportVelocity) << "the record changes at the next load";
    WriteOptionKey(*FindOptionKey(u"ExportHidden"), 5);
    EXPECT_EQ(ReadOptionKey(*FindOptionKey(u"ExportHidden")), 1) << "bools are written as 0 or 1";
}

} // namespace
} // namespace cachewrite
