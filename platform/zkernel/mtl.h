#pragma once
// Materials and texture maps: named, with sub-maps by slot; materials also have sub-materials and the
// classic colour and value queries. UV generators place a map's coordinates.

#include "geometry/color.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <vector>

class IMtlParams;
class PStamp;
class ParamDlg;
class ShadeContext;
class Texmap;
class UVGen;

// The standard channels of a material's colour and mono evaluation.
inline constexpr int ID_STD_CHANNEL_DIFFUSE = 1;

class ZKERNEL_EXPORT MtlBase : public ReferenceTarget {
public:
    const WStr& GetName() const { return name_; }
    void SetName(const WStr& name) { name_ = name; }
    // "name ( class name )"; the class name in its user-interface form when `localized` is set.
    virtual WStr GetFullName(bool localized);

    // Maps by slot. The base keeps a list of slots that SetNumSubTexmaps sizes.
    virtual int NumSubTexmaps();
    virtual Texmap* GetSubTexmap(int i);
    virtual void SetSubTexmap(int i, Texmap* map);
    virtual WStr GetSubTexmapSlotName(int i, bool localized = true);
    void SetNumSubTexmaps(int n);

    // The mapping channels the material needs for sub-material `subMtlNum`.
    virtual ULONG Requirements(int /*subMtlNum*/) { return 0; }
    // Prepares the material for rendering at t and narrows `valid` to the times the preparation holds.
    virtual void Update(TimeValue /*t*/, Interval& /*valid*/) {}
    virtual Interval Validity(TimeValue /*t*/) { return FOREVER; }
    // Back to a new material's settings.
    virtual void Reset() {}
    ULONG GetGBufID() const { return gbufId_; }
    void SetGBufID(ULONG id) { gbufId_ = id; }

    // The name and G-buffer id as chunks; a class that adds chunks of its own puts these in one of them.
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // The dialog that shows the object's rollups in the material editor's panel while it is edited;
    // null for an object without one. The panel deletes it (ParamDlg::DeleteThis).
    virtual ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp);

    // Postage stamps, the small sample images of the object (pstamp.h): the one of that size code, or
    // null; a new one, rendered when asked, replaces it.
    PStamp* GetPStamp(int sz);
    PStamp* CreatePStamp(int sz, BOOL render = FALSE);
    void DiscardPostageStamps();

private:
    WStr name_;
    std::shared_ptr<PStamp> stamps_[3];
    ULONG gbufId_ = 0;
    std::vector<RefHolder<Texmap>> maps_;
};

class ZKERNEL_EXPORT Mtl : public MtlBase {
public:
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }

    // The classic shading values; `mtlNum` and `backFace` choose a face kind where a class has several.
    virtual Color GetAmbient(int mtlNum = 0, BOOL backFace = FALSE);
    virtual Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE);
    virtual Color GetSpecular(int mtlNum = 0, BOOL backFace = FALSE);
    virtual float GetShininess(int mtlNum = 0, BOOL backFace = FALSE);
    virtual float GetShinStr(int mtlNum = 0, BOOL backFace = FALSE);
    virtual float GetXParency(int mtlNum = 0, BOOL backFace = FALSE);
    virtual float GetSelfIllum(int mtlNum = 0, BOOL backFace = FALSE);
    virtual BOOL GetSelfIllumColorOn(int mtlNum = 0, BOOL backFace = FALSE);
    virtual Color GetSelfIllumColor(int mtlNum = 0, BOOL backFace = FALSE);
    virtual void SetAmbient(Color, TimeValue) {}
    virtual void SetDiffuse(Color, TimeValue) {}
    virtual void SetSpecular(Color, TimeValue) {}
    virtual void SetShininess(float, TimeValue) {}
    virtual float WireSize(int /*mtlNum*/ = 0, BOOL /*backFace*/ = FALSE) { return 0.0f; }
    virtual void* GetPixelSampler(int /*mtlNum*/, BOOL /*backFace*/) { return nullptr; }

    // Rendering: shades one sample into the context's output.
    virtual void Shade(ShadeContext& /*sc*/) {}
    virtual float EvalDisplacement(ShadeContext& /*sc*/) { return 0.0f; }
    virtual Interval DisplacementValidity(TimeValue /*t*/) { return FOREVER; }
    // Whether an output channel is the same everywhere, and the standard channels' values (false: the
    // material does not give them).
    virtual bool IsOutputConst(ShadeContext& /*sc*/, int /*stdID*/) { return true; }
    virtual bool EvalColorStdChannel(ShadeContext& /*sc*/, int /*stdID*/, Color& /*outClr*/) { return false; }
    virtual bool EvalMonoStdChannel(ShadeContext& /*sc*/, int /*stdID*/, float& /*outVal*/) { return false; }
    virtual BOOL SupportTexDisplay() { return FALSE; }
    virtual BOOL SupportsShaders() { return FALSE; }
    virtual BOOL SupportsRenderElements() { return FALSE; }
    // The sub-material the viewports show, or -1 for the material itself.
    virtual int VPDisplaySubMtl() { return -1; }

    // Sub-materials by slot; an empty slot is null. The base keeps a list that SetNumSubMtls sizes.
    virtual int NumSubMtls();
    virtual Mtl* GetSubMtl(int i);
    virtual void SetSubMtl(int i, Mtl* m);
    virtual WStr GetSubMtlSlotName(int i, bool localized = true);
    void SetNumSubMtls(int n);

private:
    std::vector<RefHolder<Mtl>> subs_;
};

// What a multi-material answers to Animatable::GetInterface(I_MULTIMTL): the id each sub-material slot
// carries, and the slot a face's material id picks.
class ZKERNEL_EXPORT IMultiMtl {
public:
    virtual ~IMultiMtl() = default;
    virtual int GetSubMtlID(int slot) const = 0;
    // The slot whose id the face carries; when no slot has it, the id modulo the number of slots (as
    // faces with larger ids expect); -1 for no slots.
    virtual int SlotOfMaterialID(int materialId) const = 0;
};

class ZKERNEL_EXPORT Texmap : public MtlBase {
public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    // The map's coordinate generator, or null.
    virtual UVGen* GetTheUVGen() { return nullptr; }
    // The map's colour at the shade context; the base map is transparent black.
    virtual AColor EvalColor(ShadeContext& sc);
    // One channel: the intensity of EvalColor, the mean of red, green and blue.
    virtual float EvalMono(ShadeContext& sc);
};

// Tiling flags of a UV generator.
inline constexpr int U_WRAP = 1;
inline constexpr int V_WRAP = 2;
inline constexpr int U_MIRROR = 4;
inline constexpr int V_MIRROR = 8;

class ZKERNEL_EXPORT UVGen : public MtlBase {
public:
    SClass_ID SuperClassID() override { return UVGEN_CLASS_ID; }
};

// The standard UV generator: offsets, tilings and W angle (radians), tiling flags and a map channel.
class ZKERNEL_EXPORT StdUVGen : public UVGen {
public:
    Class_ID ClassID() override { return Class_ID(0x0000100, 0); }
    ReferenceTarget* Clone() override;

    float GetUOffs(TimeValue) const { return p_.uOffset; }
    float GetVOffs(TimeValue) const { return p_.vOffset; }
    float GetUScl(TimeValue) const { return p_.uTiling; }
    float GetVScl(TimeValue) const { return p_.vTiling; }
    float GetWAng(TimeValue) const { return p_.wAngle; }
    void SetUOffs(float v, TimeValue) { p_.uOffset = v; }
    void SetVOffs(float v, TimeValue) { p_.vOffset = v; }
    void SetUScl(float v, TimeValue) { p_.uTiling = v; }
    void SetVScl(float v, TimeValue) { p_.vTiling = v; }
    void SetWAng(float v, TimeValue) { p_.wAngle = v; }
    int GetTextureTiling() const { return p_.tiling; }
    void SetTextureTiling(int flags) { p_.tiling = flags; }
    int GetMapChannel() const { return p_.channel; }
    void SetMapChannel(int channel) { p_.channel = channel; }

private:
    struct Placement {
        float uOffset = 0, vOffset = 0, uTiling = 1, vTiling = 1, wAngle = 0;
        int tiling = U_WRAP | V_WRAP;
        int channel = 1;
    } p_;
};
