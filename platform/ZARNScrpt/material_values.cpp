#include "platform/ZARNScrpt/material_values.h"

#include "platform/ZARNScrpt/object_values.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"

ValueMetaClass ZarnMaterial_class(u"ZarnMaterial");

namespace {

bool IsName(Value* name, const MCHAR* text) {
    return name && name->tag == &Name_class &&
           ZarnSDK::Util::EqualsNoCase(static_cast<Name*>(name)->text().str(), text);
}

} // namespace

ZarnMaterial::ZarnMaterial(MtlBase* mtl) : ZarnWrapper(&ZarnMaterial_class), mtl_(mtl) {}

void ZarnMaterial::sprin1(CharStream* s) {
    MtlBase* m = mtl_.get();
    WStr cls;
    if (ClassDesc* cd = ClassDirectory::Get().FindClass(m->SuperClassID(), m->ClassID()))
        cls = WStr(cd->ClassName());
    s->puts(m->GetName() + u":" + cls);
}

Value* ZarnMaterial::get_property(Value** arg_list, int count) {
    if (IsName(arg_list[0], u"name"))
        return new String(mtl_->GetName());
    // Its parameters and the interfaces it mixes in.
    bool found = false;
    Value* member = get_object_member(this, mtl_.get(), arg_list[0]->to_string(), &found);
    return found ? member : ZarnWrapper::get_property(arg_list, count);
}

Value* ZarnMaterial::set_property(Value** arg_list, int count) {
    if (IsName(arg_list[1], u"name")) {
        mtl_->SetName(WStr(arg_list[0]->to_string()));
        return arg_list[0];
    }
    if (count >= 2 && set_object_member(mtl_.get(), arg_list[1]->to_string(), arg_list[0]))
        return arg_list[0];
    return ZarnWrapper::set_property(arg_list, count);
}

std::vector<WStr> ZarnMaterial::property_names() {
    std::vector<WStr> names{u"name"};
    for (const WStr& n : object_member_names(mtl_.get()))
        names.push_back(n);
    return names;
}

Value* ZarnMaterial::eq_vf(Value** arg_list, int) {
    Value* other = arg_list[0];
    return bool_result(other->tag == &ZarnMaterial_class &&
                       static_cast<ZarnMaterial*>(other)->mtl_.get() == mtl_.get());
}

Value* MaterialOrUndefined(MtlBase* mtl) {
    return mtl ? static_cast<Value*>(new ZarnMaterial(mtl)) : &undefined;
}
