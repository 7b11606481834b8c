// The host's "PBR Material" (its values in the first block, its maps in the second) and the teapot
// primitive, whose one object may stand on many nodes.

#include "platform/zarnhost/hostmaterials.h"
#include "platform/zattrblocks/block_holder.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/object.h"

namespace {

// These ids identify the two classes in their descriptors below, so changing one makes it a
// different class to code that looks it up by id.
constexpr Class_ID kPbrMaterialClass(0xd00f1e00, 0xbe77e500);
constexpr Class_ID kTeapotClass(0xacad13d3, 0xacad26d9);

// Declared ahead because the constructors need the descriptors, while the descriptors' create
// functions need the complete classes.
ClassDesc2& PbrDesc();
ClassDesc2& TeapotDesc();

class PbrMtl : public ParamBlockObject<Mtl> {
public:
    PbrMtl() : ParamBlockObject<Mtl>(PbrDesc()) {}
    ReferenceTarget* Clone() override { return CloneAs<PbrMtl>(); }
    // Reads parameter 0 of block 0, base_color, and ignores both arguments; the base colour map
    // has no part in the result. The numbers must stay in step with g_pbrValues.
    Color GetDiffuse(int = 0, BOOL = FALSE) override { return Block(0)->GetColor(0); }
};

// Creates its parameter blocks through the descriptor, so the descriptor must have its block
// description by the time the first teapot is made.
class Teapot : public ZarnSDK::BlockHolder<GeomObject> {
public:
    Teapot() { TeapotDesc().MakeAutoParamBlocks(this); }
    Class_ID ClassID() override { return TeapotDesc().ClassID(); }
};

// The pointer is converted to Mtl before it becomes void, because a void pointer can only be cast
// back to the type it came from; the teapot does the same with Object.
HostClassDesc g_pbrDesc(u"PBR Material", u"PBRMaterial", u"Materials", MATERIAL_CLASS_ID, kPbrMaterialClass,
                        [] { return static_cast<void*>(static_cast<Mtl*>(new PbrMtl)); });
HostClassDesc g_teapotDesc(u"Teapot", u"Teapot", u"Standard Primitives", GEOMOBJECT_CLASS_ID, kTeapotClass,
                           [] { return static_cast<void*>(static_cast<Object*>(new Teapot)); });

ClassDesc2& PbrDesc() {
    return g_pbrDesc;
}
ClassDesc2& TeapotDesc() {
    return g_teapotDesc;
}

ParamDef MapParam(ParamID id, const MCHAR* name) {
    return ParamDef(id, name, TYPE_TEXMAP);
}

// The descriptors stand above the block descriptions because objects in one source file are
// initialised in order, so each block gets a descriptor that is already constructed.
ParamBlockDesc2
    g_pbrValues(0, u"values", 0, &g_pbrDesc, P_AUTO_CONSTRUCT, 0,
                {ParamDef(0, u"base_color", TYPE_RGBA, P_ANIMATABLE).Default(Color(0.5f, 0.5f, 0.5f)),
                 ParamDef(1, u"metalness", TYPE_FLOAT, P_ANIMATABLE).Default(0.0f).Range(0.0f, 1.0f),
                 ParamDef(2, u"roughness", TYPE_FLOAT, P_ANIMATABLE).Default(0.5f).Range(0.0f, 1.0f)});
// Ids run from 0 to 8 in one sequence, and id 3 is an integer between the maps, so code that walks
// the maps by id has to step over it.
ParamBlockDesc2 g_pbrMaps(1, u"maps", 0, &g_pbrDesc, P_AUTO_CONSTRUCT, 1,
                          {MapParam(0, u"base_color_map"), MapParam(1, u"metalness_map"),
                           MapParam(2, u"roughness_map"),
                           // 1 reads the roughness map as glossiness, 2 as roughness.
                           ParamDef(3, u"useGlossiness", TYPE_INT).Default(2).Range(1, 2),
                           MapParam(4, u"norm_map"), MapParam(5, u"ao_map"), MapParam(6, u"opacity_map"),
                           MapParam(7, u"emit_color_map"), MapParam(8, u"displacement_map")});
ParamBlockDesc2
    g_teapotBlock(0, u"parameters", 0, &g_teapotDesc, P_AUTO_CONSTRUCT, 0,
                  {ParamDef(0, u"radius", TYPE_WORLD, P_ANIMATABLE).Default(25.0f).Dim(stdWorldDim)});

} // namespace
