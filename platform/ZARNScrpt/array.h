#pragma once
// Arrays: ordered, growable collections indexed from 1.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

#include <vector>

class ZARNSCRPT_EXPORT Array : public Value {
public:
    explicit Array(int capacity = 0);
    int size() const { return static_cast<int>(items_.size()); }
    // Item i counted from 0; undefined beyond the end.
    Value* operator[](int i) const;
    void append(Value* v) { items_.push_back(v ? v : &undefined); }
    // Stores item i counted from 0, growing the array with undefined as needed.
    void assign(int i, Value* v);

    BOOL _is_collection() override { return TRUE; }
    void map(ValueMapper& mapper) override;
    void sprin1(CharStream* s) override;
    Value* get_vf(Value** arg_list, int count) override;
    Value* put_vf(Value** arg_list, int count) override;
    // deleteItem a i: removes item i; the later items move down.
    Value* deleteItem_vf(Value** arg_list, int count) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* getPropNames_vf(Value** arg_list, int count) override;
    void gc_trace() override;
    Value* make_heap_permanent() override;

private:
    std::vector<Value*> items_;
};

// The 1-based script index of arg_list[0] as a 0-based one; an error below 1 or past the limit.
ZARNSCRPT_EXPORT int script_index(Value* index, const MCHAR* what);
