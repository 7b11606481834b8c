#include "materials/surfaceload/folder_scan.h"

#include <QDir>
#include <QFileInfo>

namespace surfaceload {

namespace {

// Qt decodes a name that is not UTF-8 with replacement characters, which name no file.
bool DecodedCleanly(const QString& name) {
    return !name.contains(QChar(QChar::ReplacementCharacter));
}

} // namespace

void FolderScan::Scan(const QString& folder) {
    visited_.clear();
    Walk(folder, true);
}

void FolderScan::Walk(const QString& folder, bool top) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty() && !visited_.insert(canonical).second)
        return;
    if (!info.isDir() || !info.isReadable()) {
        if (log)
            log(QStringLiteral("cannot read the folder %1").arg(folder));
        return;
    }
    const QFileInfoList entries = QDir(folder).entryInfoList();
    const int count = static_cast<int>(entries.size());
    for (int i = 0; i < count; ++i) {
        const QFileInfo& entry = entries[i];
        if (top && progress)
            progress(i + 1, count);
        if (!DecodedCleanly(entry.fileName())) {
            if (log)
                log(QStringLiteral("skipped a name that is not UTF-8 in %1").arg(folder));
            continue;
        }
        if (entry.isDir() && includeSubfolders) {
            if (entry.fileName() != QLatin1String(".") && entry.fileName() != QLatin1String(".."))
                Walk(entry.filePath(), false);
            continue;
        }
        if (addFile)
            addFile(entry.absoluteFilePath());
    }
}

} // namespace surfaceload
