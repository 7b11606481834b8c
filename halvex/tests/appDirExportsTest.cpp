/*
 * These tests call the exported C functions for application descriptions against a fake hub, whose
 * directory they fill through add. An id is the position in order of adding, starting at 0, and
 * the expected values throughout depend on that. Each test gets a fresh hub from the fixture, so
 * ids start again, and the capture objects collect trace or log lines from the point where they
 * are built.
 */
#include "halvex/tests/fakeHubLayers.h"
#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

using namespace halvex_test;

namespace {

class AppDirExports : public ::testing::Test {
protected:
    FakeHub hub;
};

TEST_F(AppDirExports, AllInfosFollowTheArrayRule) {
    hub.directory.add("A");
    hub.directory.add("B");
    hub.directory.add("C");
    // With no buffer the call only counts, which lets a caller size its array first.
    EXPECT_EQ(Halvex_AppDir_getAllInfos(nullptr, 0), 3);
    struct Case {
        uint64_t count;
        std::vector<HalvexAppInfoId> expected;
    };
    // The result is the full total, 3, whatever the count. A short array gets the first ids, and
    // the spare slots of a long one become -1.
    for (const Case& c : {Case{5, {0, 1, 2, -1, -1}}, Case{2, {0, 1}}, Case{0, {}}, Case{3, {0, 1, 2}}}) {
        // 99 is neither an id here nor the filler, so a slot left unwritten would show.
        std::vector<HalvexAppInfoId> ids(c.count, 99);
        EXPECT_EQ(Halvex_AppDir_getAllInfos(ids.data(), c.count), 3);
        EXPECT_EQ(ids, c.expected) << c.count;
    }
}

TEST_F(AppDirExports, LatestInfoPerNameIgnoresAsciiCaseAndComparesLevelsAsNumbers) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::array<uint32_t, 4>>> infos;
        std::vector<HalvexAppInfoId> latest; // sorted
    };
    // In the first case level 10 beats 2 and 3 as a number, though as text "10" would sort before
    // both; "viewer" joins the same group, leaving only id 1. In the unsigned case 0x80000000
    // would be negative if read as signed and would lose.
    const Case cases[] = {
        {"spec example",
         {{"Viewer", {2, 0, 0, 0}}, {"Viewer", {10, 0, 0, 0}}, {"viewer", {3, 1, 0, 0}}},
         {1}},
        {"last level", {{"X", {1, 2, 3, 4}}, {"X", {1, 2, 3, 3}}}, {0}},
        {"numbers, not text", {{"X", {1, 2, 3, 4}}, {"X", {1, 10, 0, 0}}}, {1}},
        {"tie keeps the earlier", {{"X", {1, 0, 0, 0}}, {"x", {1, 0, 0, 0}}}, {0}},
        {"unsigned levels", {{"X", {0x7fffffff, 0, 0, 0}}, {"X", {0x80000000u, 0, 0, 0}}}, {1}},
        {"distinct names", {{"A", {1, 0, 0, 0}}, {"B", {1, 0, 0, 0}}, {"a", {2, 0, 0, 0}}}, {1, 2}},
        {"non-ASCII letters are not folded",
         {{"\xc3\x89", {1, 0, 0, 0}}, {"\xc3\xa9", {2, 0, 0, 0}}},
         {0, 1}},
    };
    for (const Case& c : cases) {
        // Each case needs its own hub, so that its ids count from 0 again.
        FakeHub local;
        for (const auto& [name, version] : c.infos)
            local.directory.add(name, version);
        // One slot more than expected: it must come back as -1, which shows that no further id was
        // written.
        std::vector<HalvexAppInfoId> ids(c.latest.size() + 1);
        EXPECT_EQ(Halvex_AppDir_getAllLatestInfos(ids.data(), ids.size()), int64_t(c.latest.size()))
            << c.name;
        EXPECT_EQ(ids.back(), -1) << c.name;
        ids.pop_back();
        // The order of the returned ids is not part of what is checked.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.latest) << c.name;
    }
}

TEST_F(AppDirExports, LatestInfoByNameGoesToTheDirectory) {
    hub.directory.add("Viewer", {2, 0, 0, 0});
    hub.directory.add("Viewer", {10, 0, 0, 0});
    // The capitals still match, and of the two entries the one with level 10 wins.
    EXPECT_EQ(Halvex_AppDir_getLatestInfo("VIEWER"), 1);
    EXPECT_EQ(Halvex_AppDir_getLatestInfo("Painter"), -1);
    EXPECT_EQ(Halvex_AppDir_getLatestInfo(nullptr), -1);
}

TEST_F(AppDirExports, FieldsOfADescription) {
    FakeAppInfo& info = hub.directory.add("Painter", {3, 15, 1, 7});
    // The version text is a field of its own, here with three parts, while the numeric version has
    // four levels.
    info.version = "3.15.1";
    info.wrapper = "/opt/painter/start";
    info.executable = "/opt/painter/painter";
    info.icon = "/opt/painter/icon.png";
    info.architecture = HVX_ARCH_X86_32;
    info.installed = true;
    EXPECT_STREQ(Halvex_AppInfo_getName(0), "Painter");
    EXPECT_STREQ(Halvex_AppInfo_getStringVersion(0), "3.15.1");
    EXPECT_STREQ(Halvex_AppInfo_getStartWrapperPath(0), "/opt/painter/start");
    EXPECT_STREQ(Halvex_AppInfo_getExecutablePath(0), "/opt/painter/painter");
    EXPECT_STREQ(Halvex_AppInfo_getIconPath(0), "/opt/painter/icon.png");
    EXPECT_EQ(Halvex_AppInfo_getArchitecture(0), HVX_ARCH_X86_32);
    EXPECT_EQ(Halvex_AppInfo_isInstalled(0), 1);

    struct Case {
        uint64_t count;
        std::vector<uint32_t> expected;
    };
    // Spare levels are filled with 0, unlike spare id slots, which get -1. The return value stays
    // 4 even when only two levels fit.
    for (const Case& c : {Case{6, {3, 15, 1, 7, 0, 0}}, Case{2, {3, 15}}, Case{4, {3, 15, 1, 7}}}) {
        std::vector<uint32_t> levels(c.count, 99);
        EXPECT_EQ(Halvex_AppInfo_getNumericVersion(0, levels.data(), c.count), 4);
        EXPECT_EQ(levels, c.expected);
    }
    EXPECT_EQ(Halvex_AppInfo_getNumericVersion(0, nullptr, 4), 4);
}

TEST_F(AppDirExports, UnknownIdsGiveFailureValuesNeverNull) {
    hub.directory.add("Only");
    TraceCapture trace;
    // Only id 0 exists, so 1 is the first id past the end.
    for (HalvexAppInfoId id : {HalvexAppInfoId{-1}, HalvexAppInfoId{1}, HalvexAppInfoId{1000}}) {
        for (auto getter :
             {Halvex_AppInfo_getName, Halvex_AppInfo_getStringVersion, Halvex_AppInfo_getStartWrapperPath,
              Halvex_AppInfo_getExecutablePath, Halvex_AppInfo_getIconPath}) {
            const char* text = getter(id);
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, "");
        }
        EXPECT_EQ(Halvex_AppInfo_getArchitecture(id), 2);
        EXPECT_EQ(Halvex_AppInfo_isInstalled(id), 0);
        uint32_t untouched[2] = {7, 7};
        EXPECT_EQ(Halvex_AppInfo_getNumericVersion(id, untouched, 2), -1);
        // On failure the buffer is left alone rather than padded.
        EXPECT_EQ(untouched[0], 7u);
    }
    // Every getter but the version text traces the miss: 7 per id.
    const std::vector<std::string> lines = trace.printLines();
    // Four text getters plus architecture, installed and numeric version make 7, so 21 lines over
    // three ids. The size check below rules out any other line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Not found."), 3 * 7);
    EXPECT_EQ(lines.size(), size_t(3 * 7));
}

TEST_F(AppDirExports, FileStatusErrorOfInstalledCheckIsLoggedAndReadsAsNotInstalled) {
    hub.directory.add("Broken");
    LogCapture log;
    // The error raised inside the hub must not leave the C function: it becomes a log line with
    // the function's name, and the caller gets 0.
    hub.failWith("permission denied");
    EXPECT_EQ(Halvex_AppInfo_isInstalled(0), 0);
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{"Halvex_AppInfo_isInstalled received exception: permission denied\n"});
}

} // namespace
