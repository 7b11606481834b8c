// The host's grid and point helpers: objects without a surface that mark a place in the scene. A grid
// has a length and a width (parameters 0 and 1 of its block 0); a point has a size.

#include "platform/zarnhost/hostmaterials.h"
#include "platform/zattrblocks/block_holder.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/object.h"

namespace {

class HostHelper : public ZarnSDK::BlockHolder<Object> {
public:
    HostHelper(ClassDesc2& cd) : cd_(cd) { cd.MakeAutoParamBlocks(this); }
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    Class_ID ClassID() override { return cd_.ClassID(); }
    ReferenceTarget* Clone() override {
        auto* copy = static_cast<HostHelper*>(cd_.Create(FALSE));
        if (copy && block_)
            copy->GetParamBlock(0)->Assign(*block_.get());
        return copy;
    }

private:
    ClassDesc2& cd_;
};


HostClassDesc g_gridDesc(u"Grid", u"grid", u"Helpers", HELPER_CLASS_ID, Class_ID(0x2010, 0),
                         [] { return static_cast<void*>(static_cast<Object*>(new HostHelper(g_gridDesc))); });
HostClassDesc g_pointDesc(u"Point", u"point", u"Helpers", HELPER_CLASS_ID, Class_ID(0x2013, 0),
                          [] { return static_cast<void*>(static_cast<Object*>(new HostHelper(g_pointDesc))); });

ParamBlockDesc2 g_gridBlock(0, u"parameters", 0, &g_gridDesc, P_AUTO_CONSTRUCT, 0,
                            {ParamDef(0, u"length", TYPE_FLOAT, P_ANIMATABLE).Default(100.0f),
                             ParamDef(1, u"width", TYPE_FLOAT, P_ANIMATABLE).Default(100.0f),
                             ParamDef(2, u"grid", TYPE_FLOAT, P_ANIMATABLE).Default(10.0f)});
ParamBlockDesc2 g_pointBlock(0, u"parameters", 0, &g_pointDesc, P_AUTO_CONSTRUCT, 0,
                             {ParamDef(0, u"size", TYPE_FLOAT, P_ANIMATABLE).Default(20.0f)});

} // namespace
