// The export entry in the host's process: what it returns, reports and leaves on disk.

#include "cachewrite/export_options.h"
#include "cachewrite/exporter.h"
#include "cachewrite/tests/shape_export.h"
#include "cachewrite/tests/test_scene.h"

#include "platform/alembic/reader/archive_reader.h"
#include "platform/zkernel/units.h"
#include "platform/zusage/analytics.h"

namespace cachewrite {
namespace {

// Runs whole exports through DoExport on a small scene and checks four results: the return code (1
// written, 0 failed, 2 cancelled), the recorded analytics report, the files left in the directory
// and the log. Options and recorded reports are process-wide, so the fixture resets them before
// each test. A test then steers an export through the ini file, the unit setting or the arguments
// of Export, and reads a finished archive back from disk.
class Exporter : public cachewrite_test::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The fresh record must come before IniPath is set, since the assignment replaces the
        // whole record, path included.
        GetExportOptions() = ZarnAlembicOptions{};
        GetExportOptions().IniPath = IniPath();
        ZarnSDK::Analytics::SetDataCollectionActive(true);
        ZarnSDK::Analytics::ClearRecorded();
        LoadSceneText(R"({"animation": {"start": 0, "end": 2},
          "nodes": [{"name": "A", "children": [{"name": "A1"}, {"name": "A2", "selected": true}]},
                    {"name": "B"}, {"name": "C", "children": [{"name": "C1"}]}]})");
    }
    void TearDown() override {
        // The failure test leaves an invalid unit type behind; without this reset the next test
        // would inherit it.
        SetSystemUnitInfo(UNITS_INCHES, 1.0f);
        ZarnSDK::Analytics::SetDataCollectionActive(false);
        HostFixture::TearDown();
    }
    // With suppress FALSE the options dialog comes up and needs a queued answer.
    int Export(const std::filesystem::path& file, DWORD options = 0, BOOL suppress = TRUE) {
        ZarnAlembicExport exporter;
        return exporter.DoExport(WStr::FromUTF8(file.string()).data(), nullptr, GetCOREInterface(), suppress,
                                 options);
    }
    // A set, because directory order is unspecified; comparing it whole also exposes a leftover
    // temporary file.
    std::set<std::string> Files() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(Dir()))
            if (e.is_regular_file())
                out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(Exporter, AnExportReportsItsFiguresAndLeavesOnlyTheArchive) {
    const auto file = Dir() / "all.abc";
    EXPECT_EQ(Export(file), 1);
    EXPECT_EQ(Files(), (std::set<std::string>{"all.abc", "scene.json"}));
    const auto& reports = ZarnSDK::RecordedFileExports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].success);
    EXPECT_EQ(reports[0].flags, ~std::uint64_t(0));
    ASSERT_EQ(reports[0].properties.size(), 4u);
    EXPECT_EQ(reports[0].properties[0].first.ToUTF8(), "EXPORT_TIME");
    // The dot sits four places from the end, so the time has three decimals: in "0.125" it is at
    // 1, which is 5 - 4.
    EXPECT_EQ(reports[0].properties[0].second.ToUTF8().find('.'),
              reports[0].properties[0].second.length() - 4u);
    // A, B and C; the nested A1, A2 and C1 are not counted.
    EXPECT_EQ(reports[0].properties[1].second.ToUTF8(), "3") << "top-level nodes";
    EXPECT_EQ(reports[0].properties[2].second.ToUTF8(), "False");
    EXPECT_EQ(reports[0].properties[3].second.ToUTF8(), "False");
    const abcread::Archive a(file.string());
    cachewrite_test::ExpectWellSampled(a);
    EXPECT_EQ(a.top.children.size(), 3u);
    // The selected node and its ancestors only; a second export replaces the first.
    EXPECT_EQ(Export(file, SCENE_EXPORT_SELECTED), 1);
    const abcread::Archive selected(file.string());
    cachewrite_test::ExpectWellSampled(selected);
    ASSERT_EQ(selected.top.children.size(), 1u);
    EXPECT_TRUE(selected.object("/A/A2"));
    EXPECT_FALSE(selected.object("/A/A1"));
}

TEST_F(Exporter, ANameThatIsNotAsciiIsWrittenBesideItsTargetWithOgawaAndRefusedWithHdf5) {
    // The literal is split because a hex escape takes as many hex digits as follow: the "e" would
    // be read as part of \x9F.
    const auto file = Dir() / "Stra\xC3\x9F"
                              "e.abc";
    EXPECT_EQ(Export(file), 1);
    EXPECT_EQ(abcread::Archive(file.string()).storage, "Ogawa");
    // Type 0 is HDF5; the next Export picks it up from the file.
    WriteIni("[General]\nArchiveType=0\n");
    const auto h5 = Dir() / "Gr\xC3\xBC\xC3\x9F"
                            "e.abc";
    EXPECT_EQ(Export(h5), 0);
    EXPECT_FALSE(std::filesystem::exists(h5));
    EXPECT_NE(LogText().find("HDF5 archives take ASCII file names only"), std::string::npos) << LogText();
    EXPECT_FALSE(ZarnSDK::RecordedFileExports().back().success);
}

TEST_F(Exporter, FailuresReturnZeroWithOneMessageAndNothingWritten) {
    struct Case {
        const char* ini;
        int units;
        const char* says;
    };
    // At 160 ticks a frame, frame 2000000000 would be tick 320000000000, far past 32 bits.
    const Case cases[] = {
        // Frames whose ticks the host's time cannot hold.
        {"[General]\nAnimTimeRange=2\nAnimStartFrame=0\nAnimEndFrame=2000000000\n", UNITS_INCHES,
         "lie outside the scene's time"},
        // An error while the archive is written: the exception's text.
        {"[General]\n", 17, "Invalid unit type"},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        SetSystemUnitInfo(c.units, 1.0f);
        // Cleared per case, so the first case's message cannot satisfy the second.
        GetCOREInterface()->Log()->Clear();
        for (BOOL suppress : {TRUE, FALSE}) {
            ZarnSDK::PromptService::Get().Reset();
            // Without a queued OK the dialog counts as cancelled, and Export would return 2 before
            // reaching the failure.
            if (!suppress)
                ZarnSDK::PromptService::Get().QueueDialogAnswer(WStr(u"AlembicExportOptions: click OK"));
            const auto file = Dir() / "failed.abc";
            EXPECT_EQ(Export(file, 0, suppress), 0) << c.says;
            EXPECT_EQ(Files(), std::set<std::string>{"scene.json"}) << c.says;
            EXPECT_FALSE(ZarnSDK::RecordedFileExports().back().success);
            EXPECT_NE(LogText().find(c.says), std::string::npos) << LogText();
        }
    }
}

TEST_F(Exporter, ACancelledDialogWritesAndReportsNothing) {
    // No answer is queued, which cancels the dialog. Unlike a failure, this leaves no report at
    // all.
    EXPECT_EQ(Export(Dir() / "cancelled.abc", 0, FALSE), 2);
    EXPECT_EQ(Files(), std::set<std::string>{"scene.json"});
    EXPECT_TRUE(ZarnSDK::RecordedFileExports().empty());
}

} // namespace
} // namespace cachewrite
