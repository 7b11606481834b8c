/*
 * Ties together evaluation, target bookkeeping and the user interface of one modifier object. Its
 * settings live in a single parameter block, and the target list sits in that block's pb_targets
 * table, where a target has a small block of its own. Callers reach targets by position through
 * CountTargets() and GetTargetInfo(), and change them through AddTarget(), RemoveTargets() and
 * SetTargetEnabled(). The two rollups are reached through plain pointers that the rollup code sets
 * and clears, so either may be null at any time.
 */
#pragma once
// The Conform modifier: projects or shrink-wraps its object's points onto picked target objects.

#include "geometry/bitarray.h"
#include "meshtools/conform/evaluation/conform_params.h"
#include "meshtools/conform/targets/mesh_processing_wrapper.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/object.h"

#include <vector>

class ConformRollup;
class ConformAdvancedRollup;

inline constexpr Class_ID CONFORM_CLASS_ID(0x00000b00, 0x57da4442);
inline constexpr Interface_ID CONFORM_INTERFACE_ID(0x00000b00, 0x57da4443);

// Parameters of block 0.
enum ConformParamID : ParamID {
    // Ids are written out and have gaps, such as 1, 2, 7 and 10, so a new parameter needs an
    // explicit number that is not in use here.
    pb_method = 0,
    pb_volumeDirection = 3,
    pb_strength = 4,
    pb_offset = 5,
    pb_selectionAmount = 6,
    pb_moveMisses = 8,
    // While this is non-zero the main rollup is disabled as a whole and the advanced one keeps
    // little more than its cache button usable.
    pb_useCache = 9,
    pb_lookAtHelper = 11,
    // Shrink wrap has its own direction parameter beside pb_volumeDirection; the rollup reads one
    // or the other depending on pb_method, so the two choices are kept apart.
    pb_shrinkDirection = 12,
    pb_axisDirection = 13,
    pb_wholeObject = 15,
    pb_adoptNormal = 18,
    pb_volumeAmount = 19,
    pb_selectionFalloff = 20,
    pb_blendNormals = 21,
    pb_offsetBlended = 22,
    pb_betterNormals = 23,
    pb_targets = 24,
    pb_selectionOutput = 25,
    pb_normalizeSelection = 29,
    pb_axisSign = 30,
    pb_clearSpecifiedNormals = 31,
    pb_lookPerVertex = 32,
    pb_ignoreSelectionMisses = 33,
    pb_monitors = 34,
    pb_pivotOffset = 35,
};
// Parameters of a target's block.
enum ConformTargetParamID : ParamID { pb_target_enabled = 0, pb_target_node = 1 };

// Filled in by GetTargetInfo(). The node can be null even when that call succeeds, so test it
// before asking for its name.
struct TargetInfo {
    bool enabled = false;
    INode* node = nullptr;
};

class ConformMod : public Modifier, public FPMixinInterface {
public:
    // The values are implicit, from fnVersion as 0 to fnIsTargetEnabled as 8; an entry inserted in
    // the middle renumbers those after it.
    enum FunctionIDs {
        fnVersion, fnTargetCount, fnAppendTarget, fnGetTarget, fnRemoveTarget, fnRemoveAllTargets,
        fnEnableTarget, fnDisableTarget, fnIsTargetEnabled
    };

    ConformMod();
    ~ConformMod() override;

    // --- Shell ---
    BaseInterface* GetInterface(Interface_ID id) override;
    void GetClassName(WStr& name, bool localized = true) override;
    WStr GetObjectName(bool localized = true) override;
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return CONFORM_CLASS_ID; }
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override;
    WStr SubAnimName(int i, bool localized = true) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override;
    IParamBlock2* GetParamBlockByID(BlockID id) override;
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    ReferenceTarget* Clone() override;

    // --- Evaluation ---
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
    Interval LocalValidity(TimeValue t) override;
    // Lists the channels this modifier depends on as input; what it alters is reported separately
    // by ChannelsChanged().
    ChannelMask ChannelsUsed() override { return TOPO_CHANNEL | GEOM_CHANNEL | SELECT_CHANNEL | SUBSEL_TYPE_CHANNEL; }
    ChannelMask ChannelsChanged() override;
    Class_ID InputType() override { return defObjectClassID; }
    void NotifyInputChanged(const Interval& changeInt, PartID partID, RefMessage message, ModContext* mc) override;
    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;
    IOResult SaveLocalData(ISave* isave, LocalModData* ld) override;
    IOResult LoadLocalData(ILoad* iload, LocalModData** pld) override;
    void EnsureNodeMonitor(INode* node);
    void DeformVolume(Object* object, ConformParams& record);
    bool BuildVolumeFrame(ConformParams& record, float lo, float hi, Point3& referencePoint, Point3& rayDirection,
                          Point3& frameNormal, Matrix3& frame, float& referenceDistance, bool& backFacing,
                          bool& positive);
    void ClearObjectSpecifiedNormals(Object* object);

    // --- Targets ---
    int CountTargets() const;
    void GetValidTargetIndices(Tab<int>& out) const;
    bool GetTargetInfo(int position, TargetInfo& info) const;
    // The block of the valid target at the position, or null.
    IParamBlock2* ValidTargetBlock(int position) const;
    bool IsTarget(INode* node) const;
    void AddTarget(INode* node, bool record);
    // Bit i stands for the target at position i; the rollup sizes the array to CountTargets() and
    // opens the undo hold itself before calling with record set.
    void RemoveTargets(const BitArray& rows, bool record);
    // The flag comes before the row here, but after the position in SetTargetEnabledAt(). Since
    // bool and int convert silently, swapped arguments would still compile.
    void SetTargetEnabled(bool enable, int row, bool record);
    bool SetTargetEnabledAt(int position, bool enable);
    void PruneTargets();

    // --- The "Conform" interface ---
    FPInterfaceDesc* GetDesc() override;

    IParamBlock2* Block() const { return pblock_.get(); }
    MeshProcessingWrapper& Engine() { return engine_; }
    ConformRollup* MainRollup() const { return rollup_; }
    ConformAdvancedRollup* AdvancedRollup() const { return advancedRollup_; }
    void SetMainRollup(ConformRollup* r) { rollup_ = r; }
    void SetAdvancedRollup(ConformAdvancedRollup* r) { advancedRollup_ = r; }
    // The main rollup's rows brought in line with the targets (when it exists).
    void RefreshRollupTargets();
    void RebuildRollupTargets();
    // The rows selected in the main rollup's list.
    std::vector<int> SelectedRows() const;
    void RefreshRollupStates(bool both);

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    RefHolder<IParamBlock2> pblock_;
    // Not owned. A rollup clears its pointer on destruction, but only if the pointer still refers
    // to that rollup.
    ConformRollup* rollup_ = nullptr;
    ConformAdvancedRollup* advancedRollup_ = nullptr;
    MeshProcessingWrapper engine_;
    Matrix3 objectOffsetTM_;
};

// The module gives the host this object's address, so the reference must stay valid for as long as
// the module is loaded.
ClassDesc2& ConformClassDescInstance();
ParamBlockDesc2& ConformTargetBlockDesc();
