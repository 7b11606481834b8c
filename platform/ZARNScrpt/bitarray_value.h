#pragma once
// Bit arrays: #{1, 3..5}, indexed from 1. A collection whose elements are the numbers of its set bits.

#include "geometry/bitarray.h"
#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

class ZARNSCRPT_EXPORT BitArrayValue : public Value {
public:
    BitArrayValue() : Value(&BitArrayValue_class) {}
    explicit BitArrayValue(const BitArray& bits) : Value(&BitArrayValue_class), bits(bits) {}

    BOOL _is_collection() override { return TRUE; }
    BitArray& to_bitarray() override { return bits; }
    void map(ValueMapper& mapper) override;
    void sprin1(CharStream* s) override;
    // b[i] is true when bit i is set; b[i] = true sets it, growing the array.
    Value* get_vf(Value** arg_list, int count) override;
    Value* put_vf(Value** arg_list, int count) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* eq_vf(Value** arg_list, int count) override;

    BitArray bits;
};
