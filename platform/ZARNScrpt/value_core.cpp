/*
 * Defines the class objects, the shared constants and the default behaviour of every script value.
 * An operation arrives either as a direct virtual call or by script name through call_generic, and
 * a class that does not override it lands in a default here, which mostly throws an error naming
 * the operation and the value. Class membership rests on the tag, which is either a class object
 * or a small internal number, so code here tests for the number before following the tag as a
 * pointer. Class objects enter themselves in the globals table when built and leave it when
 * destroyed.
 */
#include "platform/ZARNScrpt/value_core.h"

#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/point4.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/generics.h"
#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/zarnutil/textcase.h"

#include <functional>

// Class objects; a class's name is a global from its construction on.
ValueMetaClass Value_class(u"Value");
ValueMetaClass Class_class(u"Class");
ValueMetaClass UndefinedClass_class(u"UndefinedClass");
ValueMetaClass UnsuppliedClass_class(u"UnsuppliedClass");
ValueMetaClass OkClass_class(u"OkClass");
ValueMetaClass Boolean_class(u"BooleanClass");
ValueMetaClass String_class(u"String");
ValueMetaClass Name_class(u"Name");
ValueMetaClass Integer_class(u"Integer");
ValueMetaClass Integer64_class(u"Integer64");
ValueMetaClass IntegerPtr_class(u"IntegerPtr");
ValueMetaClass Float_class(u"Float");
ValueMetaClass Double_class(u"Double");
ValueMetaClass ObjectSet_class(u"ObjectSet");
ValueMetaClass BitArrayValue_class(u"BitArray");
ValueMetaClass ZarnModifierArray_class(u"ZarnModifierArray");
ValueMetaClass ZarnNode_class(u"ZarnNode");
ValueMetaClass Point2Value_class(u"Point2");
ValueMetaClass Point3Value_class(u"Point3");
ValueMetaClass Point4Value_class(u"Point4");
ValueMetaClass Primitive_class(u"Primitive");
ValueMetaClass Generic_class(u"Generic");
ValueMetaClass ScriptFunction_class(u"ZarnScriptFunction");
ValueMetaClass Interface_class(u"Interface");
ValueMetaClass InterfaceFunction_class(u"InterfaceFunction");
ValueMetaClass Thunk_class(u"Thunk");
ValueMetaClass ThunkReference_class(u"ThunkReference");
ValueMetaClass StringStream_class(u"StringStream");

Undefined undefined;
Unsupplied unsupplied;
Ok ok;
Boolean true_value(true);
Boolean false_value(false);
KeyArgMarker keyarg_marker_value;

// Kept per thread, so a quiet property read on one thread leaves accessor errors on for the
// others.
thread_local bool dontThrowAccessorError = false;

// --- Value ---

Value::Value() : tag(&Value_class) {}

Value::~Value() = default;

BOOL Value::is_kind_of(ValueMetaClass* c) {
    if (!c)
        return FALSE;
    if (c == &Value_class)
        return TRUE;
    // A numeric tag such as 18 is no pointer, so it must be turned away before the walk up the
    // superclasses. The Value_class test comes earlier, so such a value still counts as a Value.
    if (is_internal_class_tag(tag))
        return FALSE;
    for (ValueMetaClass* k = tag; k; k = k->superclass()) {
        if (k == c)
            return TRUE;
    }
    return FALSE;
}

Value* Value::classOf_vf(Value**, int count) {
    // The count leaves out the receiver but the error includes it: one surplus argument is
    // reported as 2 against the 1 wanted.
    if (count != 0)
        throw ArgCountError(u"classOf", 1, count + 1);
    return is_internal_class_tag(tag) ? &Value_class : tag;
}

Value* Value::superClassOf_vf(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"superClassOf", 1, count + 1);
    ValueMetaClass* c = static_cast<ValueMetaClass*>(classOf_vf(nullptr, 0));
    // The root class has no superclass and answers itself, so script never receives a null here.
    return c->superclass() ? c->superclass() : &Value_class;
}

Value* Value::isKindOf_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"isKindOf", 2, count + 1);
    Value* c = arg_list[0];
    // The tag test guards the cast; an argument that is not a class gives false, not an error.
    return bool_result(c->tag == &Class_class && is_kind_of(static_cast<ValueMetaClass*>(c)));
}

BOOL Value::comparable(Value* other) {
    // Tags must match exactly: an Integer and a Float are not comparable by this default, and
    // neither is anything with null.
    return other && tag == other->tag;
}

Value* Value::eval() {
    if (ZarnScript_TLS* tls = get_thread_locals(); tls && tls->pendingInterrupts) {
        // Cleared before the throw, so code that handles the exception can evaluate values again
        // without the same request stopping it.
        tls->pendingInterrupts = 0;
        throw SignalException();
    }
    return this;
}

Value* Value::apply(Value**, int, void*) {
    throw ZarnScriptRuntimeErrorException(u"-- Call needs function or class, got: " + Format());
}

Value* Value::apply_no_alloc_frame(Value** arg_list, int count, void* call_context) {
    // Goes through the virtual apply, so a class that overrides only apply serves both calls.
    return apply(arg_list, count, call_context);
}

void Value::sprin1(CharStream* s) {
    if (is_internal_class_tag(tag)) {
        s->puts(u"<ZarnScript value>");
        return;
    }
    s->printf(u"<%s>", tag->name().data());
}

void Value::print(CharStream* s) {
    sprin1(s);
}

WStr Value::Format() {
    StringStream s;
    // Uses sprin1 and not print, so text shows up in its literal form, as error messages want it.
    sprin1(&s);
    return s.to_wstr();
}

int Value::to_int() {
    throw ConversionError(this, u"Integer");
}
std::int64_t Value::to_int64() {
    throw ConversionError(this, u"Integer64");
}
std::intptr_t Value::to_intptr() {
    throw ConversionError(this, u"IntegerPtr");
}
float Value::to_float() {
    throw ConversionError(this, u"Float");
}
double Value::to_double() {
    throw ConversionError(this, u"Double");
}
BOOL Value::to_bool() {
    throw ConversionError(this, u"Boolean");
}
const MCHAR* Value::to_string() {
    throw ConversionError(this, u"String");
}
INode* Value::to_node() {
    throw ConversionError(this, u"Node");
}
ReferenceTarget* Value::to_zarnobject() {
    throw ConversionError(this, u"ZarnObject");
}
Point2 Value::to_point2() {
    throw ConversionError(this, u"Point2");
}
Point3 Value::to_point3() {
    throw ConversionError(this, u"Point3");
}
Point4 Value::to_point4() {
    throw ConversionError(this, u"Point4");
}
BitArray& Value::to_bitarray() {
    throw ConversionError(this, u"BitArray");
}

Value* Value::get_property(Value** arg_list, int) {
    // Callers that set the flag must be ready for a null result. Writing has no such quiet mode:
    // set_property throws whatever the flag says.
    if (dontThrowAccessorError)
        return nullptr;
    throw AccessorError(this, arg_list[0]);
}

Value* Value::set_property(Value** arg_list, int) {
    throw AccessorError(this, arg_list[1], true);
}

Value* Value::get_case_sensitive_property(Value** arg_list, int count, const MCHAR*) {
    // By default the exact-case name is dropped and the lookup goes by the Name in arg_list, so a
    // class with case-sensitive properties has to override this pair.
    return get_property(arg_list, count);
}

Value* Value::set_case_sensitive_property(Value** arg_list, int count, const MCHAR*) {
    return set_property(arg_list, count);
}

Value* Value::_get_property(Value* prop) {
    Value* args[1] = {prop};
    return get_property(args, 1);
}

Value* Value::_set_property(Value* prop, Value* val) {
    // The new value comes first and the property second, the reverse of what the parameter order
    // suggests; set_property reads the name from index 1.
    Value* args[2] = {val, prop};
    return set_property(args, 2);
}

Value* Value::plus_vf(Value**, int) {
    throw NoMethodError(u"+", this);
}
Value* Value::minus_vf(Value**, int) {
    throw NoMethodError(u"-", this);
}
Value* Value::times_vf(Value**, int) {
    throw NoMethodError(u"*", this);
}
Value* Value::div_vf(Value**, int) {
    throw NoMethodError(u"/", this);
}
Value* Value::uminus_vf(Value**, int) {
    throw NoMethodError(u"-", this);
}
// Without a rule of its own, a value is equal only to itself.
Value* Value::eq_vf(Value** arg_list, int) {
    return bool_result(arg_list[0] == this);
}
Value* Value::ne_vf(Value** arg_list, int) {
    // Compares identity itself and does not negate eq_vf, so a class that overrides eq_vf must
    // override this too or == and != will disagree.
    return bool_result(arg_list[0] != this);
}
Value* Value::lt_vf(Value**, int) {
    throw NoMethodError(u"<", this);
}
Value* Value::gt_vf(Value**, int) {
    throw NoMethodError(u">", this);
}
Value* Value::le_vf(Value**, int) {
    throw NoMethodError(u"<=", this);
}
Value* Value::ge_vf(Value**, int) {
    throw NoMethodError(u">=", this);
}
Value* Value::get_vf(Value**, int) {
    throw NoMethodError(u"get", this);
}
Value* Value::put_vf(Value**, int) {
    throw NoMethodError(u"put", this);
}
Value* Value::deleteItem_vf(Value**, int) {
    throw NoMethodError(u"deleteItem", this);
}
Value* Value::assign_vf(Value**, int) {
    throw NoMethodError(u"=", this);
}
Value* Value::getPropNames_vf(Value**, int) {
    throw NoMethodError(u"getPropNames", this);
}
void Value::map(ValueMapper&) {
    throw NoMethodError(u"map", this);
}

Value* Value::coerce_vf(Value** arg_list, int count) {
    Value* target = count > 0 ? arg_list[0] : nullptr;
    // Conversion to the value's own class answers the same object, not a copy. Only the exact
    // class matches; a superclass as target falls through to the error.
    if (target && target == classOf_vf(nullptr, 0))
        return this;
    if (target == &String_class) {
        StringStream s;
        // print leaves off the quotes that sprin1 would put around text, so they do not become
        // part of the new string.
        print(&s);
        return new String(s.to_wstr());
    }
    // The target may be null or no class at all, so its name is read only once its tag shows it to
    // be a class; otherwise the message says "?".
    throw ConversionError(this, target && target->tag == &Class_class
                                    ? static_cast<ValueMetaClass*>(target)->name().data()
                                    : u"?");
}

Value* Value::call_generic(const MCHAR* name, Value** arg_list, int count) {
    // The table gives a pointer to a virtual member, so the call still reaches the override of the
    // value's own class. A null means the name is no generic.
    if (Generic::Operation op = find_generic(name))
        return (this->*op)(arg_list, count);
    throw NoMethodError(name, this);
}

std::size_t Value::hash_key() {
    // Hash and same_key both go by address. A class that treats distinct objects as one key must
    // override both, since equal keys with different hashes would be missed in a table.
    return std::hash<const void*>()(this);
}

bool Value::same_key(Value* other) {
    return other == this;
}

Value* Value::make_heap_permanent() {
    // Marks this value alone; a class that holds other values has to extend the call to them, as
    // Thunk does with its own override.
    make_collectable_permanent();
    return this;
}

// --- Classes ---

ValueMetaClass::ValueMetaClass(const MCHAR* name, ValueMetaClass* superclass, Maker maker)
    : Value(&Class_class), name_(name),
      superclass_(superclass ? superclass : (this == &Value_class ? nullptr : &Value_class)), maker_(maker) {
    // The default superclass above is Value for every class but Value itself, which gets null;
    // that null is what ends the walk in is_kind_of. The key is kept for the destructor's lookup.
    nameKey_ = Name::intern(name_);
    globals_table()->put(nameKey_, this);
}

ValueMetaClass::~ValueMetaClass() {
    // The global may have been given to something else since, for example a later class of the
    // same name; only an entry that still holds this class is removed.
    if (globals->lookup(nameKey_) == this)
        globals->remove(nameKey_);
}

void ValueMetaClass::sprin1(CharStream* s) {
    s->puts(name_);
}

Value* ValueMetaClass::apply(Value** arg_list, int count, void* call_context) {
    // A class built without a maker, such as Integer_class here, cannot be called and gives the
    // same error as any other value that is not a function.
    if (!maker_)
        return Value::apply(arg_list, count, call_context);
    return maker_(arg_list, count);
}

Value* ValueMetaClass::classOf_vf(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"classOf", 1, count + 1);
    return &Class_class;
}

// --- Constants ---

void Undefined::sprin1(CharStream* s) {
    s->puts(u"undefined");
}
void Unsupplied::sprin1(CharStream* s) {
    s->puts(u"unsupplied");
}
void Ok::sprin1(CharStream* s) {
    s->puts(u"OK");
}
void Boolean::sprin1(CharStream* s) {
    s->puts(value_ ? u"true" : u"false");
}
void KeyArgMarker::sprin1(CharStream* s) {
    s->puts(u"&keyarg");
}

int positional_count(Value** args, int count) {
    for (int i = 0; i < count; ++i) {
        // The marker is known by its address, as its tag is plain Value_class and would not tell
        // it apart.
        if (args[i] == &keyarg_marker_value)
            return i;
    }
    return count;
}

Value* key_arg(const MCHAR* name, Value** args, int count) {
    // For {a, b, marker, name, value} the count is 2, so i starts at 3 and the value sits at 4. A
    // last name without a value is passed over, and the first of two equal names wins.
    for (int i = positional_count(args, count) + 1; i + 1 < count; i += 2) {
        // The tag is tested first because to_string would also accept or throw on keys that are
        // not Names; those pairs are skipped.
        if (args[i]->tag == &Name_class && ZarnSDK::Util::EqualsNoCase(args[i]->to_string(), name))
            return args[i + 1];
    }
    return nullptr;
}
