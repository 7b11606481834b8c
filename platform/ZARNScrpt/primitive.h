#pragma once
// Script functions written in C++: a Primitive registers its name (without regard to case) while it
// lives. Arguments arrive as the positional values, then keyarg_marker_value, then name and value pairs.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value.h"

using PrimitiveFn = Value* (*)(Value** arg_list, int count);

class ZARNSCRPT_EXPORT Primitive : public Value {
public:
    Primitive(const MCHAR* name, PrimitiveFn fn, short flags = 0);
    ~Primitive() override;

    ValueKind Kind() const override { return ValueKind::Function; }
    Value* apply(Value** args, int count) override;
    WStr Format() const override { return name_; }
    const WStr& GetName() const { return name_; }
    short GetFlags() const { return flags_; }

private:
    WStr name_;
    PrimitiveFn fn_;
    short flags_;
};

// The primitive of that name, or null.
ZARNSCRPT_EXPORT Primitive* FindPrimitive(const MCHAR* name);

// Global variables scripts can read by name; the value is made permanent. Null removes the variable.
ZARNSCRPT_EXPORT void SetGlobalValue(const MCHAR* name, Value* value);
ZARNSCRPT_EXPORT Value* GetGlobalValue(const MCHAR* name);
