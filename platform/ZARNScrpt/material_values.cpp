/*
 * Lets scripts read, change, print and compare a material through a wrapper value. Property access
 * tries the special `name` first, then what the material itself offers, and leaves the rest to
 * ZarnWrapper. Equality and hashing go by the wrapped material, so separate wrappers of one
 * material count as the same key.
 */
#include "platform/ZARNScrpt/material_values.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/object_values.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"

ValueMetaClass ZarnMaterial_class(u"ZarnMaterial");

namespace {

bool IsName(Value* name, const MCHAR* text) {
    // The tag is tested first so that only names and strings are read as text; other values simply
    // do not match.
    return name && (name->tag == &Name_class || name->tag == &String_class) &&
           ZarnSDK::Util::EqualsNoCase(name->to_string(), text);
}

} // namespace

ZarnMaterial::ZarnMaterial(MtlBase* mtl) : ZarnWrapper(&ZarnMaterial_class), mtl_(mtl) {}

void ZarnMaterial::sprin1(CharStream* s) {
    MtlBase* m = mtl_.get();
    WStr cls;
    // A class absent from the directory leaves this part empty, so the text ends in the colon.
    if (ClassDesc* cd = ClassDirectory::Get().FindClass(m->SuperClassID(), m->ClassID()))
        cls = WStr(cd->ClassName());
    s->puts(m->GetName() + u":" + cls);
}

Value* ZarnMaterial::get_property(Value** arg_list, int count) {
    if (IsName(arg_list[0], u"name"))
        return new String(mtl_->GetName());
    // Functions are tried before members, so a mixed-in function hides a parameter of the same
    // name.
    if (Value* fn = mixin_function(mtl_.get(), WStr(arg_list[0]->to_string())))
        return fn;
    // Its parameters by internal name, and the properties of the interfaces it mixes in.
    bool found = false;
    Value* member = get_object_member(this, mtl_.get(), arg_list[0]->to_string(), &found);
    // The found flag, not the returned value, decides whether the base class is asked.
    return found ? member : ZarnWrapper::get_property(arg_list, count);
}

// The value comes first and the property name second, whereas get_property has the name first. The
// value is returned as the result.
Value* ZarnMaterial::set_property(Value** arg_list, int count) {
    if (count >= 2 && IsName(arg_list[1], u"name")) {
        mtl_->SetName(WStr(arg_list[0]->to_string()));
        return arg_list[0];
    }
    if (count >= 2 && set_object_member(mtl_.get(), arg_list[1]->to_string(), arg_list[0]))
        return arg_list[0];
    return ZarnWrapper::set_property(arg_list, count);
}

Value* ZarnMaterial::eq_vf(Value** arg_list, int count) {
    // The count leaves out the left operand, hence the 2 and the added 1 in the error.
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    return bool_result(same_key(arg_list[0]));
}

// Must stay in step with same_key: equal wrappers need equal hashes.
std::size_t ZarnMaterial::hash_key() {
    return std::hash<const void*>()(mtl_.get());
}

bool ZarnMaterial::same_key(Value* other) {
    return other == this || (other->tag == &ZarnMaterial_class &&
                             static_cast<ZarnMaterial*>(other)->mtl_.get() == mtl_.get());
}

// Makes a new wrapper on each call, so compare results with same_key, not by pointer.
Value* MaterialOrUndefined(MtlBase* mtl) {
    return mtl ? static_cast<Value*>(new ZarnMaterial(mtl)) : &undefined;
}
