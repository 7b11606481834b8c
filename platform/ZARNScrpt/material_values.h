#pragma once
// Materials and texture maps as script values: `name` (read and set), and the object itself for
// functions that take one. The value holds its material, so a material that only a script keeps stays
// alive while the script does.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/zkernel/mtl.h"

class ZARNSCRPT_EXPORT ZarnMaterial : public ZarnWrapper {
public:
    explicit ZarnMaterial(MtlBase* mtl);
    MtlBase* material() const { return mtl_.get(); }
    ReferenceTarget* to_zarnobject() override { return mtl_.get(); }
    // "name:Class Name", as the host lists materials.
    void sprin1(CharStream* s) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    std::vector<WStr> property_names() override;
    Value* eq_vf(Value** arg_list, int count) override;

private:
    RefHolder<MtlBase> mtl_;
};

ZARNSCRPT_EXPORT extern ValueMetaClass ZarnMaterial_class;

// The value of a material or map, undefined for null.
ZARNSCRPT_EXPORT Value* MaterialOrUndefined(MtlBase* mtl);
