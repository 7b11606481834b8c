// The directory of application descriptions: which folders are scanned, and the lookups.

#include "halvex/hub/src/registry/appDir.h"

#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/neverDestroyed.h"
#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/appProcess.h"
#include "halvex/hub/src/registry/fileStatus.h"
#include "halvex/hub/src/text/textConversion.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace Corvane {

namespace {

const LgTraceLevel* const kDirLevel = registerTraceLevel("AppDir", __FILE__);

// The machine-wide configuration folder of the family.
constexpr const char* kDefaultConfigFolder = "/etc/Korvell/Corvane";

struct Directory {
    std::mutex lock; // guards list; scans run wholly under it
    AppDir::Container list;
    // Set after the first scan that ends without an exception and never reset. It is atomic
    // because ensureLoaded reads it before taking the lock.
    std::atomic<bool> loaded{false};
};

// Never destroyed: the I/O thread may still look a peer up while the library unloads.
Directory& directory() {
    static NeverDestroyed<Directory> instance;
    return instance.get();
}

std::vector<std::string> splitPathList(const std::string& text) {
    std::vector<std::string> entries;
    std::istringstream in(text);
    // Splits at the first character of the separator text. Empty entries between two separators
    // are kept, a final separator adds none, and an empty text gives an empty list.
    for (std::string entry; std::getline(in, entry, getPathListSeparator()[0]);)
        entries.push_back(entry);
    return entries;
}

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k) {
        // Folds only A to Z, whatever the locale; other bytes, such as those of accented UTF-8
        // letters, must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[k]) != lower(b[k]))
            return false;
    }
    return true;
}

std::filesystem::filesystem_error listingError(const char* operation, const std::string& folder,
                                               std::error_code error) {
    return std::filesystem::filesystem_error(operation, folder, error);
}

void loadFolder(AppDir::Container& list, const std::string& folder, const struct stat& status) {
    // The whole folder is passed over, before any entry is listed. Unlike the folder check in
    // isExposedToOthers, this one makes no exception for the sticky bit.
    if (isWritableByOthers(status)) {
        LgLog::log(LgLog::Error, "Ignoring config directory " + quotedPath(folder) +
                                     ".  It can be changed by other users.");
        return;
    }
    LgLog::log(LgLog::Information, "Loading config files in directory " + quotedPath(folder));
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        throw listingError("directory_iterator::directory_iterator", folder, error);
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        const std::filesystem::path& entry = entries->path();
        const std::string entryText = entry.string();
        traceLine(kDirLevel, "Considering ", quotedPath(entryText));
        const std::string extension = entry.extension().string();
        traceLine(kDirLevel, "subItemPath.extension(): ", quotedPath(extension));
        // The extension decides first, so ".HVXCFG" is accepted and entries with other extensions
        // are not looked up on disk. An entry deleted since it was listed has no status and is
        // skipped.
        const std::optional<struct stat> entryStatus =
            equalsIgnoringAsciiCase(extension, ".hvxcfg") ? statIfExists(entryText, "status") : std::nullopt;
        if (entryStatus && S_ISREG(entryStatus->st_mode))
            AppDir::loadConfigFile(list, entryText);
        else
            traceLine(kDirLevel, "Wrong extension, or not a regular file.");
    }
    // A failed increment leaves the end iterator, so the loop stops just as it does after the last
    // entry; only this test tells the two apart. Records loaded before the failure stay in the
    // list.
    if (error)
        throw listingError("directory_iterator::operator++", folder, error);
}

// Runs read with the directory lock held and returns its result by value. The mutex is not
// recursive, so read must not call anything that takes this lock, such as ensureLoaded.
template <class Read>
auto readList(Read read) {
    Directory& dir = directory();
    std::lock_guard lock(dir.lock);
    return read(dir.list);
}

// Scans unless useLoaded and a scan has already run to its end.
void ensureLoaded(bool useLoaded) {
    // The acquire load pairs with the release store below, so callers content with an earlier scan
    // skip this lock. Two threads may both see false and scan in turn; the second then finds the
    // unchanged files already recorded and adds nothing for them.
    if (!useLoaded || !directory().loaded.load(std::memory_order_acquire)) {
        Directory& dir = directory();
        std::lock_guard lock(dir.lock);
        AppDir::findAllAppInfos(dir.list);
        // Reached only when the scan did not throw; after a failure the flag keeps its value, so a
        // first scan that failed is tried again by the next caller.
        dir.loaded.store(true, std::memory_order_release);
    }
}

} // namespace

std::vector<std::string> AppDir::getDefaultConfigDirectoryPaths() {
    TraceScope scope(kDirLevel, "Corvane::AppDir::getDefaultConfigDirectoryPaths");
    std::vector<std::string> defaultPaths{kDefaultConfigFolder};
    traceLine(kDirLevel, "defaultPaths.back(): ", defaultPaths.back());
    return defaultPaths;
}

void AppDir::findAllAppInfos(Container& list) {
    TraceScope scope(kDirLevel, "Corvane::AppDir::findAllAppInfos");
    std::vector<std::string> configPaths;
    const std::string variable = AppProcess::getEnvironmentVariable(kConfigPathVariable);
    if (!variable.empty()) {
        traceLine(kDirLevel, "Using ", kConfigPathVariable, " environment variable.");
        configPaths = splitPathList(variable);
        traceLine(kDirLevel, "Nb config paths from environment: ", configPaths.size());
    }
    const std::vector<std::string> defaults = getDefaultConfigDirectoryPaths();
    traceLine(kDirLevel, "nbDefaultPaths: ", defaults.size());
    // Environment entries come before the defaults. As addAppInfo keeps the first record of a key,
    // a description found through the environment wins over an equal one in the default folder
    // when both turn up in the same scan.
    configPaths.insert(configPaths.end(), defaults.begin(), defaults.end());
    traceLine(kDirLevel, "configPaths.size(): ", configPaths.size());

    bool defaultsDropped = false;
    for (size_t k = 0; k < configPaths.size(); ++k) {
        const std::string entry = trimmed(configPaths[k]);
        // Removes the defaults from the end of the list. With entries A, NO_DEFAULT, B and the
        // default D, the marker at k = 1 pops D, and B is still scanned. The flag limits this to
        // one time, since a second round would pop entries that came from the environment.
        if (entry == "NO_DEFAULT" && !defaultsDropped) {
            defaultsDropped = true;
            for (size_t n = 0; n < defaults.size() && configPaths.size() > k + 1; ++n) {
                traceLine(kDirLevel, "NO_DEFAULT specified.  Removing default dir ", configPaths.back());
                configPaths.pop_back();
            }
            continue;
        }
        const std::optional<struct stat> status = statIfExists(entry, "exists");
        if (!status) {
            traceLine(kDirLevel, "", quotedPath(entry), " does not exist.  Ignoring.");
        } else if (S_ISDIR(status->st_mode)) {
            loadFolder(list, entry, *status);
        } else {
            traceLine(kDirLevel, "Loading ", entry);
            // An entry that names a file directly is loaded whatever its extension; the extension
            // test applies only to files found in a folder.
            loadConfigFile(list, entry);
        }
    }
}

uint64_t AppDir::getNbAppInfos() {
    TraceScope scope(kDirLevel, "Corvane::AppDir::getNbAppInfos");
    ensureLoaded(false);
    // The lock was released after the scan, so the count may include records another thread has
    // added since. Ids below it stay valid because the list never shrinks.
    const size_t count = readList([](const Container& list) { return list.size(); });
    traceLine(kDirLevel, "ctnr.size(): ", count);
    return count;
}

const AppInfo* AppDir::getAppInfoById(HalvexAppInfoId id) {
    ensureLoaded(true);
    return readList([id](const Container& list) -> const AppInfo* {
        // The sign is tested before the cast, which would turn -1 into a huge index. An id equal
        // to the list size is already out of range and gives null.
        return id >= 0 && static_cast<uint64_t>(id) < list.size() ? list[static_cast<size_t>(id)].get()
                                                                  : nullptr;
    });
}

HalvexAppInfoId AppDir::getAppInfoId(const AppInfoView* info) {
    if (!info)
        return -1;
    ensureLoaded(true);
    return readList([info](const Container& list) -> HalvexAppInfoId {
        // Compares addresses, not contents, so a separate object with equal fields is not found.
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].get() == info)
                return static_cast<HalvexAppInfoId>(k);
        return -1;
    });
}

const AppInfo* AppDir::findByExecutablePath(const std::string& path) {
    TraceScope scope(kDirLevel, "Corvane::AppDir::findByExecutablePath");
    traceLine(kDirLevel, "executablePath: ", path);
    if (path.empty()) {
        traceLine(kDirLevel, "Path is empty.  Nothing to find.");
        return nullptr;
    }
    // The one rescan of this search; the lookups below use the list as loaded. Each takes the lock
    // only briefly, so it is not held while paths are compared.
    const uint64_t count = getNbAppInfos();
    for (uint64_t id = 0; id < count; ++id) {
        const AppInfo* info = getAppInfoById(static_cast<HalvexAppInfoId>(id));
        if (info && AppProcess::hasSameExecutablePath(*info, path)) {
            traceLine(kDirLevel, "Found.");
            return info;
        }
    }
    return nullptr;
}

const AppInfo* AppDir::findByProcessId(int32_t processId) {
    // An empty path for the process ends the search at once with null, without a rescan.
    return findByExecutablePath(AppProcess::getExecutablePath(processId));
}

HalvexAppInfoId AppDir::getLatestInfo(const char* appName) {
    TraceScope scope(kDirLevel, "Corvane::AppDir::getLatestInfo");
    if (!appName)
        return -1;
    traceLine(kDirLevel, "appName: ", appName);
    const uint64_t count = getNbAppInfos();
    HalvexAppInfoId latest = -1;
    AppInfo::NumericVersion latestVersion{};
    for (uint64_t k = 0; k < count; ++k) {
        const auto id = static_cast<HalvexAppInfoId>(k);
        const AppInfo* info = getAppInfoById(id);
        if (!info || !equalsIgnoringAsciiCase(info->name(), appName))
            continue;
        if (latest < 0 || info->getNumericVersion() > latestVersion) {
            latest = id;
            latestVersion = info->getNumericVersion();
        }
    }
    traceLine(kDirLevel, "latestInfo: ", latest);
    return latest;
}

} // namespace Corvane
