// Who this process is: its application description and the name it gives its peers.

#include "halvex/hub/src/logging/neverDestroyed.h"
#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/appDir.h"
#include "halvex/hub/src/registry/appProcess.h"

#include <atomic>
#include <filesystem>
#include <mutex>

namespace Corvane {

namespace {

const LgTraceLevel* const kProcessLevel = registerTraceLevel("AppProcess", __FILE__);

// Null until a description is found. A failed search is not remembered, so the next call searches
// again.
std::atomic<const AppInfo*> g_localAppInfo{nullptr};

struct LocalName {
    std::mutex mutex;
    std::string name;
};

LocalName& localName() {
    static NeverDestroyed<LocalName> instance;
    return instance.get();
}

void traceNoDescription(const std::string& path) {
    traceLine(kProcessLevel, "Could not find any known application with executable path \"", path, "\".");
}

} // namespace

const AppInfo* AppProcess::getLocalAppInfo() {
    TraceScope scope(kProcessLevel, "Corvane::AppProcess::getLocalAppInfo");
    // The acquire pairs with the release below, so a thread that sees the pointer also sees what
    // was written before it was stored. Threads arriving together may each search; no lock
    // prevents that.
    if (const AppInfo* found = g_localAppInfo.load(std::memory_order_acquire))
        return found;
    const std::string path = getExecutablePath(getLocalAppProcessId());
    traceLine(kProcessLevel, "curProcessPath: ", path);
    const AppInfo* found = AppDir::findByExecutablePath(path);
    if (found)
        g_localAppInfo.store(found, std::memory_order_release);
    else
        traceNoDescription(path);
    return found;
}

// The returned reference is used after the lock is released, which works because a name that is
// not empty is never changed again.
const std::string& AppProcess::getLocalAppName() {
    TraceScope scope(kProcessLevel, "Corvane::AppProcess::getLocalAppName");
    LocalName& local = localName();
    std::lock_guard lock(local.mutex);
    if (!local.name.empty())
        return local.name;
    if (const AppInfo* info = getLocalAppInfo()) {
        local.name = info->name();
    } else {
        const std::string path = getExecutablePath(getLocalAppProcessId());
        traceNoDescription(path);
        traceLine(kProcessLevel, "Will use executable name instead.");
        // "/opt/tools/viewer.bin" gives "viewer". If the path could not be read, the name stays
        // empty and the next call works it out again.
        local.name = std::filesystem::path(path).stem().string();
    }
    traceLine(kProcessLevel, "localAppName: ", local.name);
    return local.name;
}

} // namespace Corvane
