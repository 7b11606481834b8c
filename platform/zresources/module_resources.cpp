/*
 * Keeps the bytes of embedded resources in one process-wide map keyed by module, type and id, with
 * one mutex taken around each access. A ModuleResourceSet turns its anchor into a module handle,
 * registers its entries under that handle and removes them when destroyed. Find hands out a
 * pointer into the map, which stays usable after the lock is released because map nodes do not
 * move when other entries are added.
 */
#include "platform/zresources/module_resources.h"

#include "platform/zresources/resources.h"

#include <map>
#include <mutex>
#include <tuple>

namespace ZarnSDK {

namespace {

using Key = std::tuple<HINSTANCE, std::u16string, UINT>;

std::map<Key, std::string>& Store() {
    static std::map<Key, std::string> store;
    return store;
}

std::mutex& StoreLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

void ModuleResources::Register(HINSTANCE module, const MCHAR* type, UINT id, std::string_view bytes) {
    const std::lock_guard guard(StoreLock());
    Store()[Key{module, type ? type : u"", id}] = std::string(bytes);
}

void ModuleResources::Unregister(HINSTANCE module, const MCHAR* type) {
    const std::lock_guard guard(StoreLock());
    const std::u16string name = type ? type : u"";
    // The whole type goes, whoever registered the entries; the module's other types stay.
    std::erase_if(Store(), [&](const auto& entry) {
        return std::get<0>(entry.first) == module && std::get<1>(entry.first) == name;
    });
}

const std::string* ModuleResources::Find(HINSTANCE module, const MCHAR* type, UINT id) {
    const std::lock_guard guard(StoreLock());
    const auto found = Store().find(Key{module, type ? type : u"", id});
    return found == Store().end() ? nullptr : &found->second;
}

ModuleResourceSet::ModuleResourceSet(const void* anchor, const MCHAR* type,
                                     std::initializer_list<std::pair<UINT, std::string_view>> resources)
    : module_(ModuleHandleOf(anchor)), type_(type ? type : u"") {
    for (const auto& [id, bytes] : resources)
        ModuleResources::Register(module_, type_.c_str(), id, bytes);
}

ModuleResourceSet::~ModuleResourceSet() {
    ModuleResources::Unregister(module_, type_.c_str());
}

} // namespace ZarnSDK
