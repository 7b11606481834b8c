#pragma once
// The script value base, class objects and the shared constants.
//
// A value's class tag is its class object (a ValueMetaClass) or, for a few engine-internal classes,
// a small fixed number. The virtual operations are the engine's generic functions: a class answers
// those it has; the others keep the defaults here, which throw the engine's own errors (NoMethodError
// for a generic, ConversionError for a conversion, AccessorError for a property).

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/collectable.h"
#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"

#include <cstddef>
#include <cstdint>

class BitArray;
class CharStream;
class INode;
class Point2;
class Point3;
class Point4;
class ReferenceTarget;
class Value;
class ValueMetaClass;

using ClassTag = ValueMetaClass*;
// A tag that is a number, not a class object.
inline ClassTag internal_class_tag(int n) {
    return reinterpret_cast<ClassTag>(static_cast<std::intptr_t>(n));
}
inline bool is_internal_class_tag(ClassTag tag) {
    return reinterpret_cast<std::uintptr_t>(tag) < 0x100;
}
// The engine's internal structure definitions.
inline constexpr int STRUCT_DEF_TAG = 18;

// Visits the elements of a collection, in its order.
class ValueMapper {
public:
    virtual void map(Value* element) = 0;

protected:
    ~ValueMapper() = default;
};

class ZARNSCRPT_EXPORT Value : public Collectable {
public:
    Value();
    explicit Value(ClassTag classTag) : tag(classTag) {}
    ~Value() override;

    ClassTag tag;

    // --- Class ---
    virtual BOOL is_kind_of(ValueMetaClass* c);
    virtual Value* classOf_vf(Value** arg_list, int count);
    virtual Value* superClassOf_vf(Value** arg_list, int count);
    virtual Value* isKindOf_vf(Value** arg_list, int count);
    // Values of one class tag compare with each other.
    virtual BOOL comparable(Value* other);

    // --- Queries ---
    virtual BOOL _is_collection() { return FALSE; }
    virtual BOOL _is_function() { return FALSE; }
    virtual BOOL _is_thunk() { return FALSE; }
    // True for a value that stands for a host object (to_zarnobject gives it).
    virtual BOOL _is_zarnobject() { return FALSE; }
    // True when the value's properties are looked up by case-sensitive name.
    virtual BOOL _has_case_sensitive_properties() { return FALSE; }

    // --- Evaluation ---
    // A thunk gives its current value; every other value gives itself (after the engine's interrupt
    // check).
    virtual Value* eval();
    virtual Value* apply(Value** arg_list, int count, void* call_context = nullptr);
    virtual Value* apply_no_alloc_frame(Value** arg_list, int count, void* call_context = nullptr);

    // --- Text ---
    // The description: script text for values that have a literal form.
    virtual void sprin1(CharStream* s);
    // What `print` writes: the description, except that text prints without its quotes.
    virtual void print(CharStream* s);
    WStr Format();

    // --- Conversions ---
    virtual int to_int();
    virtual std::int64_t to_int64();
    virtual std::intptr_t to_intptr();
    virtual float to_float();
    virtual double to_double();
    virtual BOOL to_bool();
    virtual const MCHAR* to_string();
    virtual INode* to_node();
    virtual ReferenceTarget* to_zarnobject();
    virtual Point2 to_point2();
    virtual Point3 to_point3();
    virtual Point4 to_point4();
    virtual BitArray& to_bitarray();

    // --- Properties ---
    // arg_list[0] is the property's Name; the value, or null (no value) while dontThrowAccessorError
    // is set and the value has no such property.
    virtual Value* get_property(Value** arg_list, int count);
    // arg_list[0] is the new value, arg_list[1] the property's Name.
    virtual Value* set_property(Value** arg_list, int count);
    virtual Value* get_case_sensitive_property(Value** arg_list, int count, const MCHAR* name);
    virtual Value* set_case_sensitive_property(Value** arg_list, int count, const MCHAR* name);
    Value* _get_property(Value* prop);
    Value* _set_property(Value* prop, Value* val);

    // --- Generics ---
    virtual Value* plus_vf(Value** arg_list, int count);
    virtual Value* minus_vf(Value** arg_list, int count);
    virtual Value* times_vf(Value** arg_list, int count);
    virtual Value* div_vf(Value** arg_list, int count);
    virtual Value* uminus_vf(Value** arg_list, int count);
    virtual Value* eq_vf(Value** arg_list, int count);
    virtual Value* ne_vf(Value** arg_list, int count);
    virtual Value* lt_vf(Value** arg_list, int count);
    virtual Value* gt_vf(Value** arg_list, int count);
    virtual Value* le_vf(Value** arg_list, int count);
    virtual Value* ge_vf(Value** arg_list, int count);
    // Indexing: "get" reads item arg_list[0], "put" stores arg_list[1] there.
    virtual Value* get_vf(Value** arg_list, int count);
    virtual Value* put_vf(Value** arg_list, int count);
    // "deleteItem": removes item arg_list[0].
    virtual Value* deleteItem_vf(Value** arg_list, int count);
    // "=": assignment into a variable.
    virtual Value* assign_vf(Value** arg_list, int count);
    // "as": arg_list[0] is the target class.
    virtual Value* coerce_vf(Value** arg_list, int count);
    virtual Value* getPropNames_vf(Value** arg_list, int count);
    // Visits a collection's elements.
    virtual void map(ValueMapper& mapper);

    // Any generic by its script name ("+", "-", "*", "/", "==", "!=", "<", ">", "<=", ">=", "get",
    // "put", "deleteItem", "=", "as", "classOf", "superClassOf", "isKindOf", "getPropNames").
    Value* call_generic(const MCHAR* name, Value** arg_list, int count);

    // --- Keys of tables ---
    virtual std::size_t hash_key();
    virtual bool same_key(Value* other);

    // --- Heap ---
    // Keeps the value (and what it holds) for good.
    virtual Value* make_heap_permanent();
    // The value as it lives on the heap; every value does here.
    virtual Value* get_heap_ptr() { return this; }
};

// A class: the tag of its values, and a global of its name while it lives. Calling a class that has a
// maker makes a value: `Dictionary()`.
class ZARNSCRPT_EXPORT ValueMetaClass : public Value {
public:
    using Maker = Value* (*)(Value** arg_list, int count);
    ValueMetaClass(const MCHAR* name, ValueMetaClass* superclass = nullptr, Maker maker = nullptr);
    ~ValueMetaClass() override;

    const WStr& name() const { return name_; }
    ValueMetaClass* superclass() const { return superclass_; }
    void sprin1(CharStream* s) override;
    Value* apply(Value** arg_list, int count, void* call_context = nullptr) override;
    Value* classOf_vf(Value** arg_list, int count) override;
    BOOL _is_function() override { return maker_ != nullptr; }

private:
    WStr name_;
    ValueMetaClass* superclass_;
    Maker maker_;
    Value* nameKey_ = nullptr;
};

// --- Class objects ---
ZARNSCRPT_EXPORT extern ValueMetaClass Value_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Class_class;
ZARNSCRPT_EXPORT extern ValueMetaClass UndefinedClass_class;
ZARNSCRPT_EXPORT extern ValueMetaClass UnsuppliedClass_class;
ZARNSCRPT_EXPORT extern ValueMetaClass OkClass_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Boolean_class;
ZARNSCRPT_EXPORT extern ValueMetaClass String_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Name_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Integer_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Integer64_class;
ZARNSCRPT_EXPORT extern ValueMetaClass IntegerPtr_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Float_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Double_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Array_class;
ZARNSCRPT_EXPORT extern ValueMetaClass ObjectSet_class;
ZARNSCRPT_EXPORT extern ValueMetaClass BitArrayValue_class;
ZARNSCRPT_EXPORT extern ValueMetaClass ZarnModifierArray_class;
ZARNSCRPT_EXPORT extern ValueMetaClass ZarnNode_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Point2Value_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Point3Value_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Point4Value_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Dictionary_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Primitive_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Generic_class;
ZARNSCRPT_EXPORT extern ValueMetaClass ScriptFunction_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Interface_class;
ZARNSCRPT_EXPORT extern ValueMetaClass InterfaceFunction_class;
ZARNSCRPT_EXPORT extern ValueMetaClass Thunk_class;
ZARNSCRPT_EXPORT extern ValueMetaClass ThunkReference_class;
ZARNSCRPT_EXPORT extern ValueMetaClass StringStream_class;

// --- Shared constants ---
class ZARNSCRPT_EXPORT Undefined : public Value {
public:
    Undefined() : Value(&UndefinedClass_class) {}
    void sprin1(CharStream* s) override;
};

// What a keyword argument reads as when the call does not give it.
class ZARNSCRPT_EXPORT Unsupplied : public Value {
public:
    Unsupplied() : Value(&UnsuppliedClass_class) {}
    void sprin1(CharStream* s) override;
};

class ZARNSCRPT_EXPORT Ok : public Value {
public:
    Ok() : Value(&OkClass_class) {}
    void sprin1(CharStream* s) override;
};

class ZARNSCRPT_EXPORT Boolean : public Value {
public:
    explicit Boolean(bool v) : Value(&Boolean_class), value_(v) {}
    BOOL to_bool() override { return value_ ? TRUE : FALSE; }
    void sprin1(CharStream* s) override;

private:
    bool value_;
};

// Marks the start of the keyword arguments: after it come name and value pairs.
class ZARNSCRPT_EXPORT KeyArgMarker : public Value {
public:
    KeyArgMarker() : Value(&Value_class) {}
    void sprin1(CharStream* s) override;
};

ZARNSCRPT_EXPORT extern Undefined undefined;
ZARNSCRPT_EXPORT extern Unsupplied unsupplied;
ZARNSCRPT_EXPORT extern Ok ok;
ZARNSCRPT_EXPORT extern Boolean true_value;
ZARNSCRPT_EXPORT extern Boolean false_value;
ZARNSCRPT_EXPORT extern KeyArgMarker keyarg_marker_value;
inline Value* bool_result(bool b) {
    return b ? static_cast<Value*>(&true_value) : &false_value;
}

// The value of a keyword argument (names match without regard to case), or null when the call has none.
ZARNSCRPT_EXPORT Value* key_arg(const MCHAR* name, Value** args, int count);
// The number of positional arguments.
ZARNSCRPT_EXPORT int positional_count(Value** args, int count);

// Set while a property read of a name the value does not have is to give no value instead of an error.
ZARNSCRPT_EXPORT extern thread_local bool dontThrowAccessorError;
