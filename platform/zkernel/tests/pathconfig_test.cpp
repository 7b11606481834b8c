/*
 * Checks where the path manager places its folders and how it appends a slash inside a fixed
 * buffer. Folders are derived from a root until one is set explicitly, and the tests ask the
 * shared manager for both cases.
 */
#include "platform/zkernel/pathconfig.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PathConfig, FoldersLieBelowTheRootUnlessSet) {
    IPathConfigMgr* paths = IPathConfigMgr::GetPathConfigMgr();
    // The process id keeps test runs going on at the same time out of each other's folders.
    const auto root = std::filesystem::temp_directory_path() / ("zarn_paths_" + std::to_string(::getpid()));
    paths->SetRoot(WStr::FromUTF8(root.string()));
    EXPECT_EQ(WStr(paths->GetDir(APP_EXPORT_DIR)).ToUTF8(), (root / "export").string());
    EXPECT_TRUE(std::filesystem::is_directory(root / "export"));
    // The main folder ends in a slash, unlike the export folder above.
    EXPECT_EQ(WStr(paths->GetDir(APP_MAIN_DIR)).ToUTF8(), (root / "program").string() + "/");
    // A number without a folder name of its own becomes "dir" plus that number.
    EXPECT_EQ(WStr(paths->GetDir(77)).ToUTF8(), (root / "dir77").string());
    paths->SetDir(APP_EXPORT_DIR, u"/data/zarn");
    EXPECT_EQ(WStr(paths->GetDir(APP_EXPORT_DIR)), WStr(u"/data/zarn"));
    std::filesystem::remove_all(root);
}

TEST(PathConfig, AppendSlashRespectsTheBuffer) {
    const IPathConfigMgr* paths = IPathConfigMgr::GetPathConfigMgr();
    MCHAR buf[ZARN_MAX_PATH] = u"/a/b";
    EXPECT_TRUE(paths->AppendSlash(buf));
    EXPECT_EQ(std::u16string(buf), u"/a/b/");
    // A path that already ends in a slash succeeds unchanged.
    EXPECT_TRUE(paths->AppendSlash(buf));
    EXPECT_EQ(std::u16string(buf), u"/a/b/");
    // These characters and the closing zero fill the buffer exactly, so a slash has no room: the
    // call must fail and leave the text alone.
    std::u16string longText(ZARN_MAX_PATH - 1, u'x');
    std::copy(longText.begin(), longText.end(), buf);
    buf[ZARN_MAX_PATH - 1] = 0;
    EXPECT_FALSE(paths->AppendSlash(buf));
    EXPECT_EQ(std::u16string(buf), longText);
    EXPECT_FALSE(paths->AppendSlash(nullptr));
}
