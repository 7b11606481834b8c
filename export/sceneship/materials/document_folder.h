#pragma once
// The folder of one export's material documents and image copies.

#include <QString>

namespace sceneship {

// Starts an export: its documents go into a folder of their own under parent, made when the first
// document needs it. Any folder of an earlier export that was not finished is removed; the image copies
// of earlier exports are forgotten.
void StartExportDocumentFolder(const QString& parent);

// The export's folder with its trailing '/': "TempMaterialX-" and a unique suffix under the parent,
// readable by its owner only, made on the first call. Empty when no export was started or the folder
// cannot be made.
QString ExportDocumentFolder();

// Ends the export: its folder, and nothing else, is removed unless keep is set.
void FinishExportDocumentFolder(bool keep);

} // namespace sceneship
