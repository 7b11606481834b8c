#pragma once
// The process-wide directory of application descriptions, read from the description files found
// in the configured folders. Ids are positions in the list, which only grows, so an id names the
// same description for the life of the process.

#include "halvex/hub/src/registry/appInfo.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

class AppDir {
public:
    using Container = std::vector<std::shared_ptr<const AppInfo>>;
    using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

    static constexpr const char* kConfigPathVariable = "HALVEX_CONFIG_PATH";

    // Rescans first.
    static uint64_t getNbAppInfos();
    // Scan only while nothing has been loaded yet.
    static const AppInfo* getAppInfoById(HalvexAppInfoId id);
    static HalvexAppInfoId getAppInfoId(const AppInfoView* info);
    // Rescan, then the first description whose executable is the same file as path.
    static const AppInfo* findByExecutablePath(const std::string& path);
    static const AppInfo* findByProcessId(int32_t processId);
    // Rescan, then the newest description named appName (ASCII letter case ignored), or -1.
    static HalvexAppInfoId getLatestInfo(const char* appName);

    // The default folder (the machine-wide configuration of the family), or none.
    static std::vector<std::string> getDefaultConfigDirectoryPaths();

    // Reads one description file into list. Content problems are logged; a file whose last write
    // time cannot be read throws. Callers hold the directory lock.
    static void loadConfigFile(Container& list, const std::string& path);
    // Appends a record unless one with the same key was ever appended in this process.
    static void addAppInfo(Container& list, const std::string& name, const AppInfo::NumericVersion& version,
                           const std::string& stringVersion, const std::string& startWrapperPath,
                           const std::string& executablePath, HalvexArchitecture architecture,
                           const std::string& iconPath);
    // The file opened for reading, or a null pointer after the trace of the error.
    static FilePtr openFile(const std::string& path);
    // Appends what a scan of the configured folders finds. Callers hold the directory lock.
    static void findAllAppInfos(Container& list);
};

} // namespace Corvane
