/*
 * Maps small integer keys to localised names in three tables held by one function-local static.
 * Until FillLabelTables has run the accessors return empty maps; afterwards the same references
 * show the filled ones.
 */
#include "export/realtimeprep/label_tables.h"

#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/ui_text.h"

namespace realtimeprep {

namespace {

struct Tables {
    std::map<int, QString> exportTypes;
    std::map<int, QString> upAxes;
    std::map<int, QString> clipFileModes;
};

Tables& TheTables() {
    static Tables tables;
    return tables;
}

// Key n gets text firstText + n, so key 2 of the export types reads text 272. A table with entries
// is left alone.
void Fill(std::map<int, QString>& table, int firstText, int count) {
    if (!table.empty())
        return;
    for (int key = 0; key < count; ++key)
        table.emplace(key, ResourceText(firstText + key));
}

} // namespace

void FillLabelTables() {
    Tables& tables = TheTables();
    Fill(tables.exportTypes, kExportTypeNames, 3);
    Fill(tables.upAxes, kUpAxisNames, 2);
    Fill(tables.clipFileModes, kClipFileModeNames, 2);
}

const std::map<int, QString>& ExportTypeNames() {
    return TheTables().exportTypes;
}

const std::map<int, QString>& UpAxisNames() {
    return TheTables().upAxes;
}

const std::map<int, QString>& ClipFileModeNames() {
    return TheTables().clipFileModes;
}

} // namespace realtimeprep
