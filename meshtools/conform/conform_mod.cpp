// The modifier's shell: class descriptor, parameter blocks, references, editing and copying.

#include "meshtools/conform/conform_mod.h"

#include "meshtools/conform/conform_module.h"
#include "meshtools/conform/conform_rollup.h"
#include "platform/zkernel/core.h"

namespace {

// Redraws the viewports after a parameter carrying it was set.
class ConformPBAccessor : public PBAccessor {
public:
    void Set(PB2Value&, ReferenceMaker*, ParamID, int, TimeValue t) override {
        // The core may be absent, in which case the value is still set and only the redraw is
        // skipped.
        if (Interface* core = GetCOREInterface())
            core->RedrawViews(t, REDRAW_NORMAL, nullptr);
    }
};
// The accessor holds no state, so one object serves every parameter built by Param.
ConformPBAccessor g_accessor;

class ConformClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return TRUE; }
    // The constructor makes the parameter block itself, so the object is complete on return. The
    // loading flag makes no difference.
    void* Create(BOOL) override { return new ConformMod(); }
    const MCHAR* ClassName() override { return u"Conform"; }
    const MCHAR* NonLocalizedClassName() override { return u"Conform"; }
    const MCHAR* InternalName() override { return u"Conform"; }
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return CONFORM_CLASS_ID; }
    const MCHAR* Category() override { return GetString(kCategoryText); }
    HINSTANCE HInstance() override { return ConformModule(); }
    // The map id is passed on so that one factory can build the widget for either of the two maps
    // listed in MainBlockDesc.
    QWidget* CreateQtWidget(ReferenceMaker& owner, IParamBlock2& pb, int mapID, WStr& title, int& flags,
                            int& category) override {
        return CreateConformRollup(owner, pb, mapID, title, flags, category);
    }
};

ConformClassDesc& Desc() {
    // Built on first use, so the block descriptors can take its address without depending on the
    // order in which static objects are constructed.
    static ConformClassDesc desc;
    return desc;
}

// A parameter that carries the accessor and its own name once more as a tag.
ParamDef Param(ParamID id, const MCHAR* name, ParamType2 type, int flags, int localName) {
    ParamDef d(id, name, type, flags);
    // Zero stands for no localized name, and such parameters are left without one.
    if (localName)
        d.LocalName(localName);
    d.Accessor(&g_accessor).NameTag(name);
    return d;
}

ParamBlockDesc2& MainBlockDesc() {
    // The block has id 0 and is constructed automatically as reference 0, the only index
    // GetReference and SetReference handle. Targets and monitors use ParamDef directly, so setting
    // them does not go through the redrawing accessor.
    static ParamBlockDesc2 desc(
        0, u"Conform Parameters", kClassNameText, &Desc(), P_AUTO_CONSTRUCT, 0,
        {
            Param(pb_method, u"Method", TYPE_INT, 0x20, kMethodText).Default(0).Range(0, 1),
            Param(pb_lookAtHelper, u"lookAtHelper", TYPE_INODE, 0x4, 0),
            Param(pb_volumeDirection, u"VolumeDirection", TYPE_INT, 0x20, 0).Default(0).Range(0, 2),
            Param(pb_shrinkDirection, u"ShrinkDirection", TYPE_INT, 0x20, 0).Default(3).Range(0, 4),
            Param(pb_strength, u"Strength", TYPE_FLOAT, 0x21, kStrengthText).Default(100.0f).Range(0.0f, 100.0f),
            Param(pb_adoptNormal, u"AdoptNormal", TYPE_FLOAT, 0x21, kUseNormalText).Default(0.0f).Range(0.0f, 100.0f),
            Param(pb_offset, u"Offset", TYPE_FLOAT, 0x21, kOffsetText).Default(0.0f).Range(-999999.9f, 999999.9f),
            Param(pb_selectionAmount, u"selectionAmount", TYPE_FLOAT, 0x21, kInfluenceText)
                .Default(25.0f)
                .Range(0.0f, 100.0f),
            Param(pb_moveMisses, u"MoveMissesToClosest", TYPE_BOOL, 0x20, 0).Default(0),
            Param(pb_useCache, u"UseCache", TYPE_BOOL, 0x20, 0).Default(0),
            Param(pb_axisDirection, u"axisDirection", TYPE_INT, 0x20, 0).Default(2).Range(0, 2),
            Param(pb_wholeObject, u"ApplyToWholeObject", TYPE_BOOL, 0x20, 0).Default(0),
            Param(pb_volumeAmount, u"VolumeAmount", TYPE_FLOAT, 0x21, kVolumeText).Default(100.0f).Range(0.0f, 500.0f),
            Param(pb_selectionFalloff, u"selectionFalloff", TYPE_FLOAT, 0x21, kFalloffText)
                .Default(25.0f)
                .Range(0.0f, 10000.0f),
            Param(pb_blendNormals, u"BlendNormals", TYPE_BOOL, 0x20, 0).Default(0),
            Param(pb_offsetBlended, u"OffsetBlended", TYPE_BOOL, 0x20, 0).Default(1),
            Param(pb_betterNormals, u"BetterNormals", TYPE_BOOL, 0x20, 0).Default(1),
            ParamDef(pb_targets, u"Targets", TYPE_PBLOCK2 | TYPE_TAB, P_VARIABLE_SIZE).TableSize(0),
            Param(pb_selectionOutput, u"SelectionOutput", TYPE_INT, 0x20, 0).Default(0).Range(0, 4),
            Param(pb_normalizeSelection, u"normalizeSelection", TYPE_BOOL, 0x20, 0).Default(1),
            Param(pb_axisSign, u"axisSign", TYPE_INT, 0x20, 0).Default(0).Range(0, 2),
            Param(pb_clearSpecifiedNormals, u"clearSpecifiedNormals", TYPE_BOOL, 0x20, 0).Default(1),
            Param(pb_lookPerVertex, u"lookPerVertex", TYPE_BOOL, 0x20, 0).Default(0),
            Param(pb_ignoreSelectionMisses, u"ignoreSelectionMisses", TYPE_BOOL, 0x20, 0).Default(0),
            ParamDef(pb_monitors, u"", TYPE_REFTARG | TYPE_TAB, P_TRANSIENT | P_VARIABLE_SIZE).TableSize(0),
            Param(pb_pivotOffset, u"pivotOffset", TYPE_FLOAT, 0, kPivotOffsetText).Default(0.0001f).Range(-1000.0f, 10000.0f),
        });
    // The initializer of a static local runs once, so the map list is set on the first call only.
    // The variable exists just for that effect, hence the cast to void below.
    static const bool maps = [] {
        desc.qt_maps = {0, 1};
        return true;
    }();
    (void)maps;
    return desc;
}

} // namespace

ClassDesc2& ConformClassDescInstance() {
    // Both block descriptors are built before the class descriptor is handed out, since each
    // attaches itself to it on construction. Code that needs the blocks should come through here
    // rather than through Desc.
    MainBlockDesc();
    ConformTargetBlockDesc();
    return Desc();
}

ParamBlockDesc2& ConformTargetBlockDesc() {
    // Flags of 0 and a reference number of -1 mean this block is not made with the modifier.
    // Blocks of this kind are the entries of the Targets table.
    static ParamBlockDesc2 desc(1, u"targetParameters", 0, &Desc(), 0, -1,
                                {
                                    ParamDef(pb_target_enabled, u"", TYPE_BOOL, 0).Default(1),
                                    ParamDef(pb_target_node, u"", TYPE_INODE, 0),
                                });
    return desc;
}

ConformMod::ConformMod() {
    // This creates the main block and stores it through the reference system, which ends in
    // SetReference(0) and fills pblock_.
    ConformClassDescInstance().MakeAutoParamBlocks(this);
}

ConformMod::~ConformMod() = default;

BaseInterface* ConformMod::GetInterface(Interface_ID id) {
    if (id == CONFORM_INTERFACE_ID)
        return static_cast<FPMixinInterface*>(this);
    return Modifier::GetInterface(id);
}

void ConformMod::GetClassName(WStr& name, bool localized) {
    name = localized ? ConformText(kClassNameText) : WStr(u"Conform");
}

WStr ConformMod::GetObjectName(bool localized) {
    WStr name;
    GetClassName(name, localized);
    return name;
}

Animatable* ConformMod::SubAnim(int i) {
    return i == 0 ? pblock_.get() : nullptr;
}

WStr ConformMod::SubAnimName(int i, bool localized) {
    if (i != 0)
        return WStr();
    return localized ? ConformText(kParametersText) : WStr(u"Parameters");
}

// The index is ignored: any value gives the main block. GetParamBlockByID is the strict lookup and
// returns null for an id such as 1.
IParamBlock2* ConformMod::GetParamBlock(int) {
    return pblock_.get();
}

IParamBlock2* ConformMod::GetParamBlockByID(BlockID id) {
    return pblock_ && pblock_->ID() == id ? pblock_.get() : nullptr;
}

ReferenceTarget* ConformMod::GetReference(int i) {
    return i == 0 ? pblock_.get() : nullptr;
}

void ConformMod::SetReference(int i, ReferenceTarget* target) {
    if (i == 0)
        pblock_ = dynamic_cast<IParamBlock2*>(target);
}

void ConformMod::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    const TimeValue t = ip ? ip->GetTime() : 0;
    NotifyDependents(Interval(t, t), PART_ALL, REFMSG_BEGIN_EDIT);
    NotifyDependents(Interval(t, t), PART_ALL, REFMSG_MOD_DISPLAY_ON);
    // From here until EndEditParams, LocalValidity answers NEVER. The flag is set before the
    // descriptor opens the rollups.
    SetAFlag(A_MOD_BEING_EDITED);
    ConformClassDescInstance().BeginEditParams(ip, this, flags, prev);
}

void ConformMod::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    if (ip)
        ip->ClearPickMode();
    ConformClassDescInstance().EndEditParams(ip, this, flags, next);
    const TimeValue t = ip ? ip->GetTime() : 0;
    // The flag is cleared before the messages go out, so a dependent that asks for the validity in
    // response already gets FOREVER.
    ClearAFlag(A_MOD_BEING_EDITED);
    NotifyDependents(Interval(t, t), PART_ALL, REFMSG_END_EDIT);
    NotifyDependents(Interval(t, t), PART_ALL, REFMSG_MOD_DISPLAY_OFF);
}

ReferenceTarget* ConformMod::Clone(RemapDir& remap) {
    auto* copy = new ConformMod();
    // The monitors are not carried over; the copy's evaluations make its own.
    copy->ReplaceReference(0, remap.CloneRef(pblock_.get()));
    if (IParamBlock2* block = copy->Block()) {
        // The cloned block has to name the copy as its owner, not the modifier it was cloned from.
        block->SetOwner(copy);
        block->SetCount(pb_monitors, 0);
    }
    BaseClone(this, copy, remap);
    // The copy starts with its cache switched off even when the original uses one. The value is
    // set at the current time, or at 0 without a core.
    if (pblock_ && pblock_->GetInt(pb_useCache) && copy->Block()) {
        Interface* core = GetCOREInterface();
        copy->Block()->SetValue(pb_useCache, core ? core->GetTime() : 0, 0);
    }
    return copy;
}

ReferenceTarget* ConformMod::Clone() {
    // A fresh map is used for each call, so nothing is shared with other copies made before or
    // after.
    RemapDir remap;
    return Clone(remap);
}

Interval ConformMod::LocalValidity(TimeValue) {
    // While being edited the modifier claims no valid interval, so its result is not held as
    // constant. Otherwise it adds no limit of its own.
    return TestAFlag(A_MOD_BEING_EDITED) ? NEVER : FOREVER;
}

ChannelMask ConformMod::ChannelsChanged() {
    // Topology is reported as changed only when specified normals are to be cleared. That
    // parameter defaults to 1, so a new modifier includes the channel, while a missing block
    // counts as off.
    const bool clearNormals = pblock_ && pblock_->GetInt(pb_clearSpecifiedNormals);
    return GEOM_CHANNEL | SELECT_CHANNEL | SUBSEL_TYPE_CHANNEL | (clearNormals ? TOPO_CHANNEL : 0);
}

void ConformMod::RefreshRollupTargets() {
    // The rollup pointer is null when no rollup is open, and the call then does nothing.
    if (rollup_)
        rollup_->RefreshTargetList();
}

void ConformMod::RebuildRollupTargets() {
    if (rollup_)
        rollup_->RebuildTargetList();
}

std::vector<int> ConformMod::SelectedRows() const {
    // Without a rollup the answer is an empty list, which callers cannot tell apart from a rollup
    // with no row selected.
    return rollup_ ? rollup_->SelectedRows() : std::vector<int>();
}

void ConformMod::RefreshRollupStates(bool both) {
    Interface* core = GetCOREInterface();
    const TimeValue t = core ? core->GetTime() : 0;
    // Each rollup is checked on its own because either may be closed. With both false, only the
    // main one is updated.
    if (rollup_)
        rollup_->UpdateStates(t);
    if (both && advancedRollup_)
        advancedRollup_->UpdateStates(t);
}
