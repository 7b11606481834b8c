#pragma once
// The host's deferred loading of plug-in modules (--defer-plugins): the class cache in the plug-in
// settings folder, and what the host says as a deferred module arrives.

#include "platform/zarnhost/plugin_manager.h"

namespace zarnhost {

// Before the plug-in folders are loaded.
void DeferPlugins(PluginManager& plugins);
// After they are: the class lists of the modules that may be deferred, for the next run.
void KeepDeferredClasses(const PluginManager& plugins);

} // namespace zarnhost
