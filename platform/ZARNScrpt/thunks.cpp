/*
 * Implements a variable's cell, Thunk, and a reference to a cell, ThunkReference. A null value is
 * stored as `undefined`, so printing and tracing can use value_ without a check.
 */
#include "platform/ZARNScrpt/thunks.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/streams.h"

Thunk::Thunk(Value* name, Value* init) : Value(&Thunk_class), name_(name), value_(init ? init : &undefined) {}

Value* Thunk::assign_vf(Value** arg_list, int count) {
    // The receiver is not in `count`, so both numbers reported are one higher: two arguments read
    // as wanted 2, got 3.
    if (count != 1)
        throw ArgCountError(u"=", 2, count + 1);
    value_ = arg_list[0] ? arg_list[0] : &undefined;
    return value_;
}

void Thunk::sprin1(CharStream* s) {
    value_->sprin1(s);
}

void Thunk::gc_trace() {
    Value::gc_trace();
    gc_mark(name_);
    gc_mark(value_);
}

Value* Thunk::make_heap_permanent() {
    Value::make_heap_permanent();
    if (!value_->is_permanent())
        value_->make_heap_permanent();
    return this;
}

void ThunkReference::sprin1(CharStream* s) {
    s->puts(u"&");
    // Without a usable name, the target's current value is printed after the `&` instead.
    if (Value* name = target->name(); name && *name->to_string())
        s->puts(name->to_string());
    else
        target->eval()->sprin1(s);
}

void ThunkReference::gc_trace() {
    Value::gc_trace();
    gc_mark(target);
}
