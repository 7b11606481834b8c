#include "platform/ZARNScrpt/material_values.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/object_values.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/mtl.h"

ValueMetaClass ZarnMaterial_class(u"ZarnMaterial");

namespace {
bool NameIs(Value* name, const MCHAR* text) {
    return name && (name->tag == &Name_class || name->tag == &String_class) &&
           ZarnSDK::Util::EqualsNoCase(name->to_string(), text);
}
} // namespace

ZarnMaterial::ZarnMaterial(Mtl* mtl) : ZarnWrapper(&ZarnMaterial_class), mtl_(mtl) {}

Mtl* ZarnMaterial::material() const {
    return static_cast<Mtl*>(mtl_.get());
}

Mtl* ZarnMaterial::to_material() {
    Mtl* mtl = material();
    if (!mtl)
        throw RuntimeError(u"Attempt to access deleted material");
    return mtl;
}

ReferenceTarget* ZarnMaterial::to_zarnobject() {
    return to_material();
}

void ZarnMaterial::sprin1(CharStream* s) {
    Mtl* mtl = material();
    if (!mtl) {
        s->puts(u"<Deleted material>");
        return;
    }
    WStr className;
    mtl->GetClassName(className, false);
    s->puts(mtl->GetName() + u":" + className);
}

std::vector<WStr> ZarnMaterial::property_names() {
    return {u"name"};
}

Value* ZarnMaterial::get_property(Value** arg_list, int count) {
    Mtl* mtl = to_material();
    Value* prop = arg_list[0];
    if (NameIs(prop, u"name"))
        return new String(mtl->GetName());
    if (Value* fn = mixin_function(mtl, WStr(prop->to_string())))
        return fn;
    // Its parameters by internal name, and the properties of the interfaces it mixes in.
    bool found = false;
    Value* member = get_object_member(this, mtl, prop->to_string(), &found);
    return found ? member : Value::get_property(arg_list, count);
}

Value* ZarnMaterial::set_property(Value** arg_list, int count) {
    Value* prop = count >= 2 ? arg_list[1] : nullptr;
    if (NameIs(prop, u"name")) {
        to_material()->SetName(arg_list[0]->to_string());
        return arg_list[0];
    }
    if (prop && set_object_member(to_material(), prop->to_string(), arg_list[0]))
        return arg_list[0];
    return Value::set_property(arg_list, count);
}

Value* ZarnMaterial::eq_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    return bool_result(same_key(arg_list[0]));
}

std::size_t ZarnMaterial::hash_key() {
    return std::hash<const void*>()(mtl_.get());
}

bool ZarnMaterial::same_key(Value* other) {
    return other == this || (other->tag == &ZarnMaterial_class && mtl_.get() &&
                             static_cast<ZarnMaterial*>(other)->mtl_.get() == mtl_.get());
}

Value* material_or_undefined(Mtl* mtl) {
    return mtl ? static_cast<Value*>(new ZarnMaterial(mtl)) : &undefined;
}
