/*
 * Declares script numbers as immutable objects, each wrapping one C++ value. The base class holds
 * the operators, written once for mixed kinds, and reaches the operands through the to_
 * conversions that each number class overrides. Printing and negation depend on the kind and are
 * left to the classes themselves. Code that needs a number calls intern on the wanted class, or
 * integer_result when the size decides the kind.
 */
#pragma once
// Numbers: Integer (32 bits), Integer64, IntegerPtr (pointer-sized), Float (single precision) and
// Double. Arithmetic takes the wider of the two kinds (Integer, IntegerPtr, Integer64, Float, Double);
// an Integer result that does not fit 32 bits becomes an Integer64, a 64-bit overflow is an error.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

#include <cstdint>

// The operators identify the operands by their class tag, so a new number class would also need a
// place in the ranking in numbers.cpp.
class ZARNSCRPT_EXPORT Number : public Value {
public:
    using Value::Value;
    Value* plus_vf(Value** arg_list, int count) override;
    Value* minus_vf(Value** arg_list, int count) override;
    Value* times_vf(Value** arg_list, int count) override;
    Value* div_vf(Value** arg_list, int count) override;
    Value* eq_vf(Value** arg_list, int count) override;
    Value* ne_vf(Value** arg_list, int count) override;
    Value* lt_vf(Value** arg_list, int count) override;
    Value* gt_vf(Value** arg_list, int count) override;
    Value* le_vf(Value** arg_list, int count) override;
    Value* ge_vf(Value** arg_list, int count) override;
    Value* coerce_vf(Value** arg_list, int count) override;
    // True for any two numbers, whatever their kinds, since the comparison operators convert both
    // sides.
    BOOL comparable(Value* other) override;
    std::size_t hash_key() override;
    // Change it together with hash_key: numbers that are the same key must hash alike.
    bool same_key(Value* other) override;
};

class ZARNSCRPT_EXPORT Integer : public Number {
public:
    explicit Integer(int v) : Number(&Integer_class), value(v) {}
    // Small values are shared.
    static Integer* intern(int v);
    int to_int() override { return value; }
    std::int64_t to_int64() override { return value; }
    // Widening from int, so unlike the conversions of the larger kinds this loses nothing.
    std::intptr_t to_intptr() override { return value; }
    float to_float() override { return static_cast<float>(value); }
    double to_double() override { return value; }
    void sprin1(CharStream* s) override;
    Value* uminus_vf(Value** arg_list, int count) override;

    // Has to stay const, because one shared object may stand for the same small value in many
    // places.
    const int value;
};

class ZARNSCRPT_EXPORT Integer64 : public Number {
public:
    explicit Integer64(std::int64_t v) : Number(&Integer64_class), value(v) {}
    static Integer64* intern(std::int64_t v);
    // Throws a conversion error when the value does not fit 32 bits; it never cuts off the upper
    // half.
    int to_int() override;
    std::int64_t to_int64() override { return value; }
    std::intptr_t to_intptr() override { return static_cast<std::intptr_t>(value); }
    // Float keeps 24 significant bits, so larger integers are rounded: 16777217 becomes 16777216.
    float to_float() override { return static_cast<float>(value); }
    double to_double() override { return static_cast<double>(value); }
    void sprin1(CharStream* s) override;
    Value* uminus_vf(Value** arg_list, int count) override;

    const std::int64_t value;
};

class ZARNSCRPT_EXPORT IntegerPtr : public Number {
public:
    explicit IntegerPtr(std::intptr_t v) : Number(&IntegerPtr_class), value(v) {}
    static IntegerPtr* intern(std::intptr_t v);
    // Range checked like the conversion in Integer64.
    int to_int() override;
    std::int64_t to_int64() override { return value; }
    std::intptr_t to_intptr() override { return value; }
    float to_float() override { return static_cast<float>(value); }
    double to_double() override { return static_cast<double>(value); }
    void sprin1(CharStream* s) override;
    Value* uminus_vf(Value** arg_list, int count) override;

    const std::intptr_t value;
};

class ZARNSCRPT_EXPORT Float : public Number {
public:
    explicit Float(float v) : Number(&Float_class), value(v) {}
    static Float* intern(float v);
    int to_int() override;
    std::int64_t to_int64() override;
    // Goes through to_int64, so NaN and values beyond 64 bits throw before the cast.
    std::intptr_t to_intptr() override { return static_cast<std::intptr_t>(to_int64()); }
    float to_float() override { return value; }
    double to_double() override { return value; }
    void sprin1(CharStream* s) override;
    Value* uminus_vf(Value** arg_list, int count) override;

    const float value;
};

class ZARNSCRPT_EXPORT Double : public Number {
public:
    explicit Double(double v) : Number(&Double_class), value(v) {}
    static Double* intern(double v);
    // Drops the fraction towards zero, 2.9 to 2 and -2.9 to -2, and throws for NaN or a value out
    // of range.
    int to_int() override;
    std::int64_t to_int64() override;
    std::intptr_t to_intptr() override { return static_cast<std::intptr_t>(to_int64()); }
    // Rounds to single precision, so converting back to double need not give the same number.
    float to_float() override { return static_cast<float>(value); }
    double to_double() override { return value; }
    void sprin1(CharStream* s) override;
    Value* uminus_vf(Value** arg_list, int count) override;

    const double value;
};

// True for the five number classes.
ZARNSCRPT_EXPORT bool is_number(Value* v);
// An integer value of the narrowest kind that holds it (Integer or Integer64).
ZARNSCRPT_EXPORT Value* integer_result(std::int64_t v);
