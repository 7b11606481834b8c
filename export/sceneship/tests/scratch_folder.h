/*
 * Gives a test a directory under the system's temporary folder, emptied when the object is built
 * and deleted with its contents when the object goes. Files are written, read and listed by names
 * relative to it.
 */
#pragma once
// A fresh folder per test, removed afterwards.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>
#include <unistd.h>

class ScratchFolder {
public:
    // Must run inside a test, as the path is built from the running test's names. Two folders in
    // one test need different tags, or they would share a path. The process id keeps parallel runs
    // apart.
    explicit ScratchFolder(const QString& tag = "") {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = QDir::tempPath() + "/sceneship_" + info->test_suite_name() + "_" + info->name() + "_" + tag +
                QString::number(::getpid()) + "/";
        QDir(path_).removeRecursively();
        QDir().mkpath(path_);
    }
    ~ScratchFolder() { QDir(path_).removeRecursively(); }
    // A copy would delete the folder while the first object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // With its trailing '/'.
    const QString& path() const { return path_; }
    QString file(const QString& name) const { return path_ + name; }
    QString write(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(file(name)).path());
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(bytes);
        return file(name);
    }
    // A file that cannot be opened reads as empty.
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const { return QDir(path_).entryList(QDir::Files, QDir::Name); }

private:
    QString path_;
};
