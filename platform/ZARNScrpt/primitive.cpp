/*
 * Keeps a list of living primitives in order of registration, next to the table of script globals.
 * Constructing a primitive enters it in both, and destroying it takes it out and may bring an
 * older one back. The functions at the end look up primitives and read or write globals by name.
 */
#include "platform/ZARNScrpt/primitive.h"

#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/thunks.h"
#include "platform/zarnutil/textcase.h"

#include <algorithm>

namespace {

// A local static is built on first use, so primitives in static storage can register whatever
// order their files are initialised in.
std::vector<Primitive*>& Primitives() {
    static std::vector<Primitive*> primitives;
    return primitives;
}

} // namespace

Primitive::Primitive(const MCHAR* name, PrimitiveFn fn, short flags)
    : Value(&Primitive_class), name_(name ? name : u""), key_(Name::intern(name_)), fn_(fn), flags_(flags) {
    Primitives().push_back(this);
    globals_table()->put(key_, this);
}

Primitive::~Primitive() {
    auto& list = Primitives();
    // Must come before the search below, or this primitive could find itself and be put back.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // A later primitive or a script may have taken the name since; that global stays.
    if (globals->lookup(key_) != this)
        return;
    globals->remove(key_);
    // An earlier primitive of the name is the global again.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->key_ == key_ || same_name((*it)->key_, key_)) {
            globals->put((*it)->key_, *it);
            break;
        }
    }
}

Value* Primitive::apply(Value** args, int count, void*) {
    // A null function or a null result both reach the script as undefined.
    Value* result = fn_ ? fn_(args, count) : nullptr;
    return result ? result : &undefined;
}

void Primitive::sprin1(CharStream* s) {
    s->printf(u"%s()", name_.data());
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
    Name* key = Name::intern(name);
    if (!value) {
        globals->remove(key);
        return;
    }
    Value* entry = globals->lookup(key);
    // Assigning through the existing thunk keeps it in the table, so code already holding it sees
    // the new value. An entry that isn't a thunk, such as a primitive, is replaced below.
    if (entry && entry->_is_thunk()) {
        Value* args[1] = {value};
        entry->assign_vf(args, 1);
        return;
    }
    globals->put(key, new GlobalThunk(key, value));
}

Value* GetGlobalValue(const MCHAR* name) {
    if (!name)
        return nullptr;
    Value* entry = globals->get(Name::intern(name));
    // A thunk may evaluate to another thunk, so this goes on until a plain value or null is left.
    while (entry && entry->_is_thunk())
        entry = entry->eval();
    return entry;
}
