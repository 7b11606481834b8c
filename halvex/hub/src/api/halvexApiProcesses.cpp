// The calling process's identity and environment, and starting other applications.

#include "halvex/hub/src/api/exportFrame.h"
#include "halvex/hub/src/api/hubLayers.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

using namespace Corvane;

namespace {

const LgTraceLevel* const kApiLevel = registerTraceLevel("HalvexApi", __FILE__);

// Must be called inside a runExport body, because an unbound process layer throws from most of its
// operations.
AppProcessLayer& processes() {
    return *hubLayers().processes;
}

// Whether anything exists at the path, links followed. "Not found" is an answer; any other
// file-system error is not, and throws.
bool pathExists(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return true;
    // ENOTDIR means a parent in the path is not a directory. An empty path gives ENOENT, so a
    // description without an executable path counts as not found.
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
        return false;
    // A denied directory (EACCES), for example, ends up here, and Halvex_AppProcess_start then
    // returns -4 rather than -2.
    throw std::filesystem::filesystem_error("cannot check the file", path,
                                            std::error_code(errno, std::generic_category()));
}

// Escapes quotes and backslashes so that the end of the text stays clear in the trace: a"b becomes
// "a\"b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// A null array or a count of zero or less gives an empty list. A null entry within the count
// throws, as std::string cannot be built from null.
std::vector<std::string> copyTexts(const char* const* texts, int32_t count) {
    std::vector<std::string> copies;
    for (int32_t i = 0; texts && i < count; ++i) {
        if (!texts[i])
            throw std::invalid_argument("null text at position " + std::to_string(i));
        copies.emplace_back(texts[i]);
    }
    return copies;
}

HalvexAppInfoId idOf(const AppInfoView* info) {
    return info ? hubLayers().directory->getAppInfoId(info) : -1;
}

} // namespace

extern "C" {

HalvexAppInfoId Halvex_AppProcess_getLocalAppInfo(void) {
    return runExport(__func__, kApiLevel, -1, [] { return idOf(processes().getLocalAppInfo()); });
}

const char* Halvex_AppProcess_getLocalAppName(void) {
    return runExport(__func__, kApiLevel, "", []() -> const char* {
        const char* name = processes().getLocalAppName();
        // The client gets an empty text in place of null, whether the layer has no name or the
        // call fails.
        return name ? name : "";
    });
}

int32_t Halvex_AppProcess_getLocalAppProcessId(void) {
    return runExport(__func__, kApiLevel, -1, [] { return processes().getLocalAppProcessId(); });
}

const char* const* Halvex_AppProcess_getEnvironment(void) {
    return runExport(__func__, kApiLevel, nullptr, [] { return processes().getEnvironment(); });
}

// Returns the new link's id, or -1 for an unknown application, -2 for a missing wrapper or
// executable, -3 when the process layer says it cannot start, and -4 for a failed start or any
// exception, including a null argument text.
HalvexLinkId Halvex_AppProcess_start(HalvexAppInfoId appInfo, const char* const* args, int32_t argCount,
                                     const char* const* env, int32_t envCount) {
    return runExport(__func__, kApiLevel, -4, [&]() -> HalvexLinkId {
        const AppInfoView* info = hubLayers().directory->getAppInfoById(appInfo);
        if (!info) {
            traceLine(kApiLevel, "Unknown application.");
            return -1;
        }
        // Every check runs before anything is started.
        const std::string wrapper = info->getStartWrapperPath() ? info->getStartWrapperPath() : "";
        traceLine(kApiLevel, "wrapperPath: ", quoted(wrapper));
        // The wrapper is optional: an empty path skips this test, but the executable is required
        // with or without one.
        if (!wrapper.empty() && !pathExists(wrapper)) {
            traceLine(kApiLevel, "Application start wrapper not found.");
            return -2;
        }
        const std::string executable = info->getExecutablePath() ? info->getExecutablePath() : "";
        if (!pathExists(executable)) {
            traceLine(kApiLevel, "Application executable not found: ", executable);
            return -2;
        }
        if (!processes().canStart(*info)) {
            traceLine(kApiLevel, "Application not executable.");
            return -3;
        }
        const std::vector<std::string> argList = copyTexts(args, argCount);
        // A null env stays nullopt, so the child gets no list of its own; a non-null env with
        // envCount 0 passes an empty list, which is a different request.
        std::optional<std::vector<std::string>> envList;
        if (env)
            envList = copyTexts(env, envCount);
        std::shared_ptr<ChildIdHolderView> holder = processes().start(*info, argList, envList);
        // Pending is let through: the link is created while the child has yet to report its
        // process id, and takes over the holder.
        if (!holder || holder->getStatus() == ChildIdHolderView::Failed)
            return -4;
        return hubLayers().links->create(*info, std::move(holder));
    });
}

} // extern "C"
