/*
 * Keeps the temporary folder of one export in process-wide state. StartExportDocumentFolder
 * records the parent, the first ExportDocumentFolder call creates the folder, and
 * FinishExportDocumentFolder removes or keeps it.
 */
#include "export/sceneship/materials/document_folder.h"

#include "export/sceneship/materials/document_names.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace sceneship {

namespace {

struct ExportFolder {
    QString parent;
    bool started = false;
    std::unique_ptr<QTemporaryDir> folder;
};

ExportFolder& Current() {
    static ExportFolder current;
    return current;
}

} // namespace

void StartExportDocumentFolder(const QString& parent) {
    ExportFolder& current = Current();
    current.folder.reset();
    current.parent = parent;
    current.started = true;
    ClearCopiedTextures();
}

QString ExportDocumentFolder() {
    ExportFolder& current = Current();
    if (!current.started)
        return {};
    if (!current.folder) {
        QDir().mkpath(current.parent);
        auto folder = std::make_unique<QTemporaryDir>(QDir(current.parent).filePath("TempMaterialX-XXXXXX"));
        // The failed attempt is not stored, so the next call tries again.
        if (!folder->isValid())
            return {};
        current.folder = std::move(folder);
    }
    return current.folder->path() + u'/';
}

void FinishExportDocumentFolder(bool keep) {
    ExportFolder& current = Current();
    // Has to be set before the reset below, since destroying the QTemporaryDir is what deletes the
    // folder.
    if (current.folder)
        current.folder->setAutoRemove(!keep);
    current.folder.reset();
    current.started = false;
}

} // namespace sceneship
