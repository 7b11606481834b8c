/*
 * Builds a scene attribute's parameter block from a descriptor the attribute itself owns, and
 * registers the carrier modifier class.
 */
#include "platform/zarnhost/hostattribs.h"

#include "platform/zkernel/classdir.h"

SceneCustAttrib::SceneCustAttrib(const WStr& name, const WStr& blockName, std::vector<ParamDef> params) {
    SetName(name);
    // Without parameters desc_ and block_ stay null and no sub-animatable is added here.
    if (params.empty())
        return;
    desc_ = std::make_unique<ParamBlockDesc2>(0, blockName.data(), 0, nullptr, 0, 0, std::move(params));
    block_ = CreateParameterBlock2(desc_.get(), this);
    AddSub(block_, blockName);
}

SceneCustAttrib::~SceneCustAttrib() {
    // The block reads its descriptor, which goes with this attribute.
    ClearSubs();
}

void RegisterHostModifiers() {
    // Static, so repeated calls construct the descriptor once.
    static HostClassDesc carrier(
        u"Carrier", u"CarrierModifier", u"Modifiers", OSM_CLASS_ID, CARRIER_MODIFIER_CLASS_ID,
        [] { return static_cast<void*>(static_cast<Modifier*>(new CarrierModifier)); });
}
