#include "platform/ZARNScrpt/primitive.h"

#include "platform/zarnutil/textcase.h"

#include <algorithm>

namespace {

std::vector<Primitive*>& Primitives() {
    static std::vector<Primitive*> primitives;
    return primitives;
}

std::vector<std::pair<WStr, Value*>>& Globals() {
    static std::vector<std::pair<WStr, Value*>> globals;
    return globals;
}

} // namespace

Primitive::Primitive(const MCHAR* name, PrimitiveFn fn, short flags)
    : Value(Constant{}), name_(name ? name : u""), fn_(fn), flags_(flags) {
    Primitives().push_back(this);
}

Primitive::~Primitive() {
    auto& list = Primitives();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Value* Primitive::apply(Value** args, int count) {
    Value* result = fn_ ? fn_(args, count) : nullptr;
    return result ? result : &undefined;
}

Primitive* FindPrimitive(const MCHAR* name) {
    if (!name)
        return nullptr;
    // The latest registration of a name wins, as a script redefining a function expects.
    const auto& list = Primitives();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (ZarnSDK::Util::EqualsNoCase((*it)->GetName().str(), name))
            return *it;
    }
    return nullptr;
}

void SetGlobalValue(const MCHAR* name, Value* value) {
    if (!name)
        return;
    auto& globals = Globals();
    globals.erase(
        std::remove_if(globals.begin(), globals.end(),
                       [&](const auto& g) { return ZarnSDK::Util::EqualsNoCase(g.first.str(), name); }),
        globals.end());
    if (value)
        globals.emplace_back(WStr(name), value->make_heap_permanent());
}

Value* GetGlobalValue(const MCHAR* name) {
    for (const auto& [n, v] : Globals()) {
        if (name && ZarnSDK::Util::EqualsNoCase(n.str(), name))
            return v;
    }
    return nullptr;
}
