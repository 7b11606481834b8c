/*
 * Follows an export's document folder through its life: a start call makes it under a given
 * parent, ExportDocumentFolder returns its path, and the finish call removes it for false or keeps
 * it for true. The current folder is state shared by these calls, so every start here is followed
 * by a finish, after which the path is empty again.
 */
#include "scratch_folder.h"

#include "export/sceneship/materials/document_folder.h"

#include <gtest/gtest.h>

using namespace sceneship;

TEST(ExportDocumentFolder, EachExportHasItsOwnFolderAndRemovesOnlyThat) {
    ScratchFolder parent;
    parent.write("TempMaterialX/other.mtlx", "another export's document");
    EXPECT_EQ(ExportDocumentFolder(), "");

    StartExportDocumentFolder(parent.file("config"));
    const QString first = ExportDocumentFolder();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(parent.file("config/TempMaterialX-"))) << first.toStdString();
    EXPECT_TRUE(first.endsWith(u'/'));
    EXPECT_EQ(ExportDocumentFolder(), first);
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    FinishExportDocumentFolder(false);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(ExportDocumentFolder(), "");

    StartExportDocumentFolder(parent.file("config"));
    const QString second = ExportDocumentFolder();
    EXPECT_NE(second, first);
    // The path ends in a slash, so a file name can be appended directly.
    QFile document(second + "M.mtlx");
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    FinishExportDocumentFolder(true);
    EXPECT_TRUE(QFileInfo::exists(second + "M.mtlx"));
    EXPECT_EQ(parent.read("TempMaterialX/other.mtlx"), "another export's document");
}

TEST(ExportDocumentFolder, UnusableParentGivesNoFolder) {
    ScratchFolder parent;
    parent.write("file", "x");
    // A plain file cannot hold a folder, so the path stays empty, and the finish call must leave
    // that file alone.
    StartExportDocumentFolder(parent.file("file"));
    EXPECT_EQ(ExportDocumentFolder(), "");
    FinishExportDocumentFolder(false);
    EXPECT_EQ(parent.read("file"), "x");
}
