#pragma once
// Text values: String (UTF-16 text) and Name (#name), one Name object per text.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

class ZARNSCRPT_EXPORT String : public Value {
public:
    explicit String(WStr v) : Value(&String_class), value_(std::move(v)) {}
    const MCHAR* to_string() override { return value_.data(); }
    const WStr& text() const { return value_; }
    void sprin1(CharStream* s) override;
    void print(CharStream* s) override;
    Value* plus_vf(Value** arg_list, int count) override;
    Value* eq_vf(Value** arg_list, int count) override;
    Value* ne_vf(Value** arg_list, int count) override;
    Value* lt_vf(Value** arg_list, int count) override;
    Value* gt_vf(Value** arg_list, int count) override;
    Value* le_vf(Value** arg_list, int count) override;
    Value* ge_vf(Value** arg_list, int count) override;
    // s[i]: the i-th character (1-based) as a String.
    Value* get_vf(Value** arg_list, int count) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* coerce_vf(Value** arg_list, int count) override;
    std::size_t hash_key() override;
    bool same_key(Value* other) override;

private:
    WStr value_;
};

// A name. Names compare and look up without regard to case; intern gives one object per text, kept
// for good.
class ZARNSCRPT_EXPORT Name : public Value {
public:
    static Name* intern(const MCHAR* text);
    static Name* intern(const WStr& text) { return intern(text.data()); }
    const MCHAR* to_string() override { return value_.data(); }
    const WStr& text() const { return value_; }
    void sprin1(CharStream* s) override;
    Value* eq_vf(Value** arg_list, int count) override;
    Value* ne_vf(Value** arg_list, int count) override;
    std::size_t hash_key() override;
    bool same_key(Value* other) override;

private:
    explicit Name(const WStr& v) : Value(&Name_class), value_(v) {}
    WStr value_;
};

// Names the engine itself uses.
ZARNSCRPT_EXPORT extern Name* n_count;
ZARNSCRPT_EXPORT extern Name* n_propCaseSensitiveName;
ZARNSCRPT_EXPORT extern Name* n_nestedPropCaseSensitiveName;

// The text of a #name or $name literal after its sign: the name itself, or quoted when it is not an
// identifier ('' for a quote inside).
ZARNSCRPT_EXPORT WStr name_literal_text(const WStr& text);

// Names compare by their text without regard to case.
ZARNSCRPT_EXPORT bool same_name(Value* a, Value* b);
