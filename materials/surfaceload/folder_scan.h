#pragma once
// Walks a texture folder: every entry of the folder (by name, ignoring case) goes to the file intake,
// sub-folders are walked too when asked. The walk stays inside the chosen folder: a link to a folder
// outside it is not followed (logged), each real folder is walked once and each real file taken once,
// however many links lead to it; names that are not valid UTF-8 cannot be opened again by their
// decoded text: skipped, each logged.

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace surfaceload {

struct FolderScan {
    // Called for every entry that is not walked: the entry's absolute path.
    std::function<void(const QString& path)> addFile;
    // Before each entry of the top folder: its position counting from 1, and the number of entries.
    std::function<void(int position, int count)> progress;
    // A folder that cannot be read, or a name skipped: one line each.
    std::function<void(const QString& message)> log;
    bool includeSubfolders = true;

    void Scan(const QString& folder);

private:
    void Walk(const QString& folder, bool top);
    bool Inside(const QString& canonical) const;
    QString root_;
    // Only asked whether a path was met: hashed, not ordered.
    QSet<QString> visited_;
    QSet<QString> files_;
};

} // namespace surfaceload
