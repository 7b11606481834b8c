#pragma once
// The host services the export reaches: the core interface, the export interface of the running export
// and the path configuration, and the folders the export keeps its converter and temporary files in.

#include "export/sceneship/sceneship_export.h"
#include "platform/zarnutil/wstr.h"

class ExpInterface;
class Interface;
class IPathConfigMgr;

class SCENESHIP_EXPORT ServiceLocator {
public:
    static void RegisterService(Interface* core) { sCoreInterfaceService = core; }
    static void RegisterService(ExpInterface* exp) { sExportInterface = exp; }
    static void RegisterService(IPathConfigMgr* paths) { sPathConfigManagerService = paths; }

    static Interface* GetCoreInterface() { return sCoreInterfaceService; }
    static ExpInterface* GetExpInterface() { return sExportInterface; }
    static IPathConfigMgr* GetPathConfigManager() { return sPathConfigManagerService; }

    static Interface* sCoreInterfaceService;
    static ExpInterface* sExportInterface;
    static IPathConfigMgr* sPathConfigManagerService;
};

namespace sceneship {

// Path configuration folders of the export.
inline constexpr int kConverterFolderId = 20; // holds the converter's sub-folder; ends with a separator
inline constexpr int kChannelFolderId = 29;   // temporary files of the channel (solid-body files)
inline constexpr int kDocumentFolderId = 3;   // parent of the material-document folders

// The converter program below folder 20.
inline constexpr char16_t kConverterRelativePath[] = u"qvx_converter/convhost";

// The folder of that id as the host's path configuration gives it now.
WStr ConfiguredFolder(int id);

} // namespace sceneship
