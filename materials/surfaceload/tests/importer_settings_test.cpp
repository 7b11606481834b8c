/*
 * Checks that importer settings survive the way into an .ini file and back, and that odd files
 * still give usable values. Each test reads a file in its own temporary folder, filled with exact
 * bytes by Write or by WriteImporterSettings. Lists hold one item per line in memory but are
 * separated by white space in the file.
 */
#include "materials/surfaceload/importer_settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace surfaceload {
namespace {

// Binary mode keeps the \r\n of the test text as given. The temporary stream closes at the end of
// the statement, so the file is complete before it is read.
void Write(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

TEST(ImporterSettings, ListsSplitAtWhiteSpaceAndLongValuesReadWhole) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("surfaceload.ini"));
    std::string longList;
    // The 400 items make 3090 characters and the path below 1210, so a reader that cuts values at
    // a small fixed size would fail.
    for (int i = 0; i < 400; ++i)
        longList += "item" + std::to_string(i) + " ";
    const std::string longPath = "/libs/" + std::string(1200, 'p') + ".zmt";
    Write(ini, "[PBR Importer]\r\nmetalness=metal \t  metalness\tmetallic\r\nroughness=" + longList +
                   "\r\nExpandAll=0\r\nMakeMtlLib=1\r\nCustomMtlLibPath=\"" + longPath + "\"\r\nsuffix=\r\n");
    const ImporterSettings s = ReadImporterSettings(ini);
    // The empty suffix entry gives no list.
    ASSERT_EQ(s.lists.size(), 2u);
    EXPECT_EQ(s.lists[0].first, QStringLiteral("metalness"));
    EXPECT_EQ(s.lists[0].second, QStringLiteral("metal\nmetalness\nmetallic\n"));
    EXPECT_TRUE(s.lists[1].second.endsWith(QStringLiteral("item399\n")));
    EXPECT_FALSE(s.expandAll);
    // Not in the text, so the default shows.
    EXPECT_TRUE(s.populateMEdit);
    EXPECT_TRUE(s.makeMtlLib);
    EXPECT_EQ(s.customMtlLibPath.toStdString(), longPath);
}

TEST(ImporterSettings, WrittenListsReadBackAndBlanksBecomeUnderscores) {
    QTemporaryDir dir;
    // The folder sub does not exist yet, so writing has to create it.
    const QString ini = dir.filePath(QStringLiteral("sub/surfaceload.ini"));
    ImporterSettings flags;
    flags.makeMtlLib = true;
    flags.customMtlLibPath = QStringLiteral("/libs/mine.zmt");
    ASSERT_TRUE(WriteImporterSettings(ini,
                                      {{QStringLiteral("diffuse"), QStringLiteral("base color\n\nalbedo\n")},
                                       {QStringLiteral("ignore"), QString()}},
                                      flags));
    // White space ends an item in the file, so a blank inside one cannot be kept.
    EXPECT_EQ(ListSettingValue(QStringLiteral("base color\nalbedo")), QStringLiteral("base_color albedo "));
    const ImporterSettings s = ReadImporterSettings(ini);
    ASSERT_EQ(s.lists.size(), 1u); // the emptied list keeps the built-in default
    EXPECT_EQ(s.lists[0].second, QStringLiteral("base_color\nalbedo\n"));
    EXPECT_TRUE(s.makeMtlLib);
    EXPECT_EQ(s.customMtlLibPath, QStringLiteral("/libs/mine.zmt"));
}

TEST(ImporterSettings, MalformedFilesGiveDefaults) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("surfaceload.ini"));
    Write(ini, "garbage without section\n[PBR Importer]\nPopulateMEdit=0x\nAssignToSelection=\n");
    const ImporterSettings s = ReadImporterSettings(ini);
    EXPECT_TRUE(s.expandAll);
    EXPECT_FALSE(s.populateMEdit); // leading digits count, as the profile functions read
    EXPECT_TRUE(ReadImporterSettings(dir.filePath(QStringLiteral("none.ini"))).lists.empty());
}

} // namespace
} // namespace surfaceload
