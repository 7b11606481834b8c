/*
 * Holds the host services as shared static pointers: the core and the path configuration are
 * fetched when the module's statics are initialised, while the export interface stays null until
 * registered.
 */
#include "export/sceneship/service_locator.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"

Interface* ServiceLocator::sCoreInterfaceService = GetCOREInterface();
ExpInterface* ServiceLocator::sExportInterface = nullptr;
IPathConfigMgr* ServiceLocator::sPathConfigManagerService = IPathConfigMgr::GetPathConfigMgr();

namespace sceneship {

WStr ConfiguredFolder(int id) {
    IPathConfigMgr* paths = ServiceLocator::GetPathConfigManager();
    const MCHAR* folder = paths ? paths->GetDir(id) : nullptr;
    return WStr(folder);
}

} // namespace sceneship
