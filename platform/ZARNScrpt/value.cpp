/*
 * Gives script values their lifetime, their default conversions and their text. Each value
 * registers itself on construction with the thread's innermost ValueScope, or with a process-wide
 * heap when none is open. When a scope closes, it deletes its values except those marked
 * permanent, which move to that heap. Conversions a class does not override end in NotA, which
 * quotes the value's own Format text in the error.
 */
#include "platform/ZARNScrpt/value.h"

#include "platform/ZARNScrpt/script.h"

#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/inode.h"

#include <charconv>
#include <memory>

Undefined undefined;
Ok ok;
Boolean true_value(true);
Boolean false_value(false);
KeyArgMarker keyarg_marker_value;

namespace {

// The innermost open scope of this thread; each scope's outer_ links to the one around it, so
// scopes must close in reverse order of opening.
thread_local ValueScope* t_scope = nullptr;

// Values made outside any scope, and permanent values of closed scopes: freed when the process ends.
struct PermanentHeap {
    std::vector<std::unique_ptr<Value>> values;
};
PermanentHeap& Permanent() {
    static PermanentHeap heap;
    return heap;
}

[[noreturn]] void NotA(const Value& v, const char* what) {
    throw ZarnScriptException(WStr(u"-- Unable to convert: ") + v.Format() +
                              WStr::FromUTF8(std::string(" to type: ") + what));
}

} // namespace

Value::Value() {
    if (t_scope)
        t_scope->values_.push_back(this);
    else
        Permanent().values.emplace_back(this);
}

Value::~Value() = default;

int Value::to_int() {
    NotA(*this, "Integer");
}
float Value::to_float() {
    NotA(*this, "Float");
}
BOOL Value::to_bool() {
    NotA(*this, "Boolean");
}
const MCHAR* Value::to_string() {
    NotA(*this, "String");
}
INode* Value::to_node() {
    NotA(*this, "Node");
}

Value* Value::apply(Value**, int) {
    throw ZarnScriptException(u"-- Call needs function or class, got: " + Format());
}

Value* Value::make_heap_permanent() {
    // Only sets a mark, which the scope reads when it closes; until then the value stays in the
    // scope's list.
    permanent_ = true;
    return this;
}

WStr Integer::Format() const {
    return WStr::Format(u"%d", value_);
}

WStr Float::Format() const {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value_);
    std::string text(buf, ec == std::errc() ? end : buf);
    // to_chars writes the shortest text that reads back as the same float, so 2.0f comes out as
    // "2" and gets ".0" to stay a float in script. The "e" spares exponents such as 1e+20, and the
    // "n" spares inf and nan.
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return WStr::FromUTF8(text);
}

WStr String::Format() const {
    return ZarnScript::StringLiteral(value_);
}

Value* Array::operator[](int i) const {
    return (i >= 0 && i < size()) ? items_[static_cast<size_t>(i)] : static_cast<Value*>(&undefined);
}

WStr Array::Format() const {
    WStr text = u"#(";
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i)
            text += u", ";
        text += items_[i]->Format();
    }
    return text + u")";
}

Value* Array::make_heap_permanent() {
    Value::make_heap_permanent();
    // The items are separate values of the scope; marking the array alone would leave it pointing
    // at deleted items.
    for (Value* v : items_)
        v->make_heap_permanent();
    return this;
}

NodeValue::NodeValue(INode* node) : node_(node) {}

INode* NodeValue::to_node() {
    INode* node = static_cast<INode*>(node_.get());
    if (!node)
        throw ZarnScriptException(u"-- Runtime error: Attempt to access deleted scene object");
    return node;
}

WStr NodeValue::Format() const {
    // Unlike to_node, a deleted node does not throw here, so error messages can still describe the
    // value.
    const INode* node = static_cast<INode*>(node_.get());
    return node ? WStr(u"$") + node->GetName() : WStr(u"<Deleted scene node>");
}

Value* key_arg(const MCHAR* name, Value** args, int count) {
    // Starts at the first name after the marker: for {5, marker, name, value} the positional count
    // is 1, so i is 2. With no marker the count equals the length and the loop never runs.
    for (int i = positional_count(args, count) + 1; i + 1 < count; i += 2) {
        if (ZarnSDK::Util::EqualsNoCase(args[i]->to_string(), name))
            return args[i + 1];
    }
    return nullptr;
}

int positional_count(Value** args, int count) {
    for (int i = 0; i < count; ++i) {
        if (args[i] == &keyarg_marker_value)
            return i;
    }
    return count;
}

ValueScope::ValueScope() : outer_(t_scope) {
    t_scope = this;
}

ValueScope::~ValueScope() {
    // The outer scope is put back before the deletions, so a value made by a destructor registers
    // there and does not grow the list being walked.
    t_scope = outer_;
    for (Value* v : values_) {
        if (v->permanent_)
            Permanent().values.emplace_back(v);
        else
            delete v;
    }
}
