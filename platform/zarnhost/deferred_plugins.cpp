/*
 * Connects the plug-in manager to a class cache file in the plug-in settings folder and prints a
 * line for each deferred module that loads. DeferPlugins sets the file that KeepDeferredClasses
 * later has the manager save.
 */
#include "platform/zarnhost/deferred_plugins.h"

#include "platform/zarnutil/utf.h"
#include "platform/zkernel/pathconfig.h"

#include <cstdio>

namespace zarnhost {

namespace {

std::filesystem::path CacheFile() {
    const MCHAR* folder = IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_PLUGCFG_DIR);
    return std::filesystem::path(ZarnSDK::Util::Utf16ToUtf8(folder ? folder : u"")) / "plugin_classes.json";
}

} // namespace

void DeferPlugins(PluginManager& plugins) {
    plugins.SetClassCache(CacheFile());
    plugins.SetOnDeferredLoad([](const PluginModule& module) {
        std::printf("deferred plug-in %s loaded: %zu classes\n", module.path.c_str(), module.classes.size());
    });
}

// A failed save is only reported on stderr; the caller is not told and carries on.
void KeepDeferredClasses(const PluginManager& plugins) {
    std::string error;
    if (!plugins.SaveClassCache(error))
        std::fprintf(stderr, "zarnhost: the plug-in class cache cannot be written: %s\n", error.c_str());
}

} // namespace zarnhost
