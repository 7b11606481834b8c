#pragma once
// Script values of materials: a node's material, its name, and the functions of the interfaces it mixes
// in ($Box.material.selectedname()).

#include "platform/ZARNScrpt/hostvalues.h"

class Mtl;

class ZARNSCRPT_EXPORT ZarnMaterial : public ZarnWrapper {
public:
    explicit ZarnMaterial(Mtl* mtl);
    // The material, or null once it is deleted.
    Mtl* material() const;
    ReferenceTarget* to_zarnobject() override;
    void sprin1(CharStream* s) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    std::vector<WStr> property_names() override;
    Value* eq_vf(Value** arg_list, int count) override;
    std::size_t hash_key() override;
    bool same_key(Value* other) override;

private:
    Mtl* to_material();
    RefWatch<ReferenceTarget> mtl_;
};

// The material's value, or undefined for null.
ZARNSCRPT_EXPORT Value* material_or_undefined(Mtl* mtl);
