// Script functions over keys: getHashValue <value> <seed>, HasDictValue <dictionary> <key> and
// RemoveDictValue <dictionary> <key>.

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/points.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/inode.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// Arrays nested deeper than this (or holding themselves) have no hash value.
constexpr int kMaxHashDepth = 32;

std::uint32_t Mix(std::uint32_t h, std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8)
        h = (h ^ static_cast<std::uint32_t>(v & 0xFF)) * 16777619u;
    return h;
}

std::uint32_t MixText(std::uint32_t h, std::u16string_view text, bool folded) {
    for (MCHAR c : text)
        h = Mix(h, folded ? ZarnSDK::Util::FoldCase(c) : c);
    return h;
}

// Equal values hash equal: numbers by value across their kinds, names without regard to case, points
// by their components, nodes by their handles, arrays by their items.
std::optional<std::uint32_t> HashOf(Value* v, std::uint32_t h, int depth) {
    while (v && v->_is_thunk())
        v = v->eval();
    if (!v || depth > kMaxHashDepth)
        return std::nullopt;
    if (v->tag == &String_class)
        return MixText(Mix(h, 1), static_cast<String*>(v)->text().str(), false);
    if (v->tag == &Name_class)
        return MixText(Mix(h, 2), static_cast<Name*>(v)->text().str(), true);
    if (is_number(v)) {
        const double d = v->to_double();
        if (v->tag == &Integer_class || v->tag == &Integer64_class || v->tag == &IntegerPtr_class)
            return Mix(Mix(h, 3), static_cast<std::uint64_t>(v->to_int64()));
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return Mix(Mix(h, 3), static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return Mix(Mix(h, 4), d == 0 ? 0 : bits);
    }
    if (v == &true_value || v == &false_value)
        return Mix(Mix(h, 5), v == &true_value);
    if (auto* p = dynamic_cast<PointValue*>(v)) {
        h = Mix(h, 6 + static_cast<std::uint64_t>(p->dimension()));
        for (int i = 0; i < p->dimension(); ++i) {
            const double c = p->component(i) == 0 ? 0.0 : p->component(i); // -0 as 0
            std::uint64_t bits;
            std::memcpy(&bits, &c, sizeof bits);
            h = Mix(h, bits);
        }
        return h;
    }
    if (v->tag == &ZarnNode_class) {
        INode* node = static_cast<ZarnNode*>(v)->node();
        return node ? std::optional(Mix(Mix(h, 11), Animatable::GetHandleByAnim(node))) : std::nullopt;
    }
    if (v->tag == &Array_class) {
        auto* array = static_cast<Array*>(v);
        h = Mix(Mix(h, 12), static_cast<std::uint64_t>(array->size()));
        for (int i = 0; i < array->size(); ++i) {
            const auto item = HashOf((*array)[i], h, depth + 1);
            if (!item)
                return std::nullopt;
            h = *item;
        }
        return h;
    }
    return std::nullopt;
}

// getHashValue <value> <seed>: an Integer, or undefined for a value without a hash value.
Value* GetHashValue(Value** args, int count) {
    if (positional_count(args, count) != 2)
        throw ArgCountError(u"getHashValue", 2, positional_count(args, count));
    const auto h = HashOf(args[0], 2166136261u ^ static_cast<std::uint32_t>(args[1]->to_int()), 0);
    return h ? static_cast<Value*>(Integer::intern(static_cast<int>(*h))) : &undefined;
}

Dictionary* DictionaryArgument(Value* v, const MCHAR* function) {
    while (v && v->_is_thunk())
        v = v->eval();
    if (!v || v->tag != &Dictionary_class)
        throw TypeError(WStr(function) + u" needs a Dictionary, got:", v);
    return static_cast<Dictionary*>(v);
}

// HasDictValue <dictionary> <key>: true when the dictionary holds the key.
Value* HasDictValue(Value** args, int count) {
    if (positional_count(args, count) != 2)
        throw ArgCountError(u"HasDictValue", 2, positional_count(args, count));
    return bool_result(DictionaryArgument(args[0], u"HasDictValue")->table()->get(args[1]) != nullptr);
}

// RemoveDictValue <dictionary> <key>: true when the key was there.
Value* RemoveDictValue(Value** args, int count) {
    if (positional_count(args, count) != 2)
        throw ArgCountError(u"RemoveDictValue", 2, positional_count(args, count));
    return bool_result(DictionaryArgument(args[0], u"RemoveDictValue")->table()->remove(args[1]));
}

Primitive g_getHashValue(u"getHashValue", GetHashValue);
Primitive g_hasDictValue(u"HasDictValue", HasDictValue);
Primitive g_removeDictValue(u"RemoveDictValue", RemoveDictValue);

} // namespace
