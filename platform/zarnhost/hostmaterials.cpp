/*
 * Defines the host's material and map classes: a class descriptor for each, parameter block
 * layouts for those that have parameters, and the methods that read them. A parameter's id is its
 * position in its block's list, so the order of a list is part of its contract. StdMtl reads by id
 * through an enum, while PhysicalMtl looks its parameters up by name with FindHostParameter.
 * MultiMtl and ShellMtl hold sub-materials instead of blocks, and MultiMtl keeps an id and a name
 * beside each slot. CreateHostMaterial and CreateHostMap make objects from a kind name.
 */
#include "platform/zarnhost/hostmaterials.h"

#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/classdir.h"

#include <algorithm>

namespace {

// The factory casts to Mtl* before void*, because a base can lie at another address than the whole
// object, and a void* must be cast back to the same type it was made from. The other material
// descriptors do the same.
HostClassDesc g_stdDesc(u"Standard", u"Standardmaterial", u"Materials", MATERIAL_CLASS_ID, DMTL_CLASS_ID,
                        [] { return static_cast<void*>(static_cast<Mtl*>(new StdMtl)); });
HostClassDesc g_multiDesc(u"Multi/Sub-Object", u"Multimaterial", u"Materials", MATERIAL_CLASS_ID,
                          MULTI_MATERIAL_CLASS_ID,
                          [] { return static_cast<void*>(static_cast<Mtl*>(new MultiMtl)); });
HostClassDesc g_shellDesc(u"Shell Material", u"Shell_Material", u"Materials", MATERIAL_CLASS_ID,
                          BAKE_SHELL_CLASS_ID,
                          [] { return static_cast<void*>(static_cast<Mtl*>(new ShellMtl)); });
HostClassDesc g_physicalDesc(u"Physical Material", u"PhysicalMaterial", u"Materials", MATERIAL_CLASS_ID,
                             PHYSICAL_MATERIAL_CLASS_ID,
                             [] { return static_cast<void*>(static_cast<Mtl*>(new PhysicalMtl)); });
HostClassDesc g_gltfDesc(u"glTF Material", u"glTFMaterial", u"Materials", MATERIAL_CLASS_ID,
                         GLTF_MATERIAL_CLASS_ID,
                         [] { return static_cast<void*>(static_cast<Mtl*>(new GltfMtl)); });
// A map goes through Texmap* instead, the base that matches TEXMAP_CLASS_ID.
HostClassDesc g_normalDesc(u"Normal Bump", u"Normal_Bump", u"Maps", TEXMAP_CLASS_ID, GNORMAL_CLASS_ID,
                           [] { return static_cast<void*>(static_cast<Texmap*>(new NormalBumpMap)); });

// Objects at namespace scope in one file are initialized from top to bottom, so the colours and
// the descriptors above must stay ahead of the blocks that use them.
const Color kGrey(0.5f, 0.5f, 0.5f);
const Color kWhite(1.0f, 1.0f, 1.0f);
const Color kBlack(0.0f, 0.0f, 0.0f);

// Parameters are numbered in the order given.
std::vector<ParamDef> Numbered(std::vector<ParamDef> defs) {
    // Overwrites the placeholder id 0 that the helpers below give each definition. Inserting an
    // entry in the middle of a list shifts the id of every later one, so code that reads by number
    // must change with it.
    for (size_t i = 0; i < defs.size(); ++i)
        defs[i].ID = static_cast<ParamID>(i);
    return defs;
}

ParamDef Float(const MCHAR* name, float def) {
    return ParamDef(0, name, TYPE_FLOAT, P_ANIMATABLE).Default(def);
}
// Unlike Float, this limits the value to 0 to 1.
ParamDef Fraction(const MCHAR* name, float def) {
    return ParamDef(0, name, TYPE_PCNT_FRAC, P_ANIMATABLE).Default(def).Range(0.0f, 1.0f);
}
ParamDef Colour(const MCHAR* name, const Color& def) {
    return ParamDef(0, name, TYPE_RGBA, P_ANIMATABLE).Default(def);
}
ParamDef Int(const MCHAR* name, int def) {
    return ParamDef(0, name, TYPE_INT).Default(def);
}
// Stored as 0 or 1 and, like Int, without the animatable flag.
ParamDef Bool(const MCHAR* name, int def) {
    return ParamDef(0, name, TYPE_BOOL).Default(def).Range(0, 1);
}
ParamDef Map(const MCHAR* name) {
    return ParamDef(0, name, TYPE_TEXMAP);
}

// The first nine entries must stay in step with the enum below; the maps follow as ids 9
// (ambientMap) to 20 (displacementMap).
ParamBlockDesc2 g_stdBlock(
    0, u"parameters", 0, &g_stdDesc, P_AUTO_CONSTRUCT, 0,
    Numbered({Colour(u"ambient", kBlack), Colour(u"diffuse", kGrey), Colour(u"specular", kWhite),
              Fraction(u"glossiness", 0.1f), Fraction(u"specularLevel", 0.0f), Fraction(u"opacity", 1.0f),
              Bool(u"selfIllumColorOn", 0), Colour(u"selfIllumColor", kBlack),
              Fraction(u"selfIllumAmount", 0.0f),
              // the twelve map slots, in slot order
              Map(u"ambientMap"), Map(u"diffuseMap"), Map(u"specularMap"), Map(u"glossinessMap"),
              Map(u"specularLevelMap"), Map(u"selfIllumMap"), Map(u"opacityMap"), Map(u"filterMap"),
              Map(u"bumpMap"), Map(u"reflectionMap"), Map(u"refractionMap"), Map(u"displacementMap")}));
// Ids by position in g_stdBlock: opacity is the sixth entry, so std_opacity is 5. A value inserted
// into the block before selfIllumAmount needs its enumerator at the same place here.
enum {
    std_ambient,
    std_diffuse,
    std_specular,
    std_gloss,
    std_level,
    std_opacity,
    std_illumOn,
    std_illumColor,
    std_illum
};

// The methods of PhysicalMtl find these by name, so renaming an entry breaks them without a
// compile error: Physical would then return its default value.
ParamBlockDesc2 g_physicalBlock(0, u"basic", 0, &g_physicalDesc, P_AUTO_CONSTRUCT, 0,
                                Numbered({Float(u"base_weight", 1.0f),
                                          Map(u"base_weight_map"),
                                          Colour(u"base_color", kGrey),
                                          Map(u"base_color_map"),
                                          Float(u"diff_roughness", 0.0f),
                                          Map(u"diff_rough_map"),
                                          Float(u"reflectivity", 1.0f),
                                          Map(u"reflectivity_map"),
                                          Colour(u"refl_color", kWhite),
                                          Map(u"refl_color_map"),
                                          Float(u"roughness", 0.0f),
                                          Map(u"roughness_map"),
                                          Bool(u"roughness_inv", 0),
                                          Float(u"trans_ior", 1.52f),
                                          Map(u"trans_ior_map"),
                                          Float(u"anisotropy", 1.0f),
                                          Map(u"anisotropy_map"),
                                          Float(u"anisoangle", 0.0f),
                                          Map(u"aniso_angle_map"),
                                          Float(u"metalness", 0.0f),
                                          Map(u"metalness_map"),
                                          Float(u"transparency", 0.0f),
                                          Map(u"transparency_map"),
                                          Colour(u"trans_color", kWhite),
                                          Map(u"trans_color_map"),
                                          Float(u"trans_depth", 0.0f),
                                          Bool(u"thin_walled", 0),
                                          Float(u"scattering", 0.0f),
                                          Map(u"scattering_map"),
                                          Colour(u"sss_color", kWhite),
                                          Map(u"sss_color_map"),
                                          Colour(u"sss_scatter_color", Color(1.0f, 0.5f, 0.25f)),
                                          Float(u"sss_scale", 1.0f),
                                          Map(u"sss_scale_map"),
                                          Float(u"emission", 0.0f),
                                          Map(u"emission_map"),
                                          Colour(u"emit_color", kWhite),
                                          Map(u"emit_color_map"),
                                          Map(u"cutout_map"),
                                          Float(u"coating", 0.0f),
                                          Map(u"coat_map"),
                                          Colour(u"coat_color", kWhite),
                                          Map(u"coat_color_map"),
                                          Float(u"coat_roughness", 0.0f),
                                          Map(u"coat_rough_map"),
                                          Float(u"coat_ior", 1.52f),
                                          Float(u"coat_affect_color", 0.5f),
                                          Float(u"coat_affect_roughness", 0.5f),
                                          Map(u"bump_map"),
                                          Float(u"bump_map_amt", 0.3f),
                                          Map(u"coat_bump_map"),
                                          Float(u"clearcoat_bump_map_amt", 0.3f),
                                          Map(u"displacement_map"),
                                          Float(u"displacement_map_amt", 1.0f),
                                          Float(u"sheen", 0.0f)}));

// First of two blocks on the same descriptor. GltfMtl::GetDiffuse reads id 0, so baseColor must
// stay first.
ParamBlockDesc2
    g_gltfBlock0(0, u"gltfBase", 0, &g_gltfDesc, P_AUTO_CONSTRUCT, 0,
                 Numbered({Colour(u"baseColor", kWhite), Map(u"baseColorMap"), Float(u"metalness", 0.0f),
                           Map(u"metalnessMap"), Float(u"roughness", 0.5f), Map(u"roughnessMap"),
                           Colour(u"emissionColor", kBlack), Map(u"emissionMap"), Int(u"alphaMode", 1),
                           Map(u"alphaMap"), Float(u"alphaCutoff", 0.5f), Bool(u"doubleSided", 0),
                           Float(u"ambientOcclusion", 1.0f), Map(u"ambientOcclusionMap")}));
// Ids start again from 0 in this block: id 0 is unlit here but baseColor in block 0. A glTF
// parameter is therefore identified by its block and id together.
ParamBlockDesc2 g_gltfBlock1(1, u"gltfExtensions", 0, &g_gltfDesc, P_AUTO_CONSTRUCT, 1,
                             Numbered({Bool(u"unlit", 0),
                                       Bool(u"enableClearcoat", 0),
                                       Float(u"clearcoat", 0.0f),
                                       Map(u"clearcoatMap"),
                                       Float(u"clearcoatRoughness", 0.0f),
                                       Map(u"clearcoatRoughnessMap"),
                                       Bool(u"enableTransmission", 0),
                                       Float(u"transmission", 0.0f),
                                       Map(u"transmissionMap"),
                                       Bool(u"enableVolume", 0),
                                       Colour(u"volumeColor", kWhite),
                                       Float(u"volumeDistance", 0.0f),
                                       Float(u"volumeThickness", 0.0f),
                                       Map(u"volumeThicknessMap"),
                                       Bool(u"enableIndexOfRefraction", 0),
                                       Float(u"indexOfRefraction", 1.5f),
                                       Bool(u"enableSheen", 0),
                                       Colour(u"sheenColor", kBlack),
                                       Map(u"sheenColorMap"),
                                       Float(u"sheenRoughness", 0.0f),
                                       Map(u"sheenRoughnessMap"),
                                       Bool(u"enableSpecular", 0),
                                       Float(u"specular", 1.0f),
                                       Map(u"specularMap"),
                                       Colour(u"specularColor", kWhite),
                                       Map(u"specularColorMap")}));

ParamBlockDesc2 g_normalBlock(0, u"parameters", 0, &g_normalDesc, P_AUTO_CONSTRUCT, 0,
                              Numbered({Map(u"normal_map"), Float(u"mult_spin", 1.0f), Map(u"bump_map"),
                                        Float(u"bump_spin", 1.0f), Bool(u"flipred", 0), Bool(u"flipgreen", 0),
                                        Bool(u"swap_rg", 0), Int(u"method", 0)}));

// Reads a physical-material parameter by name.
template <class V>
V Physical(PhysicalMtl& m, const MCHAR* name) {
    // This value-initialized result is what the caller gets when no block has the name.
    V v{};
    const auto [block, id] = FindHostParameter(&m, name);
    Interval valid = FOREVER;
    if (block)
        block->GetValue(id, 0, v, valid);
    return v;
}

} // namespace

StdMtl::StdMtl() : ParamBlockObject<Mtl>(g_stdDesc) {}
Color StdMtl::GetAmbient(int, BOOL) {
    return Block(0)->GetColor(std_ambient);
}
Color StdMtl::GetDiffuse(int, BOOL) {
    return Block(0)->GetColor(std_diffuse);
}
Color StdMtl::GetSpecular(int, BOOL) {
    return Block(0)->GetColor(std_specular);
}
float StdMtl::GetShininess(int, BOOL) {
    return Block(0)->GetFloat(std_gloss);
}
float StdMtl::GetShinStr(int, BOOL) {
    return Block(0)->GetFloat(std_level);
}
// The block stores opacity and callers ask for transparency, so the value is turned round: opacity
// 1.0 gives 0.0, and 0.25 gives 0.75.
float StdMtl::GetXParency(int, BOOL) {
    return 1.0f - Block(0)->GetFloat(std_opacity);
}
// Returns the stored amount whether or not selfIllumColorOn is set; callers choose between amount
// and colour through GetSelfIllumColorOn.
float StdMtl::GetSelfIllum(int, BOOL) {
    return Block(0)->GetFloat(std_illum);
}
BOOL StdMtl::GetSelfIllumColorOn(int, BOOL) {
    return Block(0)->GetInt(std_illumOn) != 0;
}
Color StdMtl::GetSelfIllumColor(int, BOOL) {
    return Block(0)->GetColor(std_illumColor);
}

PhysicalMtl::PhysicalMtl() : ParamBlockObject<Mtl>(g_physicalDesc) {}
Color PhysicalMtl::GetDiffuse(int, BOOL) {
    return Physical<Color>(*this, u"base_color");
}
Color PhysicalMtl::GetSpecular(int, BOOL) {
    return Physical<Color>(*this, u"refl_color");
}
// Shininess is the complement of roughness: roughness 0.3 gives 0.7, and the default of 0.0 gives
// 1.0.
float PhysicalMtl::GetShininess(int, BOOL) {
    return 1.0f - Physical<float>(*this, u"roughness");
}
// Already stored as transparency, so it is not turned round as in StdMtl.
float PhysicalMtl::GetXParency(int, BOOL) {
    return Physical<float>(*this, u"transparency");
}
float PhysicalMtl::GetSelfIllum(int, BOOL) {
    return Physical<float>(*this, u"emission");
}
// There is no switch parameter for this; any emission above zero counts as on, so a new material
// with emission 0.0 answers false.
BOOL PhysicalMtl::GetSelfIllumColorOn(int, BOOL) {
    return Physical<float>(*this, u"emission") > 0.0f;
}
// The colour is returned as stored, not scaled by emission, which GetSelfIllum gives separately.
Color PhysicalMtl::GetSelfIllumColor(int, BOOL) {
    return Physical<Color>(*this, u"emit_color");
}

GltfMtl::GltfMtl() : ParamBlockObject<Mtl>(g_gltfDesc), delegate_(new PhysicalMtl) {}

ReferenceTarget* GltfMtl::Clone() {
    auto* copy = static_cast<GltfMtl*>(CloneAs<GltfMtl>());
    // The copy gets its own clone of the delegate, so the two materials do not share one and the
    // delegate's settings carry over.
    copy->delegate_ = static_cast<PhysicalMtl*>(delegate_->Clone());
    return copy;
}

// The cast to IScriptedPlugin* must come before the conversion to void*, since the caller will
// treat the address as that interface. Other ids go on to the base class.
void* GltfMtl::GetInterface(ULONG id) {
    return id == I_SCRIPTEDPLUGIN ? static_cast<IScriptedPlugin*>(this)
                                  : ParamBlockObject<Mtl>::GetInterface(id);
}

Color GltfMtl::GetDiffuse(int, BOOL) {
    return Block(0)->GetColor(0);
}

NormalBumpMap::NormalBumpMap() : ParamBlockObject<Texmap>(g_normalDesc) {}

// The copy points at the same sub-materials as this one; they are not cloned.
ReferenceTarget* MultiMtl::Clone() {
    auto* copy = new MultiMtl;
    copy->SetName(GetName());
    // The slots must exist before SetSubMtl fills them. This call also numbers the ids afresh, so
    // ids_ is copied only after it.
    copy->SetNumSubs(NumSubMtls());
    for (int i = 0; i < NumSubMtls(); ++i)
        copy->SetSubMtl(i, GetSubMtl(i));
    copy->ids_ = ids_;
    copy->names_ = names_;
    return copy;
}

void* MultiMtl::GetInterface(ULONG id) {
    return id == I_MULTIMTL ? static_cast<IMultiMtl*>(this) : Mtl::GetInterface(id);
}

// A slot without a name of its own, or an index out of range, gets the base class's name.
WStr MultiMtl::GetSubMtlSlotName(int i, bool localized) {
    if (i >= 0 && i < static_cast<int>(names_.size()) && !names_[static_cast<size_t>(i)].isNull())
        return names_[static_cast<size_t>(i)];
    return Mtl::GetSubMtlSlotName(i, localized);
}

void MultiMtl::SetNumSubs(int n) {
    n = std::max(n, 0);
    // Read before the resize, since it marks where the new slots begin.
    const int old = NumSubMtls();
    SetNumSubMtls(n);
    ids_.resize(static_cast<size_t>(n));
    names_.resize(static_cast<size_t>(n));
    // Only added slots get an id, equal to their index; existing ids are kept. Growing from two
    // slots with ids 5 and 7 to four gives 5, 7, 2, 3. Shrinking drops ids and names from the end,
    // and growing again does not bring them back.
    for (int i = old; i < n; ++i)
        ids_[static_cast<size_t>(i)] = i;
}

void MultiMtl::SetSubMtlAndName(int i, Mtl* m, const WStr& name) {
    // The same check covers the index into names_ below, which relies on SetNumSubs keeping names_
    // as long as the slot list.
    if (i < 0 || i >= NumSubMtls())
        return;
    SetSubMtl(i, m);
    names_[static_cast<size_t>(i)] = name;
}

int MultiMtl::GetSubMtlID(int i) const {
    return (i >= 0 && i < static_cast<int>(ids_.size())) ? ids_[static_cast<size_t>(i)] : -1;
}

// Ids need not be unique; with duplicates, SlotOfMaterialID finds the lowest slot. An index out of
// range is ignored.
void MultiMtl::SetSubMtlID(int i, int id) {
    if (i >= 0 && i < static_cast<int>(ids_.size()))
        ids_[static_cast<size_t>(i)] = id;
}

int MultiMtl::SlotOfMaterialID(int matID) const {
    // Also keeps the remainder below from dividing by zero.
    if (ids_.empty())
        return -1;
    const auto it = std::find(ids_.begin(), ids_.end(), matID);
    if (it != ids_.end())
        return static_cast<int>(it - ids_.begin());
    // An id that no slot carries wraps round the slot count: with ids 0, 1, 2, material id 7 gives
    // slot 1. An exact match comes first, so with ids 5 and 7 the same id 7 gives slot 1 by
    // search, while 4 falls through to slot 0.
    return matID % static_cast<int>(ids_.size());
}

// As in MultiMtl::Clone, both slots of the copy point at the same materials as the original's.
ReferenceTarget* ShellMtl::Clone() {
    auto* copy = new ShellMtl;
    copy->SetName(GetName());
    copy->SetSubMtl(0, GetSubMtl(0));
    copy->SetSubMtl(1, GetSubMtl(1));
    return copy;
}

WStr ShellMtl::GetSubMtlSlotName(int i, bool localized) {
    if (i == 0)
        return u"Original Material";
    if (i == 1)
        return u"Baked Material";
    return Mtl::GetSubMtlSlotName(i, localized);
}

// Makes a new object on each call, and returns null for an unknown kind, which callers must check
// for.
Mtl* CreateHostMaterial(const WStr& kind) {
    if (kind == WStr(u"standard"))
        return new StdMtl;
    if (kind == WStr(u"multi"))
        return new MultiMtl;
    if (kind == WStr(u"shell"))
        return new ShellMtl;
    if (kind == WStr(u"physical"))
        return new PhysicalMtl;
    if (kind == WStr(u"gltf"))
        return new GltfMtl;
    return nullptr;
}

Texmap* CreateHostMap(const WStr& kind) {
    if (kind == WStr(u"bitmap"))
        return NewDefaultBitmapTex();
    if (kind == WStr(u"normalBump"))
        return new NormalBumpMap;
    return nullptr;
}

// Searches the blocks in order and returns the first match, so a name present in two blocks
// resolves to the lower one. For a GltfMtl, "clearcoat" is not in block 0 and is found in block 1
// at index 2, giving id 2. Callers should test the returned block for null to detect a miss, as
// Physical does.
std::pair<IParamBlock2*, ParamID> FindHostParameter(Animatable* object, const MCHAR* name) {
    if (!object)
        return {nullptr, ParamID(-1)};
    for (int b = 0; b < object->NumParamBlocks(); ++b) {
        IParamBlock2* block = object->GetParamBlock(b);
        // A null block counts as having no such name, and the search goes on.
        const int i = block ? block->GetDesc()->NameToIndex(name) : -1;
        if (i >= 0)
            return {block, block->IndextoID(i)};
    }
    return {nullptr, ParamID(-1)};
}
