/*
 * Keeps one map of node keys and their readers, filled by registration and handed out read-only,
 * sorted by key.
 */
#include "platform/zarnhost/scene_modifiers.h"

namespace zarnhost {

namespace {

// Built on the first call, so keys can be registered during static initialization, whichever
// source file comes first.
std::map<std::string, ModifierKeyReader>& Registry() {
    static std::map<std::string, ModifierKeyReader> keys;
    return keys;
}

} // namespace

void RegisterNodeModifierKey(const std::string& key, ModifierKeyReader reader) {
    // Registering a key again replaces its earlier reader.
    Registry()[key] = std::move(reader);
}

const std::map<std::string, ModifierKeyReader>& NodeModifierKeys() {
    return Registry();
}

} // namespace zarnhost
