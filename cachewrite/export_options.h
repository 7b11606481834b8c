#pragma once
// The exporter's options: one process-wide record, persisted in "AlembicExport.ini" (section
// "General") in the host's plug-in settings folder. The target name, the selected-only flag and the
// name of the temporary archive belong to one export and are never persisted.

#include "platform/zarnutil/wstr.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cachewrite {

struct ZarnAlembicOptions {
    WStr FileName;
    bool SelectedOnly = false;
    int ArchiveType = 1;      // 0 HDF5, 1 Ogawa
    int CoordinateSystem = 1; // 0 Z-up, 1 Y-up
    int AnimTimeRange = 1;    // 0 current frame, 1 the host's animation range, 2 start to end frame
    int AnimStartFrame = 0;
    int AnimEndFrame = 0;
    int AnimSamplesPerFrame = 1;
    bool ExportHidden = false;
    bool ExportUVs = true;
    bool ExportNormals = true;
    bool ExportVertexColors = true;
    int ExportExtraChannels = 1; // 0 none, 1 UV, 2 UVW
    bool ExportVelocity = true;
    bool ExportMaterialIDs = true;
    bool ExportVisibility = true;
    bool ExportLayerName = true;
    bool ExportMaterialName = true;
    bool ExportObjectID = true;
    bool ExportCustomAttributes = true;
    bool ExportParticleAsMesh = false;
    bool AddShapeSuffix = false;
    bool ExportObjectAttributes = true;
    bool ExportSplinesAsNURBS = true;
    bool ExportPreserveInstances = false;
    bool CleanupMeshes = false;
    WStr IniPath;
    WStr TempArchiveName;
};

// One persisted key: its name, its field, its default and, for enumerations, the values it takes.
struct OptionKey {
    const char16_t* name;
    std::variant<int ZarnAlembicOptions::*, bool ZarnAlembicOptions::*> field;
    int defaultValue;
    std::optional<std::pair<int, int>> range; // an enumeration's first and last value
};

// The 24 persisted keys in the order they are read and written.
const std::vector<OptionKey>& OptionKeys();
// The key of that name (exact), or null.
const OptionKey* FindOptionKey(std::u16string_view name);

// The singleton; the first call builds it with the defaults and the ini path, reading nothing.
ZarnAlembicOptions& GetExportOptions();

// Reads the persisted keys when the ini file exists, then applies the fix-ups: the host's range for
// time range 1, a start after the end moved to the end for range 2, and samples per frame clamped
// into 1 to ticks per frame. A value that is not a decimal 32-bit integer, or an enumeration value
// outside its range, loads as the key's default and is reported in the host log.
void LoadOptions();
// Writes every persisted field.
void SaveOptions();
// Writes every key's default; the record keeps its values until the next load.
void ResetOptions();
// The host's animation range in frames.
void UseAnimationRange();

// The key's value in the file (not the record): the default when the key or the file is missing or
// the value unusable; bool keys answer 1 exactly when the value is 1, else 0.
int ReadOptionKey(const OptionKey& key);
// Writes "%d" of the value (bools as 0 or 1); the record is not touched.
void WriteOptionKey(const OptionKey& key, int value);

// The strict reading of a stored value: optional blanks, an optional sign, decimal digits, within
// 32 bits; nothing for anything else.
std::optional<int> ParseOptionValue(std::u16string_view text);

} // namespace cachewrite
