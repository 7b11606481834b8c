#pragma once
// The label tables of the export dialog, process-wide, filled from the module's texts: the export
// types (items of the export type selector, matched back to their key), the up axes and the two ways
// of writing clips.

#include <QString>

#include <map>

namespace realtimeprep {

// Fills each table that is still empty.
void FillLabelTables();
// Key 0 the whole scene, 1 the selection, 2 an object set.
const std::map<int, QString>& ExportTypeNames();
// Key 0 "y", 1 "z".
const std::map<int, QString>& UpAxisNames();
// Key 0 all clips in one file, 1 one file per clip.
const std::map<int, QString>& ClipFileModeNames();

} // namespace realtimeprep
