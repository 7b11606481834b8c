/*
 * Presents a bit array to scripts as a collection of numbers: the bit at position i appears as i +
 * 1, and clear bits are skipped when mapping and printing. Indexing shares script_index with
 * arrays, so the same limits and errors apply.
 */
#include "platform/ZARNScrpt/bitarray_value.h"

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"

void BitArrayValue::map(ValueMapper& mapper) {
    for (int i = 0; i < bits.GetSize(); ++i)
        if (bits[i])
            mapper.map(Integer::intern(i + 1));
}

// #{1..3, 5}: runs of set bits as ranges.
void BitArrayValue::sprin1(CharStream* s) {
    s->puts(u"#{");
    bool first = true;
    for (int i = 0; i < bits.GetSize();) {
        if (!bits[i]) {
            ++i;
            continue;
        }
        // Extends the run to its last set bit. With positions 0, 1, 2 and 4 set, end moves from 0
        // to 2 and prints 1..3; the scan resumes at 3, and position 4 then prints as 5.
        int end = i;
        while (end + 1 < bits.GetSize() && bits[end + 1])
            ++end;
        s->puts(first ? u"" : u", ");
        first = false;
        if (end == i)
            s->printf(u"%d", i + 1);
        else
            s->printf(u"%d..%d", i + 1, end + 1);
        i = end + 1;
    }
    s->puts(u"}");
}

Value* BitArrayValue::get_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"get", 2, count + 1);
    return bool_result(bits[script_index(arg_list[0], u"BitArray")]);
}

Value* BitArrayValue::put_vf(Value** arg_list, int count) {
    if (count != 2)
        throw ArgCountError(u"put", 3, count + 1);
    const int i = script_index(arg_list[0], u"BitArray");
    // Storing false past the end grows the array too, so count can rise while numberSet stays the
    // same.
    if (i >= bits.GetSize())
        bits.SetSize(i + 1, 1);
    bits.Set(i, arg_list[1]->to_bool() != FALSE);
    return arg_list[1];
}

Value* BitArrayValue::get_property(Value** arg_list, int count) {
    if (same_name(arg_list[0], n_count))
        return Integer::intern(bits.GetSize());
    // count includes clear bits, numberSet does not: size 5 with one bit clear gives 5 and 4.
    if (arg_list[0]->tag == &Name_class && same_name(arg_list[0], Name::intern(u"numberSet")))
        return Integer::intern(bits.NumberSet());
    return Value::get_property(arg_list, count);
}

Value* BitArrayValue::eq_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    Value* other = arg_list[0];
    // The tag is tested before the cast, so comparing with another type gives false instead of
    // misreading it.
    return bool_result(other->tag == &BitArrayValue_class &&
                       static_cast<BitArrayValue*>(other)->bits == bits);
}
