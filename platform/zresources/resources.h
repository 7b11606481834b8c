#pragma once
// Localized resource strings: one string table per module, registered by the module when it loads.
// The host's own table belongs to the null module.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"
#include "platform/zresources/zresources_export.h"

#include "platform/zarnutil/wstr.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace ZarnSDK {

// One control of a dialog template: the host builds rollup pages from a module's templates. A control
// may name its window class (custom controls: "CustButton", "CustEdit", "CustStatus", "SpinnerControl",
// ...; empty: the kind's class) and its rectangle in the page; a page is as large as its controls reach.
struct DialogControl {
    enum class Kind { PushButton, CheckBox, Label, Edit };
    DialogControl() = default;
    DialogControl(Kind k, UINT i, WStr t = {}, WStr cls = {}, RECT r = {}, bool h = false)
        : kind(k), id(i), text(std::move(t)), windowClass(std::move(cls)), rect(r), hidden(h) {}
    Kind kind = Kind::PushButton;
    UINT id = 0;
    WStr text;
    WStr windowClass;
    RECT rect{};
    bool hidden = false;
};

class ZRESOURCES_EXPORT ResourceManager {
public:
    // Adds or replaces strings of the module's table.
    static void RegisterStrings(HINSTANCE module,
                                std::initializer_list<std::pair<UINT, const MCHAR*>> strings);
    // Drops the module's table (the module is being unloaded).
    static void UnregisterStrings(HINSTANCE module);
    // The string, or null when the module's table does not hold the id. The text stays valid until
    // the module's table changes.
    static const MCHAR* getString(UINT id, HINSTANCE module = nullptr);

    // Adds or replaces a dialog template of the module.
    static void RegisterDialog(HINSTANCE module, UINT id, std::initializer_list<DialogControl> controls);
    static void RegisterDialog(HINSTANCE module, UINT id, std::vector<DialogControl> controls);
    static void UnregisterDialogs(HINSTANCE module);
    // The template's controls, or null when the module has no template of that id. Valid until the
    // module's templates change.
    static const std::vector<DialogControl>* getDialog(UINT id, HINSTANCE module);
};

// A module's texts: its string table, registered when the module loads and dropped when it goes,
// in the host's language, and the one buffer of 256 units that a text loaded by id is copied into,
// as the host's modules keep them. `anchor` is an address inside the module.
class ZRESOURCES_EXPORT ModuleTexts {
public:
    ModuleTexts(const void* anchor, std::initializer_list<std::pair<UINT, const MCHAR*>> strings);
    ~ModuleTexts();
    ModuleTexts(const ModuleTexts&) = delete;
    ModuleTexts& operator=(const ModuleTexts&) = delete;

    HINSTANCE Module() const { return module_; }
    // The text in the buffer, which the next call overwrites; null without a module handle or text.
    const MCHAR* Load(int id);

private:
    static constexpr int kBufferSize = 256;
    HINSTANCE module_;
    MCHAR text_[kBufferSize] = {};
};

// The module (shared object) that holds the address: the handle modules use for their own resources.
ZRESOURCES_EXPORT HINSTANCE ModuleHandleOf(const void* address);

} // namespace ZarnSDK

// Copies the string into the buffer (truncated to size - 1 units plus the terminator) and returns its
// length; 0, with an empty buffer, when the string is missing.
ZRESOURCES_EXPORT int LoadStringW(HINSTANCE module, UINT id, MCHAR* buffer, int size);
