#pragma once
// The host's KVX exporter: the scene-export class "KVXEXP" for ".kvx" files and its script functions.
//
//     KvxExporterSetParam #ScaleFactor 2.5                         -- changes a setting
//     KvxExporterSetParam #SplitAnimationIntoTakes "-clear"        -- removes every take
//     KvxExporterSetParam #SplitAnimationIntoTakes #Walk 0 30      -- adds a take
//     KvxExporterGetParam #ScaleFactor                             -- the setting, typed
//     KvxExporterGetParam #SplitAnimationIntoTakes                 -- "name=Walk start=0 end=30" lines
//     OpenKvxSetting ()                                            -- the settings window: true for OK
//     exportFile "/out/hero.kvx" #noPrompt selectedOnly:false using:KVXEXP
//
// Unknown settings and values of another type fail the call. A .kvx file is a JSON object: "settings"
// (every setting in force but the takes), "takes" ([{"name", "start", "end"}]), "selectedOnly" and
// "nodes" (the names of the exported nodes in scene order).

#include "platform/kvxexporter/kvxexporter_export.h"
#include "platform/zkernel/ids.h"

namespace kvx {

inline constexpr Class_ID kKvxExportClassId(0x4b565845, 0x58500001);

// Lists the export class in the host's class directory and registers the script functions; the
// host does this once at start, later calls change nothing.
KVXEXPORTER_EXPORT void InstallKvxExporter();

} // namespace kvx
