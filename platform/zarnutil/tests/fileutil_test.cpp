/*
 * Checks splitting file names, querying paths on disk, normalizing paths as text and deciding
 * whether two spellings mean the same file. The splitting and normalizing tests run tables of
 * inputs and expected results; the other two build a small folder under the system's temporary
 * directory and remove it at the end.
 */
#include "platform/zarnutil/fileutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace ZarnSDK::Util;

TEST(FileUtil, SplitFilenameParts) {
    struct Case {
        const MCHAR* name;
        const MCHAR* folder;
        const MCHAR* base;
        const MCHAR* ext;
    };
    // The extension starts at the last dot of the last component and keeps that dot, so the dot in
    // /a.d stays with the folder. A file directly under the root gets an empty folder, not a
    // slash.
    const Case cases[] = {
        {u"/a/b/scene.glb", u"/a/b", u"scene", u".glb"},
        {u"/a.d/scene", u"/a.d", u"scene", u""},
        {u"scene.tar.gz", u"", u"scene.tar", u".gz"},
        {u"/file", u"", u"file", u""},
        {u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        WStr folder, base, ext;
        SplitFilename(c.name, &folder, &base, &ext);
        EXPECT_EQ(folder, WStr(c.folder)) << WStr(c.name).ToUTF8();
        EXPECT_EQ(base, WStr(c.base)) << WStr(c.name).ToUTF8();
        EXPECT_EQ(ext, WStr(c.ext)) << WStr(c.name).ToUTF8();
    }
}

TEST(FileUtil, PathQueries) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("zarn_path_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "f.txt") << "x";
    const WStr folder = WStr::FromUTF8(dir.string());
    const WStr file = WStr::FromUTF8((dir / "f.txt").string());

    EXPECT_TRUE(Path(file).Exists());
    EXPECT_FALSE(Path(folder + u"/none").Exists());
    EXPECT_TRUE(DoesFileExist(file));
    EXPECT_TRUE(DoesFileExist(folder, true));
    EXPECT_FALSE(DoesFileExist(folder, false));
    EXPECT_FALSE(DoesFileExist(nullptr));

    EXPECT_TRUE(Path(u"/tmp/x").IsLegal());
    EXPECT_FALSE(Path(u"").IsLegal());
    EXPECT_FALSE(Path(u"/tmp/a\u0001b").IsLegal());
    EXPECT_FALSE(Path(WStr(std::u16string(256, u'a'))).IsLegal());
    EXPECT_EQ(Path(u"/a/b").Append(u"c").GetString(), WStr(u"/a/b/c"));
    EXPECT_EQ(Path(u"/a/b/c").GetLeaf(), WStr(u"c"));
    EXPECT_EQ(Path(u"/a/b/c").GetParent().GetString(), WStr(u"/a/b"));
    std::filesystem::remove_all(dir);
}

TEST(FileUtil, NormalizeIsLexical) {
    // In /a/b/../../.. the first two .. remove b and a, and the third stays at the root. A
    // relative path has no such floor: a/../../b keeps one leading .. because nothing is left to
    // cancel it.
    const std::pair<const MCHAR*, const MCHAR*> cases[] = {
        {u"/a//b/./c/", u"/a/b/c"}, {u"/a/b/../../..", u"/"}, {u"/", u"/"}, {u"a/../../b", u"../b"},
        {u"./a/./", u"a"},          {u"a/..", u"."},          {u"", u""},   {u"/a/b/../c/..", u"/a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Path(in).Normalize().GetString(), WStr(out)) << WStr(in).ToUTF8();
}

// Two spellings of one file resolve to it: a link, "..", a file not yet made behind a linked folder.
TEST(FileUtil, ResolvesEquivalentFollowsLinksAndInodes) {
    const auto dir = std::filesystem::temp_directory_path() / ("zarn_equiv_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "real");
    std::ofstream(dir / "real/f.ini") << "x";
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    // A second name for the same inode, which resolving symbolic links alone would not match.
    std::filesystem::create_hard_link(dir / "real/f.ini", dir / "hard.ini");
    const auto p = [&](const char* rel) { return Path(WStr::FromUTF8((dir / rel).string())); };

    EXPECT_TRUE(p("real/f.ini").ResolvesEquivalent(p("link/f.ini")));
    EXPECT_TRUE(p("real/f.ini").ResolvesEquivalent(p("link/../real/./f.ini")));
    EXPECT_TRUE(p("real/f.ini").ResolvesEquivalent(p("hard.ini")));
    // new.ini exists under neither spelling, so the match has to come from the folder, where link
    // leads to real.
    EXPECT_TRUE(p("real/new.ini").ResolvesEquivalent(p("link/new.ini")));
    EXPECT_FALSE(p("real/f.ini").ResolvesEquivalent(p("real/g.ini")));
    EXPECT_FALSE(p("real/f.ini").ResolvesEquivalent(Path()));
    std::filesystem::remove_all(dir);
}
