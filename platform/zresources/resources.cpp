/*
 * Keeps string tables and dialog templates in two process-wide maps, each keyed first by module
 * handle and then by id. A ModuleTexts finds its module from an address, fills that module's
 * string table on construction and drops it on destruction. Text flows from the table through
 * LoadStringW, which copies and truncates it, into the buffer that ModuleTexts::Load returns.
 */
#include "platform/zresources/resources.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/wstr.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>

namespace ZarnSDK {

namespace {

std::map<HINSTANCE, std::map<UINT, WStr>>& Tables() {
    static std::map<HINSTANCE, std::map<UINT, WStr>> tables;
    return tables;
}

std::map<HINSTANCE, std::map<UINT, std::vector<DialogControl>>>& Dialogs() {
    static std::map<HINSTANCE, std::map<UINT, std::vector<DialogControl>>> dialogs;
    return dialogs;
}

} // namespace

void ResourceManager::RegisterDialog(HINSTANCE module, UINT id,
                                     std::initializer_list<DialogControl> controls) {
    // The new list takes the place of the whole old template; controls are not merged.
    Dialogs()[module][id] = std::vector<DialogControl>(controls);
}

void ResourceManager::RegisterDialog(HINSTANCE module, UINT id, std::vector<DialogControl> controls) {
    Dialogs()[module][id] = std::move(controls);
}

void ResourceManager::UnregisterDialogs(HINSTANCE module) {
    Dialogs().erase(module);
}

const std::vector<DialogControl>* ResourceManager::getDialog(UINT id, HINSTANCE module) {
    // Looking up with find rather than [] means that asking for an unknown module adds no empty
    // table.
    const auto table = Dialogs().find(module);
    if (table == Dialogs().end())
        return nullptr;
    const auto entry = table->second.find(id);
    return entry == table->second.end() ? nullptr : &entry->second;
}

void ResourceManager::RegisterStrings(HINSTANCE module,
                                      std::initializer_list<std::pair<UINT, const MCHAR*>> strings) {
    // Ids already in the table but not in this list stay, so a module can register its strings in
    // several batches.
    auto& table = Tables()[module];
    for (const auto& [id, text] : strings)
        table[id] = WStr(text ? text : u"");
}

void ResourceManager::UnregisterStrings(HINSTANCE module) {
    Tables().erase(module);
}

const MCHAR* ResourceManager::getString(UINT id, HINSTANCE module) {
    const auto table = Tables().find(module);
    if (table == Tables().end())
        return nullptr;
    const auto entry = table->second.find(id);
    return entry == table->second.end() ? nullptr : entry->second.data();
}

HINSTANCE ModuleHandleOf(const void* address) {
    Dl_info info{};
    // dladdr returns 0 when no loaded object holds the address. Otherwise dli_fbase is that
    // object's load address, so addresses within one module give the same handle.
    if (!address || dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

} // namespace ZarnSDK

int LoadStringW(HINSTANCE module, UINT id, MCHAR* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    const MCHAR* text = ZarnSDK::ResourceManager::getString(id, module);
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    const std::u16string_view view(text);
    // One unit is kept back for the terminator: with size 8, "Category" (8 units) gives min(8, 7)
    // = 7 and becomes "Categor".
    const int n = static_cast<int>(std::min<size_t>(view.size(), static_cast<size_t>(size - 1)));
    std::copy_n(view.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

namespace ZarnSDK {

ModuleTexts::ModuleTexts(const void* anchor, std::initializer_list<std::pair<UINT, const MCHAR*>> strings)
    : module_(ModuleHandleOf(anchor)) {
    Util::UseLanguagePackLocale(module_);
    ResourceManager::RegisterStrings(module_, strings);
}

ModuleTexts::~ModuleTexts() {
    ResourceManager::UnregisterStrings(module_);
}

const MCHAR* ModuleTexts::Load(int id) {
    // A registered but empty text also copies 0 units, so it gives null just like a missing id.
    if (!module_ || LoadStringW(module_, static_cast<UINT>(id), text_, kBufferSize) == 0)
        return nullptr;
    return text_;
}

} // namespace ZarnSDK
