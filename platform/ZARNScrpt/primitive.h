#pragma once
// Script functions written in C++: a Primitive is the global of its name (without regard to case)
// while it lives. Arguments arrive as the positional values, then keyarg_marker_value, then name and
// value pairs. Primitives are made in static storage, when their module loads.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value.h"

using PrimitiveFn = Value* (*)(Value** arg_list, int count);

// What a primitive does that a host may keep embedded source from doing (embedded_guard.h).
inline constexpr short PRIM_SYSTEM_COMMAND = 0x0100;     // starts programs, or opens files in them
inline constexpr short PRIM_WRITES_FILE = 0x0200;        // writes the file its first argument names
inline constexpr short PRIM_WRITES_SECOND_FILE = 0x0400; // writes the file its second argument names

class ZARNSCRPT_EXPORT Primitive : public Value {
public:
    Primitive(const MCHAR* name, PrimitiveFn fn, short flags = 0);
    ~Primitive() override;

    BOOL _is_function() override { return TRUE; }
    Value* apply(Value** args, int count, void* call_context = nullptr) override;
    void sprin1(CharStream* s) override;
    const WStr& GetName() const { return name_; }
    short GetFlags() const { return flags_; }

private:
    WStr name_;
    Value* key_;
    PrimitiveFn fn_;
    short flags_;
};

// The primitive of that name, or null.
ZARNSCRPT_EXPORT Primitive* FindPrimitive(const MCHAR* name);

// Global variables by name (a global thunk each); null removes the variable.
ZARNSCRPT_EXPORT void SetGlobalValue(const MCHAR* name, Value* value);
// The current value of a global of that name, or null.
ZARNSCRPT_EXPORT Value* GetGlobalValue(const MCHAR* name);
