#pragma once
// Generic functions as script values: `classOf x`, `isKindOf x Integer`, `getPropNames x`. Calling one
// calls the generic of its first argument with the rest.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

class ZARNSCRPT_EXPORT Generic : public Value {
public:
    using Operation = Value* (Value::*)(Value** arg_list, int count);
    Generic(const MCHAR* name, Operation operation);
    ~Generic() override;
    BOOL _is_function() override { return TRUE; }
    Value* apply(Value** arg_list, int count, void* call_context = nullptr) override;
    void sprin1(CharStream* s) override;
    const WStr& name() const { return name_; }

private:
    WStr name_;
    Operation operation_;
};

// The operation of a generic's script name, or null.
ZARNSCRPT_EXPORT Generic::Operation find_generic(const MCHAR* name);
