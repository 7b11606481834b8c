/*
 * Implements the two kinds of script text. String values compare, sort and hash by their exact
 * UTF-16 text, while Name values compare and hash without regard to case. Names come from one
 * process-wide table keyed by exact spelling, so #Foo and #foo are two objects that same_name
 * treats as equal; code that compares names must therefore go through same_name and not rely on
 * pointers. Argument count errors include the receiver, so a binary operator reports that it
 * wanted 2.
 */
#include "platform/ZARNScrpt/strings.h"

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/zarnutil/textcase.h"

#include <functional>
#include <mutex>
#include <unordered_map>

namespace {

// Each character is folded before it is mixed in, so Width and WIDTH hash alike. Name::same_key
// calls them equal, and equal keys must share a hash or a lookup would miss them.
std::size_t FoldedHash(std::u16string_view text) {
    std::size_t h = 1469598103934665603ull;
    for (MCHAR c : text)
        h = (h ^ ZarnSDK::Util::FoldCase(c)) * 1099511628211ull;
    return h;
}

// Null means the argument is not a String, and the caller decides what follows: == answers false,
// != answers true, and + and the orderings throw.
String* OtherString(Value** arg_list, int count, const MCHAR* generic) {
    if (count != 1)
        throw ArgCountError(generic, 2, count + 1);
    return arg_list[0]->tag == &String_class ? static_cast<String*>(arg_list[0]) : nullptr;
}

template <class Compare>
Value* Ordered(String* self, Value** arg_list, int count, const MCHAR* generic, Compare compare) {
    String* other = OtherString(arg_list, count, generic);
    if (!other)
        throw NoMethodError(generic, arg_list[0]);
    // The text comparison gives a negative, zero or positive number, which is then tested against
    // 0. For "abc" < "abd" it is negative, so the answer is true. The order is by code unit, so
    // "Z" comes before "a".
    return bool_result(compare(self->text().str().compare(other->text().str()), 0));
}

} // namespace

Name* n_count = Name::intern(u"count");
Name* n_propCaseSensitiveName = Name::intern(u"propCaseSensitiveName");
Name* n_nestedPropCaseSensitiveName = Name::intern(u"nestedPropCaseSensitiveName");

// --- String ---

void String::sprin1(CharStream* s) {
    s->puts(ZarnScript::StringLiteral(value_));
}

void String::print(CharStream* s) {
    s->puts(value_);
}

Value* String::plus_vf(Value** arg_list, int count) {
    String* other = OtherString(arg_list, count, u"+");
    if (!other)
        throw NoMethodError(u"+", arg_list[0]);
    return new String(value_ + other->value_);
}

Value* String::eq_vf(Value** arg_list, int count) {
    String* other = OtherString(arg_list, count, u"==");
    return bool_result(other && other->value_ == value_);
}

Value* String::ne_vf(Value** arg_list, int count) {
    String* other = OtherString(arg_list, count, u"!=");
    return bool_result(!other || other->value_ != value_);
}

Value* String::lt_vf(Value** arg_list, int count) {
    return Ordered(this, arg_list, count, u"<", std::less<int>());
}
Value* String::gt_vf(Value** arg_list, int count) {
    return Ordered(this, arg_list, count, u">", std::greater<int>());
}
Value* String::le_vf(Value** arg_list, int count) {
    return Ordered(this, arg_list, count, u"<=", std::less_equal<int>());
}
Value* String::ge_vf(Value** arg_list, int count) {
    return Ordered(this, arg_list, count, u">=", std::greater_equal<int>());
}

Value* String::get_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"get", 2, count + 1);
    // The index is zero-based from here on: in "abc", s[1] reads offset 0, while s[4] becomes 3,
    // which is past the end and gives undefined, not an error.
    const int i = script_index(arg_list[0], u"String");
    if (i >= value_.Length())
        return &undefined;
    return new String(value_.Substr(i, 1));
}

Value* String::get_property(Value** arg_list, int count) {
    if (same_name(arg_list[0], n_count))
        return Integer::intern(value_.Length());
    return Value::get_property(arg_list, count);
}

Value* String::coerce_vf(Value** arg_list, int count) {
    // The target is the class value itself and is compared by address. Without an argument it is
    // null, matches neither class, and the base class handles the call.
    Value* target = count > 0 ? arg_list[0] : nullptr;
    if (target == &Name_class)
        return Name::intern(value_);
    if (target == &String_class)
        return this;
    return Value::coerce_vf(arg_list, count);
}

std::size_t String::hash_key() {
    return std::hash<std::u16string>()(value_.str());
}

// The tag test makes the cast valid and keeps a String and a Name of the same text apart as keys.
bool String::same_key(Value* other) {
    return other->tag == &String_class && static_cast<String*>(other)->value_ == value_;
}

// --- Name ---

Name* Name::intern(const MCHAR* text) {
    struct Table {
        std::mutex mutex;
        std::unordered_map<std::u16string, Name*> names;
    };
    // Built on the first call, so the names interned above during static initialization do not
    // depend on the order in which files are initialized.
    static Table* table = new Table; // names live as long as the process
    const std::u16string key(text ? text : u"");
    std::lock_guard guard(table->mutex);
    // One lookup finds the name or reserves its slot, and the lock is held until the slot is
    // filled, so no other thread sees the null placeholder.
    auto [it, added] = table->names.try_emplace(key, nullptr);
    if (added) {
        it->second = new Name(WStr(key));
        // The table holds a plain pointer, so the name is made permanent before it is handed out.
        it->second->make_heap_permanent();
    }
    return it->second;
}

void Name::sprin1(CharStream* s) {
    s->puts(u"#" + name_literal_text(value_));
}

WStr name_literal_text(const WStr& text) {
    // A leading digit or an empty text rules out the plain form: d3 stays as it is, while 3d
    // becomes '3d' and it's becomes 'it''s'. Characters above 0x7F count as letters.
    bool plain = !text.isNull() && !(text[0] >= u'0' && text[0] <= u'9');
    for (MCHAR c : text.str()) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
        plain = plain && (letter || (c >= u'0' && c <= u'9'));
    }
    if (plain)
        return text;
    WStr quoted = text;
    quoted.Replace(u"'", u"''");
    return u"'" + quoted + u"'";
}

Value* Name::eq_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    return bool_result(same_name(this, arg_list[0]));
}

Value* Name::ne_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"!=", 2, count + 1);
    return bool_result(!same_name(this, arg_list[0]));
}

std::size_t Name::hash_key() {
    return FoldedHash(value_.str());
}

bool Name::same_key(Value* other) {
    return same_name(this, other);
}

bool same_name(Value* a, Value* b) {
    // Identity settles the matter for any non-null value, Name or not; two nulls are not the same
    // name.
    if (a == b)
        return a != nullptr;
    if (!a || !b || a->tag != &Name_class || b->tag != &Name_class)
        return false;
    return ZarnSDK::Util::EqualsNoCase(static_cast<Name*>(a)->text().str(),
                                       static_cast<Name*>(b)->text().str());
}
