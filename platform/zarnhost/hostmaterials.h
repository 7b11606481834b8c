#pragma once
// The host's own material and texture map classes, with their parameter blocks:
// the standard material, multi/sub-object and shell materials, the physical material, the glTF material
// (a scripted material built on a physical material) and the normal-bump map. The bitmap map is
// BitmapTex (zbitmaps).

#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/scripted.h"

#include <utility>
#include <vector>

// Map slots of the standard material.
inline constexpr int ID_AM = 0, ID_DI = 1, ID_SP = 2, ID_SH = 3, ID_SS = 4, ID_SI = 5, ID_OP = 6, ID_FI = 7,
                     ID_BU = 8, ID_RL = 9, ID_RR = 10, ID_DP = 11;

// A host object whose parameters live in the blocks its class describes. Its sub-maps are the texture
// map parameters of its blocks, in block and parameter order.
template <class Base>
class ParamBlockObject : public Base {
public:
    explicit ParamBlockObject(ClassDesc2& cd) : cd_(cd) {
        blocks_.resize(static_cast<size_t>(cd.NumParamBlockDescs()));
        cd.MakeAutoParamBlocks(this);
        for (int b = 0; b < cd.NumParamBlockDescs(); ++b) {
            for (const ParamDef& def : cd.GetParamBlockDesc(b)->paramdefs) {
                if (def.type == TYPE_TEXMAP)
                    mapSlots_.emplace_back(b, def.ID);
            }
        }
    }
    Class_ID ClassID() override { return cd_.ClassID(); }

    int NumRefs() override { return static_cast<int>(blocks_.size()); }
    ReferenceTarget* GetReference(int i) override { return GetParamBlock(i); }
    void SetReference(int i, ReferenceTarget* target) override {
        // A saved scene may name any object here: only a parameter block is held.
        if (i >= 0 && i < NumRefs())
            blocks_[static_cast<size_t>(i)] = dynamic_cast<IParamBlock2*>(target);
    }
    int NumParamBlocks() override { return NumRefs(); }
    IParamBlock2* GetParamBlock(int i) override {
        return (i >= 0 && i < NumRefs()) ? blocks_[static_cast<size_t>(i)].get() : nullptr;
    }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        for (const auto& b : blocks_) {
            if (b && b->ID() == id)
                return b.get();
        }
        return nullptr;
    }

    int NumSubTexmaps() override { return static_cast<int>(mapSlots_.size()); }
    Texmap* GetSubTexmap(int i) override {
        return (i >= 0 && i < NumSubTexmaps()) ? Slot(i).first->GetTexmap(Slot(i).second) : nullptr;
    }
    void SetSubTexmap(int i, Texmap* map) override {
        if (i >= 0 && i < NumSubTexmaps())
            Slot(i).first->SetValue(Slot(i).second, 0, map);
    }
    WStr GetSubTexmapSlotName(int i, bool = true) override {
        return (i >= 0 && i < NumSubTexmaps())
                   ? Slot(i).first->GetDesc()->GetParamDef(Slot(i).second)->int_name
                   : WStr();
    }

protected:
    // Copies this object's name and values into a new object of its class.
    template <class Derived>
    ReferenceTarget* CloneAs() {
        auto* copy = new Derived;
        copy->SetName(this->GetName());
        for (int i = 0; i < NumRefs(); ++i)
            copy->GetParamBlock(i)->Assign(*GetParamBlock(i));
        return copy;
    }
    IParamBlock2* Block(int i) { return GetParamBlock(i); }

private:
    std::pair<IParamBlock2*, ParamID> Slot(int i) {
        const auto& [block, id] = mapSlots_[static_cast<size_t>(i)];
        return {blocks_[static_cast<size_t>(block)].get(), id};
    }
    ClassDesc2& cd_;
    std::vector<RefHolder<IParamBlock2>> blocks_;
    std::vector<std::pair<int, ParamID>> mapSlots_;
};

class ZARNHOST_SCENE_EXPORT StdMtl : public ParamBlockObject<Mtl> {
public:
    StdMtl();
    ReferenceTarget* Clone() override { return CloneAs<StdMtl>(); }
    Color GetAmbient(int = 0, BOOL = FALSE) override;
    Color GetDiffuse(int = 0, BOOL = FALSE) override;
    Color GetSpecular(int = 0, BOOL = FALSE) override;
    float GetShininess(int = 0, BOOL = FALSE) override;
    float GetShinStr(int = 0, BOOL = FALSE) override;
    float GetXParency(int = 0, BOOL = FALSE) override;
    float GetSelfIllum(int = 0, BOOL = FALSE) override;
    BOOL GetSelfIllumColorOn(int = 0, BOOL = FALSE) override;
    Color GetSelfIllumColor(int = 0, BOOL = FALSE) override;
};

class ZARNHOST_SCENE_EXPORT PhysicalMtl : public ParamBlockObject<Mtl> {
public:
    PhysicalMtl();
    ReferenceTarget* Clone() override { return CloneAs<PhysicalMtl>(); }
    Color GetDiffuse(int = 0, BOOL = FALSE) override;
    Color GetSpecular(int = 0, BOOL = FALSE) override;
    float GetShininess(int = 0, BOOL = FALSE) override;
    float GetXParency(int = 0, BOOL = FALSE) override;
    float GetSelfIllum(int = 0, BOOL = FALSE) override;
    BOOL GetSelfIllumColorOn(int = 0, BOOL = FALSE) override;
    Color GetSelfIllumColor(int = 0, BOOL = FALSE) override;
};

// The glTF material: a scripted material whose delegate is a physical material.
class ZARNHOST_SCENE_EXPORT GltfMtl : public ParamBlockObject<Mtl>, public IScriptedPlugin {
public:
    GltfMtl();
    ReferenceTarget* Clone() override;
    void* GetInterface(ULONG id) override;
    using ParamBlockObject<Mtl>::GetInterface;
    ReferenceTarget* GetDelegate() override { return delegate_.get(); }
    PhysicalMtl* Delegate() { return delegate_.get(); }
    Color GetDiffuse(int = 0, BOOL = FALSE) override;

private:
    RefHolder<PhysicalMtl> delegate_;
};

class ZARNHOST_SCENE_EXPORT NormalBumpMap : public ParamBlockObject<Texmap> {
public:
    NormalBumpMap();
    ReferenceTarget* Clone() override { return CloneAs<NormalBumpMap>(); }
};

// Sub-materials with an id and a name each.
class ZARNHOST_SCENE_EXPORT MultiMtl : public Mtl, public IMultiMtl {
public:
    Class_ID ClassID() override { return MULTI_MATERIAL_CLASS_ID; }
    void* GetInterface(ULONG id) override;
    using Mtl::GetInterface;
    ReferenceTarget* Clone() override;
    WStr GetSubMtlSlotName(int i, bool localized = true) override;
    // Sets the number of slots; new slots are empty, with their index as id.
    void SetNumSubs(int n);
    void SetSubMtlAndName(int i, Mtl* m, const WStr& name);
    int GetSubMtlID(int i) const override;
    void SetSubMtlID(int i, int id);
    int SlotOfMaterialID(int matID) const override;

private:
    std::vector<int> ids_;
    std::vector<WStr> names_;
};

// A shell material: sub-material 0 the original, 1 the baked one.
class ZARNHOST_SCENE_EXPORT ShellMtl : public Mtl {
public:
    ShellMtl() { SetNumSubMtls(2); }
    Class_ID ClassID() override { return BAKE_SHELL_CLASS_ID; }
    ReferenceTarget* Clone() override;
    WStr GetSubMtlSlotName(int i, bool localized = true) override;
};

// A new material of the host's kinds "standard", "multi", "shell", "physical" and "gltf"; null for
// another kind.
ZARNHOST_SCENE_EXPORT Mtl* CreateHostMaterial(const WStr& kind);
// A new map of the host's kinds "bitmap" and "normalBump"; null for another kind.
ZARNHOST_SCENE_EXPORT Texmap* CreateHostMap(const WStr& kind);
// The block and parameter of a host object (a material, a map, a modifier, ...), by name; a null block
// when it has none.
ZARNHOST_SCENE_EXPORT std::pair<IParamBlock2*, ParamID> FindHostParameter(Animatable* object,
                                                                          const MCHAR* name);
