// The folder walk: a link that loops back ends, one that leads out of the chosen folder is not
// followed, a file reached twice counts once, "." and ".." are never walked, a name that is not UTF-8
// is skipped with a line in the log, and without sub-folders a folder is offered as an entry.

#include "materials/surfaceload/folder_scan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace surfaceload {
namespace {

TEST(FolderScan, LoopsEndDotsStayAndNamesThatAreNotUtf8AreSkipped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub")));
    QFile(dir.filePath(QStringLiteral("outside.png"))).open(QIODevice::WriteOnly);
    QFile(root + QStringLiteral("/a.png")).open(QIODevice::WriteOnly);
    QFile(root + QStringLiteral("/sub/b.png")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/sub/loop")));
    const QByteArray bad = QFile::encodeName(root) + "/bad\xff.png";
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct Unlink { // Qt cannot name it to remove it
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } unlink{bad};

    struct Case {
        bool subfolders;
        QStringList added;
    };
    const Case cases[] = {
        {true, {root + QStringLiteral("/a.png"), root + QStringLiteral("/sub/b.png")}},
        // Without sub-folders each entry is offered as it is, folders too (the intake refuses them).
        {false, {root, dir.path(), root + QStringLiteral("/a.png"), root + QStringLiteral("/sub")}},
    };
    for (const Case& c : cases) {
        QStringList added, log;
        FolderScan scan;
        scan.includeSubfolders = c.subfolders;
        scan.addFile = [&](const QString& path) { added << path; };
        scan.log = [&](const QString& line) { log << line; };
        scan.Scan(root);
        EXPECT_EQ(added, c.added) << c.subfolders;
        ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("skipped a name that is not UTF-8")))
            << log[0].toStdString();
    }
}

TEST(FolderScan, StaysInsideTheChosenFolderAndTakesEachFileOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // chosen/loop leads to the folder above, beside a sibling folder of textures; chosen/b is chosen/a
    // again, and chosen/a/x.png another name of chosen/a/wood_col_1k.png.
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/a")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sibling"))));
    QFile(dir.filePath(QStringLiteral("sibling/stone_col_1k.png"))).open(QIODevice::WriteOnly);
    QFile(chosen + QStringLiteral("/a/wood_col_1k.png")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), chosen + QStringLiteral("/loop")));
    ASSERT_TRUE(QFile::link(chosen + QStringLiteral("/a"), chosen + QStringLiteral("/b")));
    ASSERT_TRUE(QFile::link(QStringLiteral("wood_col_1k.png"), chosen + QStringLiteral("/a/x.png")));
    QStringList added, log;
    FolderScan scan;
    scan.addFile = [&](const QString& path) { added << path; };
    scan.log = [&](const QString& line) { log << line; };
    scan.Scan(chosen);
    EXPECT_EQ(added, QStringList{chosen + QStringLiteral("/a/wood_col_1k.png")});
    ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(log[0], QStringLiteral("not following %1/loop: it leads out of the chosen folder").arg(chosen));
    // Scanned again, the same.
    added.clear();
    scan.Scan(chosen);
    EXPECT_EQ(added.size(), 1);
}

} // namespace
} // namespace surfaceload
