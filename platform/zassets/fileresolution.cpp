/*
 * Finds the file an asset path refers to by trying a list of candidate places and taking the first
 * that exists. GetFullFilePath builds the list from the scene folder and the search folders held
 * by the one shared manager, so both must be set before a lookup.
 */
#include "platform/zassets/fileresolution.h"

#include "platform/zarnutil/ini.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

std::optional<std::filesystem::path> ExistingFile(const std::filesystem::path& p) {
    std::error_code ec;
    // With an error code, a missing or unreachable path counts as not found instead of throwing.
    if (!std::filesystem::is_regular_file(p, ec))
        return std::nullopt;
    const auto full = std::filesystem::absolute(p, ec);
    return ec ? p : full.lexically_normal();
}

} // namespace

IFileResolutionManager* IFileResolutionManager::GetInstance() {
    static IFileResolutionManager manager;
    return &manager;
}

void IFileResolutionManager::AddSearchFolder(ZarnSDK::AssetManagement::AssetType type, const WStr& folder) {
    search_[type].push_back(folder);
}

bool IFileResolutionManager::GetFullFilePath(WStr& path, ZarnSDK::AssetManagement::AssetType type,
                                             bool) const {
    if (path.isNull())
        return false;
    const auto given = ZarnSDK::Util::ToFsPath(path.str());
    const auto scene = ZarnSDK::Util::ToFsPath(sceneFolder_.str());
    std::vector<std::filesystem::path> candidates;
    candidates.push_back(given.is_absolute() || sceneFolder_.isNull() ? given : scene / given);
    // A path ending in a slash has no file name, so the fallbacks by name are skipped for it.
    const auto leaf = given.filename();
    if (!leaf.empty()) {
        if (!sceneFolder_.isNull())
            candidates.push_back(scene / leaf);
        if (const auto it = search_.find(type); it != search_.end()) {
            for (const auto& folder : it->second)
                candidates.push_back(ZarnSDK::Util::ToFsPath(folder.str()) / leaf);
        }
    }
    for (const auto& candidate : candidates) {
        if (const auto found = ExistingFile(candidate)) {
            // The caller's path is written on a hit alone, so a failed lookup leaves it as given.
            path = WStr::FromUTF8(found->string());
            return true;
        }
    }
    return false;
}
