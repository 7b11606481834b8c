/*
 * Ties the script names of operators and generics to methods of Value, and makes five of them
 * callable as global values. A Generic enters itself in the globals table when it is constructed
 * and takes itself out again when destroyed. A call evaluates its first argument and runs the
 * stored operation on it with the remaining arguments, so virtual dispatch on that argument picks
 * the code that runs.
 */
#include "platform/ZARNScrpt/generics.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/zarnutil/textcase.h"

namespace {

struct GenericName {
    const MCHAR* name;
    Generic::Operation operation;
};

const GenericName kGenerics[] = {
    {u"+", &Value::plus_vf},
    {u"-", &Value::minus_vf},
    {u"*", &Value::times_vf},
    {u"/", &Value::div_vf},
    {u"unaryMinus", &Value::uminus_vf},
    {u"==", &Value::eq_vf},
    {u"!=", &Value::ne_vf},
    {u"<", &Value::lt_vf},
    {u">", &Value::gt_vf},
    {u"<=", &Value::le_vf},
    {u">=", &Value::ge_vf},
    {u"get", &Value::get_vf},
    {u"put", &Value::put_vf},
    {u"deleteItem", &Value::deleteItem_vf},
    {u"=", &Value::assign_vf},
    {u"as", &Value::coerce_vf},
    {u"classOf", &Value::classOf_vf},
    {u"superClassOf", &Value::superClassOf_vf},
    {u"isKindOf", &Value::isKindOf_vf},
    {u"getPropNames", &Value::getPropNames_vf},
};

} // namespace

// Scans the table from the top and compares without regard to case, so `GET` finds the entry for
// `get`. A null or unknown name gives null, which the caller must check before calling through it.
Generic::Operation find_generic(const MCHAR* name) {
    if (!name)
        return nullptr;
    for (const auto& g : kGenerics)
        if (ZarnSDK::Util::EqualsNoCase(g.name, name))
            return g.operation;
    return nullptr;
}

Generic::Generic(const MCHAR* name, Operation operation)
    : Value(&Generic_class), name_(name), operation_(operation) {
    // Goes through globals_table() because the static generics below may be constructed before the
    // `globals` pointer is set.
    globals_table()->put(Name::intern(name_), this);
}

Generic::~Generic() {
    Value* key = Name::intern(name_);
    // The name may have been given another value since, so the entry goes only if it still holds
    // this object.
    if (globals->lookup(key) == this)
        globals->remove(key);
}

Value* Generic::apply(Value** arg_list, int count, void*) {
    if (count < 1)
        throw ArgCountError(name_.data(), 1, count);
    // Only the target is evaluated here; the other arguments go on as they came. For `isKindOf x
    // Integer` the count is 2, and the operation receives one argument, `Integer`.
    Value* target = arg_list[0]->eval();
    return (target->*operation_)(arg_list + 1, count - 1);
}

void Generic::sprin1(CharStream* s) {
    s->printf(u"%s()", name_.data());
}

namespace {

// The generics scripts call by name.
Generic g_classOf(u"classOf", &Value::classOf_vf);
Generic g_superClassOf(u"superClassOf", &Value::superClassOf_vf);
Generic g_isKindOf(u"isKindOf", &Value::isKindOf_vf);
Generic g_getPropNames(u"getPropNames", &Value::getPropNames_vf);
Generic g_deleteItem(u"deleteItem", &Value::deleteItem_vf);

} // namespace
