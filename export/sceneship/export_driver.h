#pragma once
// The one export routine of both exporters: gathers the scene, starts the converter, ships the records
// to it and waits for its result.

#include "export/records/block_types.h"
#include "export/sceneship/scene_gathering.h"
#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"

class ExpInterface;
class Interface;

namespace sceneship {

// The settings block of an export of that format with the host's current system unit.
FRW::ShippedExportSettings ExportSettingsFor(unsigned format);
// What the gathering does for that format and exporter options word.
GatherOptions GatherOptionsFor(unsigned format, DWORD options);

// The path made absolute against the host's working folder.
WStr AbsoluteExportPath(const WStr& path);

// 1 when the converter wrote the file, else 0; the reason for a failure is in the host log. Only bit 0
// (selected only) of the options is read.
int ExportScene(const WStr& path, ExpInterface* ei, Interface* ip, unsigned format, DWORD options);

} // namespace sceneship
