/*
 * Implements the script array as a growable vector of value pointers in which append and assign
 * store undefined in place of null, so printing, marking and mapping follow each item without a
 * check. Script calls bring indices counted from 1, which script_index checks and turns into
 * positions from 0 before operator[] or assign uses them. Reading past the end gives undefined,
 * while storing past it grows the vector.
 */
#include "platform/ZARNScrpt/array.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/print_guard.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"

namespace {

// Script indices beyond this are refused rather than grown into.
constexpr std::int64_t kMaxIndex = 1 << 26;

} // namespace

ValueMetaClass Array_class(u"Array");

int script_index(Value* index, const MCHAR* what) {
    if (!is_number(index))
        throw TypeError(WStr(what) + u" index must be a number, got:", index);
    // The range is tested on the 64-bit value, so a huge index is refused instead of wrapping when
    // narrowed to int. Index 1 gives 0, and the largest accepted, 67108864, gives 67108863.
    const std::int64_t i = index->to_int64();
    if (i < 1)
        throw RuntimeError(WStr(what) +
                           WStr::Format(u" index must be >= 1, got: %lld", static_cast<long long>(i)));
    if (i > kMaxIndex)
        throw RuntimeError(WStr(what) + WStr::Format(u" index too large: %lld", static_cast<long long>(i)));
    return static_cast<int>(i - 1);
}

Array::Array(int capacity) : Value(&Array_class) {
    if (capacity > 0)
        items_.reserve(static_cast<size_t>(capacity));
}

Value* Array::operator[](int i) const {
    return (i >= 0 && i < size()) ? items_[static_cast<size_t>(i)] : static_cast<Value*>(&undefined);
}

void Array::assign(int i, Value* v) {
    if (i < 0)
        return;
    // With 2 items, assign(4, v) resizes to 5: slots 2 and 3 become undefined and slot 4 takes v.
    if (i >= size())
        items_.resize(static_cast<size_t>(i) + 1, &undefined);
    items_[static_cast<size_t>(i)] = v ? v : &undefined;
}

void Array::map(ValueMapper& mapper) {
    // Indexed, so that a mapper that grows the array does not invalidate the walk.
    for (size_t i = 0; i < items_.size(); ++i)
        mapper.map(items_[i]);
}

void Array::sprin1(CharStream* s) {
    // An array can contain itself, directly or through another array, and printing it would then
    // recurse without end; when the guard is not entered, the short form ends the descent.
    const PrintGuard guard(this);
    if (!guard.Entered()) {
        s->puts(u"#(...)");
        return;
    }
    s->puts(u"#(");
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i)
            s->puts(u", ");
        items_[i]->sprin1(s);
    }
    s->puts(u")");
}

Value* Array::get_vf(Value** arg_list, int count) {
    // The error's counts include the array itself, which arg_list leaves out, hence 2 wanted for
    // one index.
    if (count != 1)
        throw ArgCountError(u"get", 2, count + 1);
    return (*this)[script_index(arg_list[0], u"Array")];
}

Value* Array::put_vf(Value** arg_list, int count) {
    if (count != 2)
        throw ArgCountError(u"put", 3, count + 1);
    assign(script_index(arg_list[0], u"Array"), arg_list[1]);
    return arg_list[1];
}

Value* Array::deleteItem_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"deleteItem", 2, count + 1);
    const int i = script_index(arg_list[0], u"Array");
    // Unlike get, which gives undefined past the end, erase needs an existing item. The message
    // adds 1 to return to the script's numbering.
    if (i >= size())
        throw RuntimeError(WStr::Format(u"deleteItem: the array has no item %d", i + 1));
    items_.erase(items_.begin() + i);
    return this;
}

Value* Array::get_property(Value** arg_list, int count) {
    if (same_name(arg_list[0], n_count))
        return Integer::intern(size());
    return Value::get_property(arg_list, count);
}

Value* Array::getPropNames_vf(Value**, int) {
    auto* names = new Array;
    names->append(n_count);
    return names;
}

void Array::gc_trace() {
    Value::gc_trace();
    // Items must be marked through the array that holds them, or a collection could free values
    // still in use.
    for (Value* v : items_)
        gc_mark(v);
}

Value* Array::make_heap_permanent() {
    Value::make_heap_permanent();
    // Values that are already permanent are skipped, so an item held twice is not converted again.
    for (Value* v : items_)
        if (!v->is_permanent())
            v->make_heap_permanent();
    return this;
}
