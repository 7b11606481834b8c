#pragma once
// Thunks: variables. A thunk's evaluation is its current value; "=" assigns it. A ThunkReference (&x)
// stands for a variable itself, so that a callee's by-reference parameter reads and assigns the
// caller's variable.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

class ZARNSCRPT_EXPORT Thunk : public Value {
public:
    BOOL _is_thunk() override { return TRUE; }
    Value* eval() override { return value_; }
    // "=": stores arg_list[0].
    Value* assign_vf(Value** arg_list, int count) override;
    Value* name() const { return name_; }
    void sprin1(CharStream* s) override;
    void gc_trace() override;
    Value* make_heap_permanent() override;

protected:
    Thunk(Value* name, Value* init);

private:
    Value* name_;
    Value* value_;
};

// A global variable.
class ZARNSCRPT_EXPORT GlobalThunk : public Thunk {
public:
    GlobalThunk(Value* name, Value* init) : Thunk(name, init) {}
};

// A parameter or local variable of a script function call.
class ZARNSCRPT_EXPORT LocalThunk : public Thunk {
public:
    LocalThunk(Value* name, Value* init) : Thunk(name, init) {}
};

class ZARNSCRPT_EXPORT ThunkReference : public Value {
public:
    explicit ThunkReference(Thunk* target) : Value(&ThunkReference_class), target(target) {}
    void sprin1(CharStream* s) override;
    void gc_trace() override;

    Thunk* const target;
};
