// The folder walk: a link that loops back ends, "." and ".." are never walked, a name that is not
// UTF-8 is skipped with a line in the log, and without sub-folders a folder is offered as an entry.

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

} // namespace
} // namespace surfaceload
