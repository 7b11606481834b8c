// The application directory and the fields of its descriptions.

#include "halvex/hub/src/api/callerMemory.h"
#include "halvex/hub/src/api/exportFrame.h"
#include "halvex/hub/src/api/hubLayers.h"

#include <map>
#include <string>

using namespace Corvane;

namespace {

const LgTraceLevel* const kApiLevel = registerTraceLevel("HalvexApi", __FILE__);

// Stands in for a missing text, so the text getters return a valid pointer even for an unknown id
// or after an exception.
const char* const kEmpty = "";

// Called only inside runExport bodies, so an exception raised here ends as the export's failure
// value.
AppDirLayer& directory() {
    return *hubLayers().directory;
}

// The description of an id, or null after the "Not found." trace line.
const AppInfoView* findInfo(HalvexAppInfoId id, bool traceMissing = true) {
    const AppInfoView* info = directory().getAppInfoById(id);
    if (!info && traceMissing)
        traceLine(kApiLevel, "Not found.");
    return info;
}

const char* orEmpty(const char* text) {
    return text ? text : kEmpty;
}

// One text field of a description, or "" for an unknown id.
const char* textField(const char* exportName, HalvexAppInfoId id, const char* (AppInfoView::*field)() const,
                      bool traceMissing = true,
                      std::source_location where = std::source_location::current()) {
    // The default argument captures the location where textField is called, so the entry trace
    // points at the exported getter and not at this helper. The text is not copied: the caller
    // receives the very pointer the field getter returned.
    return runExport(
        exportName, kApiLevel, kEmpty,
        [&] {
            const AppInfoView* info = findInfo(id, traceMissing);
            return info ? orEmpty((info->*field)()) : kEmpty;
        },
        where);
}

// Touches only A to Z, so the result does not depend on the locale and bytes outside ASCII stay as
// they are.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

extern "C" {

// Ids are the positions 0 to total - 1. The return value is the total even when the array is null
// or shorter, so a caller can ask for the size first; 0 also comes back after an exception.
int64_t Halvex_AppDir_getAllInfos(HalvexAppInfoId* ids, uint64_t count) {
    return runExport(__func__, kApiLevel, 0, [&] {
        const uint64_t total = directory().getNbAppInfos();
        std::vector<int64_t> all(total);
        for (uint64_t i = 0; i < total; ++i)
            all[i] = static_cast<int64_t>(i);
        return fillIdArray(all, ids, count);
    });
}

int64_t Halvex_AppDir_getAllLatestInfos(HalvexAppInfoId* ids, uint64_t count) {
    return runExport(__func__, kApiLevel, 0, [&] {
        const uint64_t total = directory().getNbAppInfos();
        struct Latest {
            HalvexAppInfoId id;
            std::array<uint32_t, 4> version;
        };
        std::map<std::string, Latest> latestByName;
        for (uint64_t i = 0; i < total; ++i) {
            const auto id = static_cast<HalvexAppInfoId>(i);
            const AppInfoView* info = directory().getAppInfoById(id);
            if (!info)
                continue;
            const Latest candidate{id, info->getNumericVersion()};
            // emplace leaves an existing entry alone and returns it, so the version test is needed
            // only when the name was already there. Descriptions without a name share the empty
            // key.
            auto [it, added] = latestByName.emplace(asciiLower(orEmpty(info->getName())), candidate);
            if (!added && candidate.version > it->second.version) // level by level; a tie keeps the earlier
                it->second = candidate;
        }
        std::vector<int64_t> latest;
        // The map is sorted by its key, so the ids come out in order of lower-cased name, not in
        // ascending order.
        for (const auto& [name, entry] : latestByName)
            latest.push_back(entry.id);
        return fillIdArray(latest, ids, count);
    });
}

HalvexAppInfoId Halvex_AppDir_getLatestInfo(const char* appName) {
    // A null name gives -1 without asking the directory, the same value an exception gives.
    return runExport(__func__, nullptr, -1,
                     [&]() -> HalvexAppInfoId { return appName ? directory().getLatestInfo(appName) : -1; });
}

const char* Halvex_AppInfo_getName(HalvexAppInfoId id) {
    return textField(__func__, id, &AppInfoView::getName);
}

// The only getter that does not trace a miss.
const char* Halvex_AppInfo_getStringVersion(HalvexAppInfoId id) {
    return textField(__func__, id, &AppInfoView::getStringVersion, false);
}

const char* Halvex_AppInfo_getStartWrapperPath(HalvexAppInfoId id) {
    return textField(__func__, id, &AppInfoView::getStartWrapperPath);
}

const char* Halvex_AppInfo_getExecutablePath(HalvexAppInfoId id) {
    return textField(__func__, id, &AppInfoView::getExecutablePath);
}

const char* Halvex_AppInfo_getIconPath(HalvexAppInfoId id) {
    return textField(__func__, id, &AppInfoView::getIconPath);
}

int32_t Halvex_AppInfo_getNumericVersion(HalvexAppInfoId id, uint32_t* levels, uint64_t count) {
    return runExport(__func__, kApiLevel, -1, [&] {
        const AppInfoView* info = findInfo(id);
        if (!info)
            return -1;
        const std::array<uint32_t, 4> version = info->getNumericVersion();
        if (levels) {
            for (uint64_t k = 0; k < count; ++k)
                levels[k] = k < version.size() ? version[k] : 0;
        }
        return static_cast<int32_t>(version.size());
    });
}

// An unknown id and an exception both yield 2, so a caller cannot tell them from a description
// that reports 2 itself.
int32_t Halvex_AppInfo_getArchitecture(HalvexAppInfoId id) {
    return runExport(__func__, kApiLevel, 2, [&] {
        const AppInfoView* info = findInfo(id);
        return info ? info->getArchitecture() : 2;
    });
}

// 0 covers an application that is not installed, an unknown id and a failed call alike.
int32_t Halvex_AppInfo_isInstalled(HalvexAppInfoId id) {
    return runExport(__func__, kApiLevel, 0, [&] {
        const AppInfoView* info = findInfo(id);
        return info && info->isInstalled() ? 1 : 0;
    });
}

} // extern "C"
