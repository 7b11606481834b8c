/*
 * Hands out one process-wide manager behind an availability switch, and works out the private
 * package folder on each request from the stored override or the default.
 */
#include "platform/marketwell/plugin_package_manager.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"

#include <filesystem>
#include <system_error>

namespace ZarnSDK {

namespace {

bool g_available = true;

} // namespace

PluginPackageManager* PluginPackageManager::GetInstance() {
    // Switching availability off only hides the object: pointers already handed out stay valid,
    // and a folder set earlier returns with it.
    static PluginPackageManager manager;
    return g_available ? &manager : nullptr;
}

void PluginPackageManager::SetAvailable(bool available) {
    g_available = available;
}

WStr PluginPackageManager::GetPrivatePackageInstallPath() const {
    const WStr folder =
        folder_.isNull() ? WStr::FromUTF8((Util::DefaultHostRoot() / "packages").string()) : folder_;
    std::error_code ignored; // a folder that cannot be made shows when it is used
    std::filesystem::create_directories(Util::ToFsPath(folder.str()), ignored);
    return folder;
}

void PluginPackageManager::SetPrivatePackageInstallPath(const WStr& folder) {
    folder_ = folder;
}

} // namespace ZarnSDK
