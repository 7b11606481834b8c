#pragma once
// Binary resources of a module by type and id (effects, images): what a module embeds and finds again
// through its own handle. Registered when the module loads, dropped when it goes.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"
#include "platform/zresources/zresources_export.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace ZarnSDK {

class ZRESOURCES_EXPORT ModuleResources {
public:
    // Adds or replaces one resource; the bytes are copied.
    static void Register(HINSTANCE module, const MCHAR* type, UINT id, std::string_view bytes);
    // Drops the module's resources of that type.
    static void Unregister(HINSTANCE module, const MCHAR* type);
    // The bytes, or null when the module holds no such resource. Valid until the module's resources
    // of that type change.
    static const std::string* Find(HINSTANCE module, const MCHAR* type, UINT id);
};

// A module's resources of one type, registered for the module's lifetime. `anchor` is an address
// inside the module.
class ZRESOURCES_EXPORT ModuleResourceSet {
public:
    ModuleResourceSet(const void* anchor, const MCHAR* type,
                      std::initializer_list<std::pair<UINT, std::string_view>> resources);
    ~ModuleResourceSet();
    ModuleResourceSet(const ModuleResourceSet&) = delete;
    ModuleResourceSet& operator=(const ModuleResourceSet&) = delete;

    HINSTANCE Module() const { return module_; }

private:
    HINSTANCE module_;
    std::u16string type_;
};

} // namespace ZarnSDK
