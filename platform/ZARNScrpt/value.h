#pragma once
// Script values. Values made while an evaluation scope is open belong to that scope and are freed when
// it closes, unless made heap-permanent; values made outside any scope live until the process ends.
// undefined, ok, true_value and false_value are shared constants.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/win/wintypes.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/animatable.h"

#include <vector>

class INode;

enum class ValueKind {
    Undefined,
    Ok,
    Boolean,
    Integer,
    Float,
    String,
    Name,
    Array,
    Node,
    Point,
    Matrix,
    Function,
    KeyArgMarker
};

// A failed conversion or call inside the script engine.
class ZARNSCRPT_EXPORT ZarnScriptException : public ZarnSDK::Util::ZarnException {
public:
    explicit ZarnScriptException(const WStr& message) : ZarnException(message.data()) {}
};

class ZARNSCRPT_EXPORT Value {
public:
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    virtual ~Value();

    virtual ValueKind Kind() const = 0;
    bool is_kind_of(ValueKind kind) const { return Kind() == kind; }
    // Conversions; a value of another kind throws ZarnScriptException. Only Booleans convert to bool.
    virtual int to_int();
    virtual float to_float();
    virtual BOOL to_bool();
    virtual const MCHAR* to_string();
    virtual INode* to_node();
    // Calls a function value; other values throw.
    virtual Value* apply(Value** args, int count);
    // The value as script text, as the listener prints it.
    virtual WStr Format() const = 0;

    // Keeps the value (and what it holds) beyond the evaluation scope it was made in.
    virtual Value* make_heap_permanent();

protected:
    Value(); // collected: belongs to the current scope
    struct Constant {};
    explicit Value(Constant) : collected_(false) {}

private:
    friend class ValueScope;
    bool collected_ = true;
    bool permanent_ = false;
};

class ZARNSCRPT_EXPORT Undefined : public Value {
public:
    Undefined() : Value(Constant{}) {}
    ValueKind Kind() const override { return ValueKind::Undefined; }
    WStr Format() const override { return u"undefined"; }
};

class ZARNSCRPT_EXPORT Ok : public Value {
public:
    Ok() : Value(Constant{}) {}
    ValueKind Kind() const override { return ValueKind::Ok; }
    WStr Format() const override { return u"OK"; }
};

class ZARNSCRPT_EXPORT Boolean : public Value {
public:
    explicit Boolean(bool v) : Value(Constant{}), value_(v) {}
    ValueKind Kind() const override { return ValueKind::Boolean; }
    BOOL to_bool() override { return value_ ? TRUE : FALSE; }
    WStr Format() const override { return value_ ? u"true" : u"false"; }

private:
    bool value_;
};

ZARNSCRPT_EXPORT extern Undefined undefined;
ZARNSCRPT_EXPORT extern Ok ok;
ZARNSCRPT_EXPORT extern Boolean true_value;
ZARNSCRPT_EXPORT extern Boolean false_value;
inline Value* bool_result(bool b) {
    return b ? static_cast<Value*>(&true_value) : &false_value;
}

class ZARNSCRPT_EXPORT Integer : public Value {
public:
    explicit Integer(int v) : value_(v) {}
    static Integer* intern(int v) { return new Integer(v); }
    ValueKind Kind() const override { return ValueKind::Integer; }
    int to_int() override { return value_; }
    float to_float() override { return static_cast<float>(value_); }
    WStr Format() const override;

private:
    int value_;
};

class ZARNSCRPT_EXPORT Float : public Value {
public:
    explicit Float(float v) : value_(v) {}
    static Float* intern(float v) { return new Float(v); }
    ValueKind Kind() const override { return ValueKind::Float; }
    int to_int() override { return static_cast<int>(value_); }
    float to_float() override { return value_; }
    WStr Format() const override;

private:
    float value_;
};

class ZARNSCRPT_EXPORT String : public Value {
public:
    explicit String(const WStr& v) : value_(v) {}
    ValueKind Kind() const override { return ValueKind::String; }
    const MCHAR* to_string() override { return value_.data(); }
    WStr Format() const override;

private:
    WStr value_;
};

// A #name literal.
class ZARNSCRPT_EXPORT Name : public Value {
public:
    explicit Name(const WStr& v) : value_(v) {}
    static Name* intern(const MCHAR* v) { return new Name(WStr(v)); }
    ValueKind Kind() const override { return ValueKind::Name; }
    const MCHAR* to_string() override { return value_.data(); }
    WStr Format() const override { return u"#" + value_; }

private:
    WStr value_;
};

class ZARNSCRPT_EXPORT Array : public Value {
public:
    Array() = default;
    ValueKind Kind() const override { return ValueKind::Array; }
    int size() const { return static_cast<int>(items_.size()); }
    Value* operator[](int i) const;
    void append(Value* v) { items_.push_back(v ? v : &undefined); }
    WStr Format() const override;
    Value* make_heap_permanent() override;

private:
    std::vector<Value*> items_;
};

// A scene node; reads as undefined once the node is deleted.
class ZARNSCRPT_EXPORT NodeValue : public Value {
public:
    explicit NodeValue(INode* node);
    ValueKind Kind() const override { return ValueKind::Node; }
    INode* to_node() override;
    WStr Format() const override;

private:
    RefWatch<ReferenceTarget> node_;
};

// A point of two to four components ([1.0,2.0,3.0]), as published functions answer them.
class ZARNSCRPT_EXPORT PointValue : public Value {
public:
    PointValue(std::initializer_list<float> components) : components_(components) {}
    ValueKind Kind() const override { return ValueKind::Point; }
    const std::vector<float>& Components() const { return components_; }
    WStr Format() const override;

private:
    std::vector<float> components_;
};

// A transform of four rows: (matrix3 [x axis] [y axis] [z axis] [translation]).
class ZARNSCRPT_EXPORT MatrixValue : public Value {
public:
    explicit MatrixValue(std::vector<std::vector<float>> rows) : rows_(std::move(rows)) {}
    ValueKind Kind() const override { return ValueKind::Matrix; }
    WStr Format() const override;

private:
    std::vector<std::vector<float>> rows_;
};

// Marks the start of the keyword arguments: after it come name and value pairs.
class ZARNSCRPT_EXPORT KeyArgMarker : public Value {
public:
    KeyArgMarker() : Value(Constant{}) {}
    ValueKind Kind() const override { return ValueKind::KeyArgMarker; }
    WStr Format() const override { return u"&keyarg"; }
};
ZARNSCRPT_EXPORT extern KeyArgMarker keyarg_marker_value;

// The value of a keyword argument, or null when the call has none of that name (case-insensitive).
ZARNSCRPT_EXPORT Value* key_arg(const MCHAR* name, Value** args, int count);
// The number of positional arguments.
ZARNSCRPT_EXPORT int positional_count(Value** args, int count);

// Owns the values made while it is open; nests. Closing frees those not made permanent.
class ZARNSCRPT_EXPORT ValueScope {
public:
    ValueScope();
    ~ValueScope();
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

private:
    friend class Value;
    std::vector<Value*> values_;
    ValueScope* outer_;
};

// The scope plug-ins open around calls into the script engine.
class ZARNSCRPT_EXPORT ScopedZarnScriptEvaluationContext {
public:
    explicit ScopedZarnScriptEvaluationContext(bool = true) {}

private:
    ValueScope scope_;
};
