// What the library sets up as it loads: its string resources and translation catalogue, and the one
// scene-script security manager.

#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zresources/resources.h"
#include "scripting/scriptguard/scriptguard.h"

namespace ZarnSDK {

namespace {

struct Resources {
    Resources() {
        Util::UseLanguagePackLocale(ModuleHandle());
        // The blocked-command texts: each a format with one string placeholder for the command.
        ResourceManager::RegisterStrings(ModuleHandle(), {{101, kBlockedCommandFormats[0]},
                                                          {102, kBlockedCommandFormats[1]},
                                                          {103, kBlockedCommandFormats[2]}});
    }
};

// In this order: the resources the manager may use, the catalogue, then the manager.
Resources g_resources;
QzarnTranslationLoader g_translations(QStringLiteral("scriptguard"));
scriptguard g_manager;

} // namespace

QzarnTranslationLoader& Translations() {
    return g_translations;
}

HINSTANCE ModuleHandle() {
    static const HINSTANCE module = ModuleHandleOf(reinterpret_cast<const void*>(&ModuleHandle));
    return module;
}

} // namespace ZarnSDK
