#pragma once
// The switcher material: a list of sub-materials with a name per slot, of which it renders exactly the
// one its `selection` parameter chooses. Every shading, viewport and displacement query is answered by
// that sub-material.

#include "materials/shadetoggle/active_cache.h"
#include "materials/shadetoggle/mtl_switcher_interface.h"
#include "platform/zarnutil/tab.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/reshading.h"
#include "platform/zkernel/timechange.h"

#include <functional>

inline constexpr Class_ID MTLSWITCHER_CLASS_ID(0x4ecd74a6, 0);
inline constexpr Interface_ID MTLSWITCHER_FP_INTERFACE(0x4ecd74a6, 1);

// The parameters of block 0.
enum SwitcherParam : ParamID {
    switcher_materialList = 0,
    switcher_names = 1,
    switcher_selection = 2,
    switcher_nummats = 3,
    switcher_uilocked = 4,
};

// The published functions of the mixin interface.
enum SwitcherFunction : FunctionID {
    fn_getActiveMaterial = 0,
    fn_selectMaterialByID = 1,
    fn_selectMaterialByName = 2,
    fn_selectedName = 3,
};

inline constexpr int kMaxSwitcherSlots = 9999;
inline constexpr int kDefaultSwitcherSlots = 10;

// What the material asks of its open editor rollout.
class MtlSwitcherEditor {
public:
    virtual ~MtlSwitcherEditor() = default;
    virtual void ClearFrames() = 0;
    virtual void RedrawHighlights() = 0;
    virtual void RedrawActiveSwatch() = 0;
    virtual void UpdateActiveName() = 0;
    virtual void RefreshRows() = 0;
    virtual void Reload() = 0;
    virtual void ScrollActiveIntoView() = 0;
    virtual void UpdateSortLabels() = 0;
    // Shows the slot count in the slot-count spinner when it shows another value.
    virtual void SyncSlotCount(int count) = 0;
    virtual int MarkedIndex() const = 0;
    virtual void SetMarkedIndex(int slot) = 0;
};

// One slot as the record sort sees it.
struct sortEl {
    Mtl* material = nullptr;
    int number = 0; // one-based
    MCHAR name[256] = {};
    int descending = 0;
};
using SortComparator = int (*)(const void*, const void*);
int CompareSlotNames(const void* a, const void* b);
int CompareSlotMaterials(const void* a, const void* b);

class MtlSwitcher : public Mtl,
                    public IReshading,
                    public ZarnSDK::MtlSwitcherInterface,
                    public IRefTargWrappingRefTarg,
                    public FPMixinInterface,
                    public TimeChangeCallback {
public:
    explicit MtlSwitcher(BOOL loading = FALSE);
    ~MtlSwitcher() override;

    // --- Identity and interfaces ---
    Class_ID ClassID() override { return MTLSWITCHER_CLASS_ID; }
    void GetClassName(WStr& name, bool localized = true) override;
    void* GetInterface(ULONG id) override;
    BaseInterface* GetInterface(Interface_ID id) override;

    // --- References, blocks and sub-animatables ---
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock_.get() : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override { return id == 0 ? pblock_.get() : nullptr; }
    IParamBlock2* Block() const { return pblock_.get(); }
    int NumSubs() override;
    Animatable* SubAnim(int i) override;
    WStr SubAnimName(int i, bool localized = true) override;
    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;
    ReferenceTarget* Clone() override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    // The rollout of the slot list (MtlSwitcherDlgProc); null where the editor shows no dialog pages.
    ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override;

    // --- Sub-materials ---
    int NumSubMtls() override;
    Mtl* GetSubMtl(int i) override;
    // A negative slot appends one (with an undo record); a material that holds this switcher, directly or
    // through others, is refused.
    void SetSubMtl(int i, Mtl* m) override;
    WStr GetSubMtlSlotName(int i, bool localized = true) override;
    int VPDisplaySubMtl() override;

    // --- Delegated queries: the active sub-material's answer, or the neutral one ---
    Color GetAmbient(int mtlNum = 0, BOOL backFace = FALSE) override;
    Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) override;
    Color GetSpecular(int mtlNum = 0, BOOL backFace = FALSE) override;
    float GetShininess(int mtlNum = 0, BOOL backFace = FALSE) override;
    float GetShinStr(int mtlNum = 0, BOOL backFace = FALSE) override;
    float GetXParency(int mtlNum = 0, BOOL backFace = FALSE) override;
    float WireSize(int mtlNum = 0, BOOL backFace = FALSE) override;
    void* GetPixelSampler(int mtlNum, BOOL backFace) override;
    void Shade(ShadeContext& sc) override;
    float EvalDisplacement(ShadeContext& sc) override;
    Interval DisplacementValidity(TimeValue t) override;
    bool IsOutputConst(ShadeContext& sc, int stdID) override;
    bool EvalColorStdChannel(ShadeContext& sc, int stdID, Color& outClr) override;
    bool EvalMonoStdChannel(ShadeContext& sc, int stdID, float& outVal) override;
    BOOL SupportTexDisplay() override;
    // Not delegated.
    float GetSelfIllum(int = 0, BOOL = FALSE) override { return 0.0f; }
    BOOL GetSelfIllumColorOn(int = 0, BOOL = FALSE) override { return TRUE; }
    Color GetSelfIllumColor(int = 0, BOOL = FALSE) override { return Color(); }
    BOOL SupportsShaders() override { return FALSE; }
    BOOL SupportsRenderElements() override { return TRUE; }
    ULONG Requirements(int subMtlNum) override;
    Interval Validity(TimeValue t) override;
    void Update(TimeValue t, Interval& valid) override;
    void Reset() override;

    // --- IReshading ---
    ReshadeRequirements GetReshadeRequirements() override { return reshadeRequirement_; }
    void PreShade(ShadeContext& sc, IReshadeFragment* frag) override;
    void PostShade(ShadeContext& sc, IReshadeFragment* frag, int& nextTexIndex, void* ip = nullptr) override;

    // --- The wrapped object: the active material; looking through, the innermost non-switcher ---
    ReferenceTarget* GetWrappedObject(bool lookThrough) override;

    // --- Time changes ---
    void TimeChanged(TimeValue t) override;

    // --- The mixin interface ---
    FPInterfaceDesc* GetDesc() override;

    // --- The active slot ---
    int SlotCount() const;
    // Zero-based: a selection of 0 or less reads as 0, one beyond the list as the last slot.
    int GetActiveIndex(TimeValue t, Interval& valid);
    int GetActiveIndex();
    Mtl* GetActiveMaterial(TimeValue t, Interval& valid) override;
    Mtl* GetActiveMaterial() override { return ActiveMaterial(); }
    // The same without a virtual call: the kept answer while the block is unchanged, inline for the
    // queries that delegate to it.
    Mtl* ActiveMaterial() {
        IParamBlock2* block = pblock_.get();
        if (!block)
            return nullptr;
        // Read before the look-up: a change while looking up leaves a stamp that no longer matches.
        const std::uint64_t stamp = block->ChangeCount();
        Mtl* m = nullptr;
        return active_.Get(stamp, m) ? m : LookUpActiveMaterial(stamp);
    }
    // An index outside the list does nothing.
    void SelectByIndex(int index, bool redraw);
    // The first slot in display order whose name equals `name` without regard to case; null for none or
    // an empty name.
    Mtl* SelectByName(const WStr& name);
    WStr ActiveSlotName();
    // The slot's name; empty for none (and for a slot outside the list).
    WStr SlotName(int slot) const;
    void SetSlotName(int slot, const WStr& name);
    Mtl* SlotMaterial(int slot) const;
    // Whether `m` is this switcher or holds it through its sub-materials.
    bool WouldHoldItself(Mtl* m);

    // --- Slot editing (each notifies dependents) ---
    void InsertSlot(int a);
    void DeleteSlot(int a);
    void DeleteLastSlot();
    void AppendSlot();
    // Resizes without an undo record of its own.
    void SetNumMaterials(int count);
    // Resizes with an add or delete record; the count is kept within 1 to 9999.
    void ResizeWithUndo(int count);
    enum class SortKind { Number, Record };
    void SortDisplayOrder(SortKind kind, bool descending, SortComparator compare = nullptr);
    void ResetDisplayOrder(int count);
    void ResizeDisplayOrder(int count);
    const Tab<int>& DisplayOrder() const { return displayOrder_; }
    Tab<int>& DisplayOrderForEdit() { return displayOrder_; }
    int FirstVisibleRow() const { return firstVisibleRow_; }
    void SetFirstVisibleRow(int row) { firstVisibleRow_ = row; }
    void ClampFirstVisibleRow();
    bool UILocked() const;
    // Tells dependents that the material changed (not while resizing).
    void NotifyChanged();

    // --- The editor ---
    MtlSwitcherEditor* Editor() const { return editor_; }
    void SetEditor(MtlSwitcherEditor* editor) { editor_ = editor; }
    int SmallStampSize() const { return smallStampSize_; }
    void SetSmallStampSize(int code) { smallStampSize_ = code; }
    int LargeStampSize() const { return largeStampSize_; }
    bool SuppressNotify() const { return suppressNotify_; }
    void SetSuppressNotify(bool on) { suppressNotify_ = on; }

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    void CopyFrom(MtlSwitcher& from);
    Mtl* LookUpActiveMaterial(std::uint64_t stamp);

    RefHolder<IParamBlock2> pblock_;
    // The answer of GetActiveMaterial() while the block is unchanged (delegation asks it every query).
    ActiveMaterialCache active_;
    Tab<int> displayOrder_;
    int firstVisibleRow_ = 0;
    MtlSwitcherEditor* editor_ = nullptr;
    ReshadeRequirements reshadeRequirement_ = RR_None;
    int smallStampSize_ = 2;
    int largeStampSize_ = 0;
    int lastActiveIndex_ = -1;
    bool resizing_ = false;
    bool suppressNotify_ = false;
};

// The class descriptor and the module's texts.
ClassDesc2* GetMtlSwitcherDesc();
WStr SwitcherText(int id);
