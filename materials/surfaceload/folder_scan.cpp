#include "materials/surfaceload/folder_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <dirent.h>

namespace surfaceload {

namespace {

// Qt's listing leaves out, without a word, the names that are not valid UTF-8 (no decoded text would
// name the file again): they are counted from the folder's own listing.
int NamesNotUtf8(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (std::all_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            continue; // plain ASCII is valid UTF-8
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder(QByteArrayView(entry->d_name));
        if (decoder.hasError())
            ++count;
    }
    ::closedir(dir);
    return count;
}

} // namespace

void FolderScan::Scan(const QString& folder) {
    visited_.clear();
    files_.clear();
    root_ = QFileInfo(folder).canonicalFilePath();
    Walk(folder, true);
}

bool FolderScan::Inside(const QString& canonical) const {
    return !root_.isEmpty() && (canonical == root_ || canonical.startsWith(root_ + u'/') || root_ == u'/');
}

void FolderScan::Walk(const QString& folder, bool top) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) {
        if (visited_.contains(canonical))
            return;
        visited_.insert(canonical);
    }
    if (!info.isDir() || !info.isReadable()) {
        if (log)
            log(QStringLiteral("cannot read the folder %1").arg(folder));
        return;
    }
    const QFileInfoList entries = QDir(folder).entryInfoList();
    if (log) {
        for (int skipped = NamesNotUtf8(folder); skipped > 0; --skipped)
            log(QStringLiteral("skipped a name that is not UTF-8 in %1").arg(folder));
    }
    // An entry that is no link has its canonical path under the folder's: only links are resolved.
    const QString under = canonical.endsWith(u'/') ? canonical : canonical + u'/';
    const auto canonicalOf = [&](const QFileInfo& entry) {
        return canonical.isEmpty() || entry.isSymLink() ? entry.canonicalFilePath()
                                                        : under + entry.fileName();
    };
    const int count = static_cast<int>(entries.size());
    for (int i = 0; i < count; ++i) {
        const QFileInfo& entry = entries[i];
        if (top && progress)
            progress(i + 1, count);
        if (entry.isDir() && includeSubfolders) {
            const QString name = entry.fileName();
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            if (Inside(canonicalOf(entry)))
                Walk(entry.filePath(), false);
            else if (log)
                log(QStringLiteral("not following %1: it leads out of the chosen folder")
                        .arg(entry.filePath()));
            continue;
        }
        // A file reached by a second path is the same file.
        const QString real = canonicalOf(entry);
        if (!real.isEmpty()) {
            const qsizetype before = files_.size();
            files_.insert(real);
            if (files_.size() == before)
                continue;
        }
        if (addFile)
            addFile(entry.absoluteFilePath());
    }
}

} // namespace surfaceload
