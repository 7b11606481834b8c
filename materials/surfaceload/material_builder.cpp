/*
 * Creates a host material of one of two kinds and plugs bitmap textures into its parameter block.
 * A caller first gets the material and its block from CreateImporterMaterial, then calls
 * AssignMapToMaterial once per file with that block and the matching kind. Parameters are
 * addressed by name, and the kind decides which name a slot maps to. Names and kind must therefore
 * agree, as an unknown name is passed over silently.
 */
#include "materials/surfaceload/material_builder.h"

#include "platform/zattrblocks/paramblock.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/colorpipeline.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/node_monitor.h"

namespace surfaceload {

namespace {

constexpr Class_ID kPhysicalClass(0x3d6b1cec, 0xdeadc001);
constexpr Class_ID kPbrClass(0xd00f1e00, 0xbe77e500);
constexpr Class_ID kNormalBumpClass(0x243e22c6, 0x63f6a014);

// Parameters by name; a name the block does not have is skipped.
template <class V>
void SetParam(IParamBlock2* block, const MCHAR* name, V v) {
    // The descriptor finds a position by name, but SetValue takes an ID, so the position is
    // converted first.
    const int index = block->GetDesc()->NameToIndex(name);
    if (index >= 0)
        block->SetValue(block->GetDesc()->IndextoID(index), 0, v, 0);
}

// Fixes the template type to Texmap*, so a BitmapTex* is stored as the base pointer.
void SetMap(IParamBlock2* block, const MCHAR* name, Texmap* map) {
    SetParam(block, name, map);
}

WStr W(const QString& s) {
    return WStr(reinterpret_cast<const MCHAR*>(s.utf16()));
}

} // namespace

// On failure both the result and the block are null, so testing the block is enough before wiring
// maps.
Mtl* CreateImporterMaterial(int kind, const QString& name, IParamBlock2*& block) {
    block = nullptr;
    auto* mtl = static_cast<Mtl*>(
        CreateInstance(MATERIAL_CLASS_ID, kind == kPhysicalMaterial ? kPhysicalClass : kPbrClass));
    if (!mtl)
        return nullptr;
    block = mtl->GetParamBlock(kind == kPhysicalMaterial ? 0 : 1);
    mtl->SetName(W(name));
    return mtl;
}

// Sets up the bitmap description completely, gives it to the texture, then connects the texture by
// slot.
void AssignMapToMaterial(IParamBlock2* block, bool pbrKind, const QString& path, MapSlot slot) {
    BitmapTex* tex = NewDefaultBitmapTex();
    BitmapInfo info;
    // Data maps are read in the pipeline's data colour space, not as colours; colour maps keep its
    // default.
    if (slot != Basecolor && slot != Emission) {
        info.SetCustomFlag(0x1);
        info.ResetCustomFlag(0x10);
        using ZarnSDK::ColorManagement::IColorPipelineMgr;
        // Without a manager or a current pipeline no colour space is requested, and only the
        // custom flags mark the map as data.
        if (IColorPipelineMgr* colours = IColorPipelineMgr::GetInstance()) {
            if (auto* pipeline = colours->GetCurrentPipeline())
                info.SetRequestedColorSpace(pipeline->GetDataColorSpaceName(), 2);
        }
    }
    info.SetName(W(path).data());
    tex->SetBitmapInfo(info);

    switch (slot) {
    case Basecolor:
        SetMap(block, u"base_color_map", tex);
        break;
    case Metalness:
        SetMap(block, u"metalness_map", tex);
        break;
    case Roughness:
        // Roughness and glossiness share this one parameter, so if an item has both, the file
        // wired last wins.
        SetMap(block, u"roughness_map", tex);
        // On the PBR material useGlossiness tells how the shared map is read: 2 here, 1 for a
        // glossiness map.
        if (pbrKind)
            SetParam(block, u"useGlossiness", 2);
        break;
    case Glossiness:
        SetMap(block, u"roughness_map", tex);
        // The Physical material expresses the same inversion through its own roughness_inv switch.
        SetParam(block, pbrKind ? u"useGlossiness" : u"roughness_inv", 1);
        break;
    case Normal:
        if (pbrKind) {
            SetMap(block, u"norm_map", tex);
        } else {
            // The Physical material takes the normal map indirectly: bitmap into a normal bump
            // texture, and that into bump_map at full amount.
            auto* bump = static_cast<Texmap*>(CreateInstance(TEXMAP_CLASS_ID, kNormalBumpClass));
            if (bump) {
                if (IParamBlock2* nb = bump->GetParamBlockByID(0))
                    SetMap(nb, u"normal_map", tex);
            }
            SetMap(block, u"bump_map", bump);
            SetParam(block, u"bump_map_amt", 1.0f);
        }
        break;
    case AO:
        // For the Physical material an AO map is not connected, so its texture goes away at the
        // end of the function.
        if (pbrKind)
            SetMap(block, u"ao_map", tex);
        break;
    case Opacity:
        SetMap(block, pbrKind ? u"opacity_map" : u"cutout_map", tex);
        break;
    case Emission:
        SetMap(block, u"emit_color_map", tex);
        break;
    case Displacement:
        SetMap(block, u"displacement_map", tex);
        break;
    default:
        break;
    }
    // A texture nothing took is released here.
    RefHolder<Texmap> keep(tex);
}

} // namespace surfaceload
