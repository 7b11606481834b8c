#pragma once
// Processes of this machine as the hub sees them: which ones run an application's executable,
// whether one still runs, who this process is, and starting applications from their descriptions.

#include "halvex/hub/src/registry/appInfo.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Corvane {

class AppProcess {
public:
    class ChildIdHolder;
    using EnvironmentList = std::optional<std::vector<std::string>>;

    static int32_t getLocalAppProcessId();
    // Marks a remote process id that is not known.
    static constexpr int32_t getInvalidProcessId() { return -2; }
    // The runtime's own array, not a copy.
    static const char* const* getEnvironment();
    // Empty when the variable is not set.
    static std::string getEnvironmentVariable(const char* name);
    // Empty when it cannot be read (no such process, or one of another user).
    static std::string getExecutablePath(int32_t processId);
    // Adds the id of every running process whose executable is the file at executablePath.
    static void getPids(const std::string& executablePath, std::set<int32_t>& pids);
    static bool hasSameExecutablePath(const AppInfo& info, const std::string& path);
    // False for ids that are not positive, for ended processes and for zombies; reaps the
    // children this process started that have ended.
    static bool isProcessRunning(int32_t processId);

    // The description of this process's own executable, or null; found once, then kept.
    static const AppInfo* getLocalAppInfo();
    // The name this process gives its peers: its description's name, else its executable's stem.
    static const std::string& getLocalAppName();

    // Whether the start wrapper (when set) and the executable are programs this process may run.
    static bool canStart(const AppInfo& info);
    // Starts the start wrapper when the description has one, else the executable; the holder tells
    // when the started application's process id is known.
    static std::shared_ptr<ChildIdHolder> start(const AppInfo& info, const std::vector<std::string>& args,
                                                const EnvironmentList& env);
    // The new process's id, or -1 when none was started.
    static int32_t performStart(const AppInfo& info, const std::vector<std::string>& args,
                                const EnvironmentList& env);
};

} // namespace Corvane
