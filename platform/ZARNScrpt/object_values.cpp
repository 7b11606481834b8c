/*
 * Gives scripts access to host objects that have no value class of their own, to the interfaces
 * those objects mix in, and to the constructors of map and material classes. object_value picks
 * the wrapper for an object. Reading or setting a property on a wrapper looks first among the
 * object's parameter blocks and then among its mixin interfaces, and falls back to the base class
 * when neither knows the name. Results that are objects go through object_value again, so scripts
 * can walk from one object to the next. The constructors are put in a table that follows the class
 * directory.
 */
#include "platform/ZARNScrpt/object_values.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/material_values.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/time_context.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/object.h"

#include <algorithm>

ValueMetaClass ZarnObject_class(u"ZarnObject");
ValueMetaClass MixinInterface_class(u"MixinInterface");
ValueMetaClass MixinCall_class(u"MixinCall");
ValueMetaClass ClassConstructor_class(u"ClassConstructor");

namespace {

bool Named(const WStr& a, const MCHAR* b) {
    return ZarnSDK::Util::EqualsNoCase(a.str(), b);
}

const FPEnum* EnumOf(FPInterfaceDesc* desc, int enumID) {
    // A negative id means the property has no enum.
    return enumID >= 0 ? desc->GetEnum(enumID) : nullptr;
}

// == of values that stand for one host object: the same object.
Value* SameKeyResult(Value* self, Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    return bool_result(self->same_key(arg_list[0]));
}

// One function of an interface, called on the interface a value holds.
class MixinCallValue : public PublishedFunctionValue {
public:
    // Only the function's name is kept, and the definition is found again for each call.
    MixinCallValue(Value* owner, FPInterface* fpi, const FPFunctionDef& fn)
        : PublishedFunctionValue(&MixinCall_class), owner_(owner), fpi_(fpi), name_(fn.internal_name) {}
    const FPFunctionDef* function_def() override {
        // The loop variable must stay a reference: the returned pointer refers to the descriptor's
        // own entry, and a copy would be gone on return.
        for (const auto& f : fpi_->GetDesc()->functions)
            if (Named(f.internal_name, name_.data()))
                return &f;
        return nullptr;
    }
    WStr call_name() override { return name_; }
    Value* apply(Value** arg_list, int count, void*) override {
        if (const FPFunctionDef* fn = function_def())
            return call_interface_function(fpi_, fpi_->GetDesc(), *fn, arg_list, count);
        throw ZarnScriptRuntimeErrorException(WStr(u"-- Unknown function: ") + name_);
    }
    void sprin1(CharStream* s) override { s->printf(u"%s()", name_.data()); }
    // The owner is a plain pointer that the collector cannot see by itself. Without the mark, a
    // stored function could outlive the value that holds its object, leaving the interface pointer
    // dangling.
    void gc_trace() override {
        Value::gc_trace();
        gc_mark(owner_);
    }

private:
    Value* owner_; // keeps the object of the interface alive
    FPInterface* fpi_;
    WStr name_;
};

// A property or function of one interface, or null when it has none of that name.
Value* InterfaceMember(Value* owner, FPInterface* fpi, const MCHAR* name, bool* found) {
    // The found flag is separate from the result so that callers need not read a meaning into the
    // value a getter returns.
    FPInterfaceDesc* desc = fpi->GetDesc();
    *found = true;
    // A property is read at once by running its getter, while a function comes back as a callable
    // value that has not run yet. Properties are tried first and hide functions of the same name.
    if (const FPPropDef* prop = desc->GetPropDef(name))
        return invoke_interface_function(fpi, desc, prop->getter_ID, WStr(name), nullptr, prop->prop_type,
                                         prop->enumID);
    for (const auto& f : desc->functions)
        if (Named(f.internal_name, name))
            return new MixinCallValue(owner, fpi, f);
    *found = false;
    return nullptr;
}

bool SetInterfaceProperty(FPInterface* fpi, const MCHAR* name, Value* v) {
    FPInterfaceDesc* desc = fpi->GetDesc();
    const FPPropDef* prop = desc->GetPropDef(name);
    // False means only that this interface lacks the property, so the caller can try the next one.
    // A property that exists but has no setter throws instead.
    if (!prop)
        return false;
    if (prop->setter_ID == FP_NO_FUNCTION)
        throw ZarnScriptRuntimeErrorException(WStr(u"-- The property is read only: ") + WStr(name));
    FPParams params;
    // The setter gets the value as its only argument, converted to the property's declared type
    // and, where there is one, checked against its enum's descriptor.
    params.params.append(InterfaceFunction::val_to_FPValue(v, prop->prop_type, EnumOf(desc, prop->enumID)));
    invoke_interface_function(fpi, desc, prop->setter_ID, WStr(name), &params, TYPE_VOID, -1);
    return true;
}

// The parameter of that internal name among the object's blocks.
std::pair<IParamBlock2*, ParamID> Parameter(ReferenceTarget* object, const WStr& name) {
    // The first block that knows the name wins. As in the other lookups a null block is skipped,
    // and a miss is told by the null block in the result.
    for (int b = 0; b < object->NumParamBlocks(); ++b) {
        IParamBlock2* block = object->GetParamBlock(b);
        const int i = block ? block->GetDesc()->NameToIndex(name.data()) : -1;
        if (i >= 0)
            return {block, block->IndextoID(i)};
    }
    return {nullptr, ParamID(-1)};
}

// True for single parameters that hold a reference to another object. Arrays of references are
// excluded, so they take the ordinary path and read as their length.
bool Refers(ParamType2 type) {
    const ParamType2 base = BaseType(type);
    return !IsTabType(type) && (base == TYPE_TEXMAP || base == TYPE_MTL || base == TYPE_REFTARG);
}

// The mixin interfaces the object's class lists and the object answers.
std::vector<FPInterface*> Mixins(ReferenceTarget* object) {
    std::vector<FPInterface*> found;
    ClassDesc* cd = ClassDirectory::Get().FindClass(object->SuperClassID(), object->ClassID());
    // A class that is no longer in the directory has no descriptor; the loop then does not run and
    // the list is empty.
    for (int i = 0; cd && i < cd->NumFPInterfaces(); ++i) {
        FPInterfaceDesc* desc = cd->GetFPInterface(i)->GetDesc();
        if (!(desc->flags & FP_MIXIN))
            continue;
        // The object may decline an interface its class lists, and only those it answers are kept.
        // The order is that of the class, which decides who wins when two share a name.
        if (auto* fpi = dynamic_cast<FPInterface*>(object->GetInterface(desc->ID)))
            found.push_back(fpi);
    }
    return found;
}

// Any other reference target a script reaches.
class ZarnObjectValue : public ZarnWrapper {
public:
    // The wrapper holds the object, so it stays alive as long as a script keeps the value, unlike
    // the modifier wrappers, which can find theirs deleted.
    explicit ZarnObjectValue(ReferenceTarget* object) : ZarnWrapper(&ZarnObject_class), object_(object) {}
    ReferenceTarget* to_zarnobject() override { return object_.get(); }
    void sprin1(CharStream* s) override {
        WStr cls;
        object_->GetClassName(cls, false);
        if (auto* named = dynamic_cast<MtlBase*>(object_.get()))
            s->puts(named->GetName() + u":" + cls); // as materials print
        else
            s->printf(u"<%s>", cls.data());
    }
    // Two wrappers are the same key when they hold the same object, because object_value makes a
    // new wrapper each time.
    bool same_key(Value* other) override {
        return other->tag == &ZarnObject_class &&
               static_cast<ZarnObjectValue*>(other)->object_.get() == object_.get();
    }
    std::size_t hash_key() override { return std::hash<const void*>()(object_.get()); }
    Value* eq_vf(Value** arg_list, int count) override { return SameKeyResult(this, arg_list, count); }
    Value* get_property(Value** arg_list, int count) override {
        const MCHAR* name = arg_list[0]->to_string();
        // Maps and materials answer to "name" themselves, before any parameter or interface
        // property that is called the same.
        if (auto* named = dynamic_cast<MtlBase*>(object_.get()); named && Named(WStr(name), u"name"))
            return new String(named->GetName());
        bool found = false;
        Value* member = get_object_member(this, object_.get(), name, &found);
        return found ? member : Value::get_property(arg_list, count);
    }
    Value* set_property(Value** arg_list, int count) override {
        // The value is at index 0 and the name at index 1. Without a name the empty text matches
        // nothing here, and the call ends in the base class.
        const MCHAR* name = count >= 2 ? arg_list[1]->to_string() : u"";
        if (auto* named = dynamic_cast<MtlBase*>(object_.get()); named && Named(WStr(name), u"name")) {
            named->SetName(arg_list[0]->to_string());
            return arg_list[0];
        }
        if (count >= 2 && set_object_member(object_.get(), name, arg_list[0]))
            return arg_list[0];
        return Value::set_property(arg_list, count);
    }
    std::vector<WStr> property_names() override {
        std::vector<WStr> names;
        if (dynamic_cast<MtlBase*>(object_.get()))
            names.push_back(u"name");
        for (const WStr& n : object_member_names(object_.get()))
            names.push_back(n);
        return names;
    }

private:
    RefHolder<ReferenceTarget> object_;
};

class MixinInterfaceValue : public ZarnWrapper {
public:
    explicit MixinInterfaceValue(FPInterface* fpi)
        : ZarnWrapper(&MixinInterface_class), fpi_(fpi), object_(dynamic_cast<ReferenceTarget*>(fpi)) {}
    FPInterface* fpi() const { return fpi_; }
    ReferenceTarget* to_zarnobject() override { return object_.get(); }
    void sprin1(CharStream* s) override {
        s->printf(u"<MixinInterface:%s>", fpi_->GetDesc()->internal_name.data());
    }
    bool same_key(Value* other) override {
        return other->tag == &MixinInterface_class && static_cast<MixinInterfaceValue*>(other)->fpi_ == fpi_;
    }
    std::size_t hash_key() override { return std::hash<const void*>()(fpi_); }
    Value* eq_vf(Value** arg_list, int count) override { return SameKeyResult(this, arg_list, count); }
    Value* get_property(Value** arg_list, int count) override {
        bool found = false;
        Value* member = InterfaceMember(this, fpi_, arg_list[0]->to_string(), &found);
        return found ? member : Value::get_property(arg_list, count);
    }
    Value* set_property(Value** arg_list, int count) override {
        if (count >= 2 && SetInterfaceProperty(fpi_, arg_list[1]->to_string(), arg_list[0]))
            return arg_list[0];
        return Value::set_property(arg_list, count);
    }
    // Lists properties only; the functions can still be reached by name through get_property.
    std::vector<WStr> property_names() override {
        std::vector<WStr> names;
        for (const auto& p : fpi_->GetDesc()->props)
            names.push_back(p.internal_name);
        return names;
    }

private:
    FPInterface* fpi_;
    // The object the interface is part of stays alive while the value does.
    RefHolder<ReferenceTarget> object_;
};

// A class of map or material: calling it makes a new object of the class. The class is looked up when
// called, so a class whose module went is an error, not a dangling descriptor.
class ClassConstructorValue : public Value {
public:
    ClassConstructorValue(ClassDesc* cd, const WStr& name)
        : Value(&ClassConstructor_class), sclass_(cd->SuperClassID()), id_(cd->ClassID()), name_(name) {}
    BOOL _is_function() override { return TRUE; }
    Value* apply(Value**, int count, void*) override {
        if (count != 0)
            throw ArgCountError(name_.data(), 0, count);
        ClassDesc* cd = ClassDirectory::Get().FindClass(sclass_, id_);
        void* made = cd ? cd->Create(FALSE) : nullptr;
        ReferenceTarget* object = nullptr;
        // Create returns an untyped pointer, so it must be cast to the class's own kind first and
        // only then widened to ReferenceTarget. Going there directly would skip any pointer
        // adjustment between the two types.
        if (made && sclass_ == TEXMAP_CLASS_ID)
            object = static_cast<Texmap*>(made);
        else if (made && sclass_ == MATERIAL_CLASS_ID)
            object = static_cast<Mtl*>(made);
        if (!object)
            throw RuntimeError(WStr(u"Cannot create ") + name_);
        return object_value(object);
    }
    void sprin1(CharStream* s) override { s->printf(u"%s", name_.data()); }
    // Null when the class has left the directory, which constructor_class passes on.
    ClassDesc* Class() const { return ClassDirectory::Get().FindClass(sclass_, id_); }

private:
    SClass_ID sclass_;
    Class_ID id_;
    WStr name_;
};

} // namespace

Value* object_value(ReferenceTarget* object) {
    // A null object and undefined stand for each other in both directions; set_object_member turns
    // undefined back into null.
    if (!object)
        return &undefined;
    // The more specific wrappers are tried first. Texture maps match none of them and end up in
    // the general wrapper, which still prints and names them as materials are.
    if (auto* node = dynamic_cast<INode*>(object))
        return ZarnNode::intern(node);
    if (auto* mod = dynamic_cast<Modifier*>(object))
        return new ZarnModifier(mod);
    if (auto* mtl = dynamic_cast<Mtl*>(object))
        return MaterialOrUndefined(mtl);
    return new ZarnObjectValue(object);
}

Value* get_object_member(Value* owner, ReferenceTarget* object, const MCHAR* name, bool* found) {
    *found = true;
    // A parameter with the name settles the lookup, and the mixin interfaces are not asked.
    if (const auto [block, id] = Parameter(object, WStr(name)); block) {
        if (!Refers(block->GetParameterType(id)))
            return ParameterValue(block, id);
        ReferenceTarget* target = nullptr;
        Interval valid;
        // Both a failed read and an empty reference give undefined.
        return block->GetValue(id, script_time(), target, valid) ? object_value(target) : &undefined;
    }
    for (FPInterface* fpi : Mixins(object)) {
        // The owner goes along so that a returned function can keep the object alive.
        Value* member = InterfaceMember(owner, fpi, name, found);
        if (*found)
            return member;
    }
    *found = false;
    return nullptr;
}

// Returns false when nothing has the name, which lets the caller fall back, and throws when the
// name exists but the value is refused.
bool set_object_member(ReferenceTarget* object, const MCHAR* name, Value* v) {
    if (const auto [block, id] = Parameter(object, WStr(name)); block) {
        const ParamType2 type = block->GetParameterType(id);
        if (!Refers(type)) {
            SetParameter(block, id, v);
            return true;
        }
        // Setting undefined empties the reference.
        ReferenceTarget* target = v == &undefined ? nullptr : v->to_zarnobject();
        const ParamType2 base = BaseType(type);
        // Only map and material parameters are checked for the kind of object. A plain reference
        // target parameter takes any object, and null passes for all three.
        const bool wrongKind =
            target && ((base == TYPE_TEXMAP && target->SuperClassID() != TEXMAP_CLASS_ID) ||
                       (base == TYPE_MTL && target->SuperClassID() != MATERIAL_CLASS_ID));
        // A refused object (of the wrong kind, or one that would close a loop) leaves the parameter as it
        // was.
        if (wrongKind || !block->SetValue(id, script_time(), target))
            throw ZarnScriptRuntimeErrorException(WStr(u"-- Cannot set the parameter to ") + v->Format());
        return true;
    }
    // The first interface that has the property takes the value, in the same order as reading
    // uses.
    for (FPInterface* fpi : Mixins(object))
        if (SetInterfaceProperty(fpi, name, v))
            return true;
    return false;
}

std::vector<WStr> object_member_names(ReferenceTarget* object) {
    std::vector<WStr> names;
    const auto add = [&](const WStr& n) {
        // Names that differ only in case are listed once, as lookups ignore case. The spelling met
        // first stays, and parameters come before interface properties just as they do in
        // get_object_member.
        if (!n.isNull() &&
            std::none_of(names.begin(), names.end(), [&](const WStr& m) { return Named(m, n.data()); }))
            names.push_back(n);
    };
    for (int b = 0; b < object->NumParamBlocks(); ++b)
        if (IParamBlock2* block = object->GetParamBlock(b))
            for (const ParamDef& def : block->GetDesc()->paramdefs)
                add(def.int_name);
    for (FPInterface* fpi : Mixins(object))
        for (const auto& p : fpi->GetDesc()->props)
            add(p.internal_name);
    return names;
}

Value* interface_value(FPInterface* fpi) {
    return fpi ? static_cast<Value*>(new MixinInterfaceValue(fpi)) : &undefined;
}

FPInterface* value_to_interface(Value* value) {
    // The reverse of interface_value: undefined becomes null again, and any other kind of value is
    // an error.
    if (value == &undefined)
        return nullptr;
    if (value->tag == &MixinInterface_class)
        return static_cast<MixinInterfaceValue*>(value)->fpi();
    throw ZarnScriptRuntimeErrorException(u"-- Not an interface: " + value->Format());
}

ClassDesc* constructor_class(Value* value) {
    return value && value->tag == &ClassConstructor_class
               ? static_cast<ClassConstructorValue*>(value)->Class()
               : nullptr;
}

void sync_class_constructors(HashTable* table) {
    // Starts below any possible count, so the first call always scans. After that the table is
    // only gone through again when the number of classes has changed. The count belongs to the
    // function and not to the table, so callers should pass the same table each time.
    static int listed = -1;
    ClassDirectory& classes = ClassDirectory::Get();
    if (listed == classes.Count())
        return;
    listed = classes.Count();
    for (int i = 0; i < classes.Count(); ++i) {
        ClassDesc* cd = classes.At(i);
        // Entries can be null, and only public map and material classes get a constructor; apply
        // can make no other kinds.
        if (!cd || !cd->IsPublic() ||
            (cd->SuperClassID() != TEXMAP_CLASS_ID && cd->SuperClassID() != MATERIAL_CLASS_ID))
            continue;
        const MCHAR* name = cd->InternalName() ? cd->InternalName() : cd->NonLocalizedClassName();
        Name* key = Name::intern(WStr(name));
        // A name already in the table keeps its value, so repeated scans only add classes. That is
        // harmless for existing constructors, which look up their class at each call.
        if (!table->lookup(key))
            table->put(key, new ClassConstructorValue(cd, WStr(name)));
    }
}
