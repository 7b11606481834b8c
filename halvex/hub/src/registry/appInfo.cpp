/*
 * Stores the values of one application description and tells on request whether its executable is
 * present on disk.
 */
#include "halvex/hub/src/registry/appInfo.h"

#include "halvex/hub/src/registry/fileStatus.h"

namespace Corvane {

AppInfo::AppInfo(std::string name, NumericVersion numericVersion, std::string stringVersion,
                 std::string startWrapperPath, std::string executablePath, HalvexArchitecture architecture,
                 std::string iconPath)
    : m_name(std::move(name)), m_numericVersion(numericVersion), m_stringVersion(std::move(stringVersion)),
      m_startWrapperPath(std::move(startWrapperPath)), m_executablePath(std::move(executablePath)),
      m_architecture(architecture), m_iconPath(std::move(iconPath)) {}

// Looks at the disk on each call, so the answer follows later installs and removals. A directory
// at that path counts as not installed.
bool AppInfo::isInstalled() const {
    const std::optional<struct stat> status = statIfExists(m_executablePath, "status");
    return status && S_ISREG(status->st_mode);
}

} // namespace Corvane
