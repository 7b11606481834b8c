#pragma once
// What the scene description adds to objects besides their geometry: custom attributes (a block of
// parameters of their own and controllers) and the host's modifier that changes nothing and only
// carries custom attributes ("Carrier").

#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/custattrib.h"
#include "platform/zkernel/object.h"

#include <memory>
#include <vector>

// A custom attribute of the scene file. Sub-animatable 0 is its parameter block (when it has
// parameters), named after the block; its controllers follow in order.
class ZARNHOST_SCENE_EXPORT SceneCustAttrib : public CustAttrib {
public:
    SceneCustAttrib(const WStr& name, const WStr& blockName, std::vector<ParamDef> params);
    ~SceneCustAttrib() override;
    Class_ID ClassID() override { return Class_ID(0x5CE1CA71, 0x1); }
    // Null for an attribute without parameters.
    IParamBlock2* Block() { return block_; }

private:
    std::unique_ptr<ParamBlockDesc2> desc_;
    IParamBlock2* block_ = nullptr; // held as sub-animatable 0
};

inline constexpr Class_ID CARRIER_MODIFIER_CLASS_ID(0x3C2A1E55, 0x7B1D0C01);

// Changes nothing; it is there to carry custom attributes.
class ZARNHOST_SCENE_EXPORT CarrierModifier : public Modifier {
public:
    Class_ID ClassID() override { return CARRIER_MODIFIER_CLASS_ID; }
    void ModifyObject(TimeValue, ModContext&, ObjectState*, INode*) override {}
};

// Makes the host's modifier classes known to the class directory (once).
ZARNHOST_SCENE_EXPORT void RegisterHostModifiers();
