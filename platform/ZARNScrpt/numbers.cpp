/*
 * Implements number arithmetic, comparison, conversion and printing. A binary operator checks its
 * operand, takes the higher Rank of the two numbers and works in int64 or in double; the result is
 * then made in the kind of that rank. Integers can only leave their kind upwards, through
 * integer_result, while a real number that does not fit an integer kind is an error. Hashing and
 * key equality follow a stricter rule than the == operator, so the two must be changed with care.
 */
#include "platform/ZARNScrpt/numbers.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// The kinds in the order arithmetic widens them.
enum Rank { kInteger, kIntegerPtr, kInteger64, kFloat, kDouble, kNotANumber };

// The order of the enum matters: callers take std::max of two ranks and test for real numbers with
// >= kFloat. The kind that is not a number comes last and must be ruled out before such a test.
Rank RankOf(Value* v) {
    if (v->tag == &Integer_class)
        return kInteger;
    if (v->tag == &IntegerPtr_class)
        return kIntegerPtr;
    if (v->tag == &Integer64_class)
        return kInteger64;
    if (v->tag == &Float_class)
        return kFloat;
    if (v->tag == &Double_class)
        return kDouble;
    return kNotANumber;
}

// Checks the single right operand for arithmetic and ordering. Anything but a number is reported
// as a missing method, so later code can convert it freely.
Value* OperandOf(Value* self, Value** arg_list, int count, const MCHAR* generic) {
    if (count != 1)
        throw ArgCountError(generic, 2, count + 1);
    if (RankOf(arg_list[0]) == kNotANumber)
        throw NoMethodError(generic, arg_list[0]);
    (void)self;
    return arg_list[0];
}

Value* OfRank(Rank rank, std::int64_t i) {
    switch (rank) {
    case kIntegerPtr:
        return IntegerPtr::intern(static_cast<std::intptr_t>(i));
    case kInteger64:
        return Integer64::intern(i);
    // Integer results may widen here: 2147483647 + 1 is computed in 64 bits as 2147483648 and
    // becomes an Integer64.
    default:
        return integer_result(i);
    }
}

Value* OfRank(Rank rank, double d) {
    // Float work is done in double and narrowed once at the end.
    return rank == kFloat ? static_cast<Value*>(Float::intern(static_cast<float>(d))) : Double::intern(d);
}

[[noreturn]] void Overflow(const MCHAR* generic) {
    throw RuntimeError(WStr(u"Integer overflow in \"") + WStr(generic) + u"\"");
}

// One arithmetic generic over two numbers of any kinds.
template <class IntOp, class RealOp>
Value* Arithmetic(Value* a, Value** arg_list, int count, const MCHAR* generic, IntOp intOp, RealOp realOp) {
    Value* b = OperandOf(a, arg_list, count, generic);
    // For Integer 5 and Float 2.5 the rank is kFloat, so both become double and 7.5 comes back as
    // a Float. For Integer and Integer64 the work stays exact in 64 bits.
    const Rank rank = std::max(RankOf(a), RankOf(b));
    if (rank >= kFloat)
        return OfRank(rank, realOp(a->to_double(), b->to_double()));
    std::int64_t r = 0;
    // An intOp returns false when the result does not fit 64 bits, and r must not be used then.
    if (!intOp(a->to_int64(), b->to_int64(), r))
        Overflow(generic);
    return OfRank(rank, r);
}

template <class Compare>
Value* Comparison(Value* a, Value** arg_list, int count, const MCHAR* generic, Compare compare) {
    Value* b = OperandOf(a, arg_list, count, generic);
    // Two integers are compared exactly. As soon as one side is real both go through double, which
    // rounds integers beyond 2^53.
    if (std::max(RankOf(a), RankOf(b)) >= kFloat)
        return bool_result(compare(a->to_double(), b->to_double()));
    return bool_result(compare(a->to_int64(), b->to_int64()));
}

bool NumericallyEqual(Value* a, Value* b) {
    // A value that is not a number is simply unequal, where the ordering operators throw.
    if (RankOf(b) == kNotANumber)
        return false;
    if (std::max(RankOf(a), RankOf(b)) >= kFloat)
        return a->to_double() == b->to_double();
    return a->to_int64() == b->to_int64();
}

// Shortest text that reads back as the same number, with a decimal point when it has none.
template <class T>
WStr RealText(T v) {
    char buf[40];
    // Formatting in the value's own type matters: the Float 0.1 prints as 0.1, but widened to
    // double it would print as 0.10000000149011612.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, ec == std::errc() ? end : buf);
    // The n in the set catches "inf" and "nan", which must not get a decimal point. 1 becomes
    // "1.0", while "1e+20" is left as it is.
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return WStr::FromUTF8(text);
}

// A real number truncated towards zero into the range of T; NaN and values outside it are errors.
template <class T>
T Truncated(Value* v, double d, const MCHAR* type) {
    // The upper bound is written as minus the minimum, a power of two that double holds exactly;
    // the maximum of int64 would round up to 2^63 and let that value through. The test is negated
    // so that NaN, for which both comparisons fail, throws too. For int, 2147483647.9 passes and
    // gives 2147483647, and 2147483648.0 is refused.
    if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
          d < -static_cast<double>(std::numeric_limits<T>::min())))
        throw ConversionError(v, type);
    return static_cast<T>(d);
}

template <class T>
int Narrowed(Value* v, T i) {
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw ConversionError(v, u"Integer");
    return static_cast<int>(i);
}

constexpr int kSharedMin = -128;
constexpr int kSharedMax = 1023;

} // namespace

bool is_number(Value* v) {
    return v && RankOf(v) != kNotANumber;
}

Value* integer_result(std::int64_t v) {
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return Integer::intern(static_cast<int>(v));
    return Integer64::intern(v);
}

// --- Number ---

Value* Number::plus_vf(Value** arg_list, int count) {
    return Arithmetic(
        this, arg_list, count, u"+",
        [](std::int64_t a, std::int64_t b, std::int64_t& r) { return !__builtin_add_overflow(a, b, &r); },
        std::plus<double>());
}

Value* Number::minus_vf(Value** arg_list, int count) {
    return Arithmetic(
        this, arg_list, count, u"-",
        [](std::int64_t a, std::int64_t b, std::int64_t& r) { return !__builtin_sub_overflow(a, b, &r); },
        std::minus<double>());
}

Value* Number::times_vf(Value** arg_list, int count) {
    return Arithmetic(
        this, arg_list, count, u"*",
        [](std::int64_t a, std::int64_t b, std::int64_t& r) { return !__builtin_mul_overflow(a, b, &r); },
        std::multiplies<double>());
}

Value* Number::div_vf(Value** arg_list, int count) {
    Value* b = OperandOf(this, arg_list, count, u"/");
    // Only integer division by zero is an error. If either side is real, the division follows
    // floating-point rules and gives an infinity or NaN.
    if (std::max(RankOf(this), RankOf(b)) < kFloat && b->to_int64() == 0)
        throw RuntimeError(u"Divide by zero");
    return Arithmetic(
        this, arg_list, count, u"/",
        [](std::int64_t x, std::int64_t y, std::int64_t& r) {
            // The one quotient that does not fit: the negated minimum is one above the maximum,
            // and computing it is undefined in C++.
            if (x == std::numeric_limits<std::int64_t>::min() && y == -1)
                return false;
            // Truncates towards zero: 7 / 2 gives 3 and -7 / 2 gives -3.
            r = x / y;
            return true;
        },
        std::divides<double>());
}

Value* Number::eq_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    return bool_result(NumericallyEqual(this, arg_list[0]));
}

Value* Number::ne_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"!=", 2, count + 1);
    return bool_result(!NumericallyEqual(this, arg_list[0]));
}

Value* Number::lt_vf(Value** arg_list, int count) {
    return Comparison(this, arg_list, count, u"<", [](auto a, auto b) { return a < b; });
}
Value* Number::gt_vf(Value** arg_list, int count) {
    return Comparison(this, arg_list, count, u">", [](auto a, auto b) { return a > b; });
}
Value* Number::le_vf(Value** arg_list, int count) {
    return Comparison(this, arg_list, count, u"<=", [](auto a, auto b) { return a <= b; });
}
Value* Number::ge_vf(Value** arg_list, int count) {
    return Comparison(this, arg_list, count, u">=", [](auto a, auto b) { return a >= b; });
}

Value* Number::coerce_vf(Value** arg_list, int count) {
    // The target is one of the class values itself. Conversion to a narrower integer kind throws
    // when the number does not fit.
    Value* target = count > 0 ? arg_list[0] : nullptr;
    if (target == &Integer_class)
        return Integer::intern(to_int());
    if (target == &Integer64_class)
        return Integer64::intern(to_int64());
    if (target == &IntegerPtr_class)
        return IntegerPtr::intern(to_intptr());
    if (target == &Float_class)
        return Float::intern(to_float());
    if (target == &Double_class)
        return Double::intern(to_double());
    return Value::coerce_vf(arg_list, count);
}

BOOL Number::comparable(Value* other) {
    return is_number(other);
}

// Must agree with same_key: equal keys need equal hashes. Integer 5 and Integer64 5 both hash as
// int64, and Float 0.5 and Double 0.5 both hash as double.
std::size_t Number::hash_key() {
    const Rank rank = RankOf(this);
    if (rank >= kFloat)
        return std::hash<double>()(to_double());
    return std::hash<std::int64_t>()(to_int64());
}

// Integers share keys across their kinds, as do reals.
bool Number::same_key(Value* other) {
    const Rank a = RankOf(this);
    const Rank b = RankOf(other);
    // An integer and a real are never the same key, so 1 and 1.0 are separate table entries even
    // though == calls them equal.
    if (b == kNotANumber || (a >= kFloat) != (b >= kFloat))
        return false;
    return a >= kFloat ? to_double() == other->to_double() : to_int64() == other->to_int64();
}

// --- Integer ---

Integer* Integer::intern(int v) {
    // Outside the shared range each call makes a new object, so equal Integers cannot be told by
    // comparing pointers.
    if (v < kSharedMin || v > kSharedMax)
        return new Integer(v);
    // Built on first use, with 1152 entries for -128 to 1023; a value's slot is its distance from
    // the minimum, so -128 is at index 0.
    static Integer* shared = [] {
        auto* table = static_cast<Integer*>(::operator new(sizeof(Integer) * (kSharedMax - kSharedMin + 1)));
        for (int i = kSharedMin; i <= kSharedMax; ++i)
            ::new (&table[i - kSharedMin]) Integer(i); // not made by operator new: never collected
        return table;
    }();
    return &shared[v - kSharedMin];
}

void Integer::sprin1(CharStream* s) {
    s->printf(u"%d", value);
}

Value* Integer::uminus_vf(Value**, int) {
    // Widened before negating, as -2147483648 has no positive counterpart in 32 bits; its negation
    // comes back as an Integer64.
    return integer_result(-static_cast<std::int64_t>(value));
}

// --- Integer64 ---

Integer64* Integer64::intern(std::int64_t v) {
    return new Integer64(v);
}

int Integer64::to_int() {
    return Narrowed(this, value);
}

void Integer64::sprin1(CharStream* s) {
    s->printf(u"%lldL", static_cast<long long>(value));
}

Value* Integer64::uminus_vf(Value**, int) {
    // The minimum has no positive counterpart, and there is no wider integer kind to move to.
    if (value == std::numeric_limits<std::int64_t>::min())
        Overflow(u"-");
    return Integer64::intern(-value);
}

// --- IntegerPtr ---

IntegerPtr* IntegerPtr::intern(std::intptr_t v) {
    return new IntegerPtr(v);
}

int IntegerPtr::to_int() {
    return Narrowed(this, value);
}

void IntegerPtr::sprin1(CharStream* s) {
    s->printf(u"%lldP", static_cast<long long>(value));
}

Value* IntegerPtr::uminus_vf(Value**, int) {
    if (value == std::numeric_limits<std::intptr_t>::min())
        Overflow(u"-");
    return IntegerPtr::intern(-value);
}

// --- Float ---

Float* Float::intern(float v) {
    return new Float(v);
}

int Float::to_int() {
    return Truncated<int>(this, value, u"Integer");
}

std::int64_t Float::to_int64() {
    return Truncated<std::int64_t>(this, value, u"Integer64");
}

void Float::sprin1(CharStream* s) {
    s->puts(RealText(value));
}

Value* Float::uminus_vf(Value**, int) {
    return Float::intern(-value);
}

// --- Double ---

Double* Double::intern(double v) {
    return new Double(v);
}

int Double::to_int() {
    return Truncated<int>(this, value, u"Integer");
}

std::int64_t Double::to_int64() {
    return Truncated<std::int64_t>(this, value, u"Integer64");
}

void Double::sprin1(CharStream* s) {
    s->puts(RealText(value));
}

Value* Double::uminus_vf(Value**, int) {
    return Double::intern(-value);
}
