// The switcher material: its state, the active slot, sub-materials and sub-animatables, change
// notifications, the wrapped object, the published functions, saving, loading and copying.

#include "materials/shadetoggle/mtl_switcher.h"

#include "materials/shadetoggle/switcher_module.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/core.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The header, version and count chunks are written in this order by Save. The ids are part of the
// saved file format, so changing one makes Load pass over that chunk in existing scenes.
constexpr USHORT kMtlHeaderChunk = 0x4000;
constexpr USHORT kVersionChunk = 0x4010;
constexpr USHORT kCountChunk = 0x4020;
constexpr std::int32_t kSaveVersion = 100;
constexpr RefMessage kRefMsgReshade = 258;

// Falls back to time 0 when there is no core interface.
TimeValue Now() {
    Interface* core = GetCOREInterface();
    return core ? core->GetTime() : 0;
}

// The class ids are compared before the cast, so other materials and null are turned away cheaply.
MtlSwitcher* AsSwitcher(ReferenceTarget* target) {
    if (!target || target->SuperClassID() != MATERIAL_CLASS_ID || target->ClassID() != MTLSWITCHER_CLASS_ID)
        return nullptr;
    return dynamic_cast<MtlSwitcher*>(target);
}

} // namespace

void ReportSelfHolding() {
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_WARN, 0, u"Shadetoggle",
                              u"A switcher material cannot hold itself, directly or through other materials; "
                              u"the material was not set.");
}

// When loading, the display order is left alone, because Load and Clone build it once the block
// holds its final list.
MtlSwitcher::MtlSwitcher(BOOL loading) {
    GetMtlSwitcherDesc()->MakeAutoParamBlocks(this);
    firstVisibleRow_ = 0;
    if (!loading)
        ResetDisplayOrder(SlotCount());
    if (pblock_)
        pblock_->SetValue(switcher_names, 0, u"material1", 0);
    ZarnSDK::RegisterTimeChangeCallback(this);
}

MtlSwitcher::~MtlSwitcher() {
    // Pairs with the registration in the constructor; without it the time callback would be called
    // on a destroyed object.
    ZarnSDK::UnRegisterTimeChangeCallback(this);
}

void MtlSwitcher::GetClassName(WStr& name, bool localized) {
    name = localized ? SwitcherText(kTextClassName) : WStr(u"Shadetoggle");
}

// The casts matter because the result is a void pointer: with several base classes, each interface
// sits at its own address, and a caller casts straight back to the interface it asked for.
void* MtlSwitcher::GetInterface(ULONG id) {
    if (id == IID_IReshading)
        return static_cast<IReshading*>(this);
    if (id == IID_IRefTargWrappingRefTarg)
        return static_cast<IRefTargWrappingRefTarg*>(this);
    return Mtl::GetInterface(id);
}

BaseInterface* MtlSwitcher::GetInterface(Interface_ID id) {
    if (id == MTLSWITCHER_FP_INTERFACE)
        return static_cast<FPMixinInterface*>(this);
    if (id == ZarnSDK::MTLSWITCHER_INTERFACE)
        return static_cast<ZarnSDK::MtlSwitcherInterface*>(this);
    return Mtl::GetInterface(id);
}

FPInterfaceDesc* MtlSwitcher::GetDesc() {
    return GetMtlSwitcherMixinDesc();
}

// --- References and sub-animatables ---

ReferenceTarget* MtlSwitcher::GetReference(int i) {
    return i == 0 ? pblock_.get() : nullptr;
}

// Reference 0 is the parameter block and the one reference held here. A target that is null or not
// a block leaves pblock_ null, which the other methods check for.
void MtlSwitcher::SetReference(int i, ReferenceTarget* target) {
    if (i != 0)
        return;
    pblock_ = dynamic_cast<IParamBlock2*>(target);
    // A material kept at change count 7 of the old block would otherwise be handed out when the
    // new block reaches 7.
    active_.Clear();
    if (pblock_) {
        pblock_->SetOwner(this);
        // The order follows the list the block holds, whatever count was saved with it.
        ResetDisplayOrder(SlotCount());
    }
}

int MtlSwitcher::NumSubs() {
    // While the list is being resized the slots are hidden and just the block is reported, so
    // callers do not walk a half-changed list.
    return resizing_ ? 1 : SlotCount() + 1;
}

Animatable* MtlSwitcher::SubAnim(int i) {
    if (i == 0)
        return pblock_.get();
    // Index 0 is the block, so the slots are shifted by one: sub-animatable 3 is slot 2.
    return SlotMaterial(i - 1);
}

WStr MtlSwitcher::SubAnimName(int i, bool localized) {
    if (i == 0)
        return localized ? SwitcherText(kTextRollupTitle) : WStr(u"Switcher Material");
    const WStr slot = GetSubMtlSlotName(i - 1, localized);
    Mtl* m = SlotMaterial(i - 1);
    return m ? WStr::Format(u"%s: %s", slot.data(), m->GetFullName(localized).data())
             : WStr::Format(u"%s: None", slot.data());
}

// --- The active slot ---

int MtlSwitcher::SlotCount() const {
    // The length of the material list is the slot count used throughout; without a block it is 0.
    return pblock_ ? pblock_->Count(switcher_materialList) : 0;
}

// Turns the one-based, animatable selection into a zero-based slot and narrows valid to the time
// it holds for. With 4 slots, selection 3 gives 2, selection 9 is held at 3, and 0 or less gives
// 0. With no slots the default selection of 1 gives -1, which SlotMaterial answers with null.
int MtlSwitcher::GetActiveIndex(TimeValue t, Interval& valid) {
    int selection = 1;
    if (pblock_)
        pblock_->GetValue(switcher_selection, t, selection, valid);
    const int count = SlotCount();
    if (selection <= 0)
        return 0;
    if (selection < count)
        return selection - 1;
    return count - 1;
}

int MtlSwitcher::GetActiveIndex() {
    Interval valid = FOREVER;
    return GetActiveIndex(Now(), valid);
}

Mtl* MtlSwitcher::GetActiveMaterial(TimeValue t, Interval& valid) {
    return SlotMaterial(GetActiveIndex(t, valid));
}

// The stamp is taken by the caller before the lookup, and the material is kept under that stamp.
// If the selection is animated, valid comes back shorter than FOREVER, nothing is kept, and the
// next reader looks it up again.
Mtl* MtlSwitcher::LookUpActiveMaterial(std::uint64_t stamp) {
    Interval valid = FOREVER;
    Mtl* m = GetActiveMaterial(Now(), valid);
    // Only a choice that holds at every time may be kept without the time.
    if (valid == FOREVER)
        active_.Keep(stamp, m);
    return m;
}

// An index outside the list gives null, so callers may pass the result of GetActiveIndex
// unchecked.
Mtl* MtlSwitcher::SlotMaterial(int slot) const {
    if (!pblock_ || slot < 0 || slot >= SlotCount())
        return nullptr;
    return pblock_->GetMtl(switcher_materialList, 0, slot);
}

// Checked against the length of the name list itself, which can briefly differ from the material
// list while one of them is being changed.
WStr MtlSwitcher::SlotName(int slot) const {
    if (!pblock_ || slot < 0 || slot >= pblock_->Count(switcher_names))
        return WStr();
    return pblock_->GetStr(switcher_names, 0, slot);
}

void MtlSwitcher::SetSlotName(int slot, const WStr& name) {
    if (pblock_ && slot >= 0 && slot < pblock_->Count(switcher_names))
        pblock_->SetValue(switcher_names, 0, name.data(), slot);
}

bool MtlSwitcher::UILocked() const {
    return pblock_ && pblock_->GetInt(switcher_uilocked) != 0;
}

// Takes a zero-based slot and stores it one-based. An index out of range changes nothing.
void MtlSwitcher::SelectByIndex(int index, bool redraw) {
    if (!pblock_ || index < 0 || index >= SlotCount())
        return;
    const TimeValue t = Now();
    pblock_->SetValue(switcher_selection, t, index + 1);
    if (editor_)
        editor_->UpdateActiveName();
    if (redraw)
        if (Interface* core = GetCOREInterface())
            core->RedrawViews(t, REDRAW_NORMAL);
}

Mtl* MtlSwitcher::SelectByName(const WStr& name) {
    if (name.isNull() || !pblock_)
        return nullptr;
    // The search follows the display order, so when two slots share a name, ignoring case, the one
    // shown first wins. The entries are one-based slot numbers, which is also what the selection
    // stores.
    for (const int number : displayOrder_) {
        const WStr slotName = SlotName(number - 1);
        if (!slotName.isNull() && ZarnSDK::Util::EqualsNoCase(slotName.str(), name.str())) {
            pblock_->SetValue(switcher_selection, Now(), number);
            return GetActiveMaterial();
        }
    }
    return nullptr;
}

WStr MtlSwitcher::ActiveSlotName() {
    return SlotName(GetActiveIndex());
}

// Walks the materials below m with a list of pending ones instead of recursion, and reports
// whether this switcher is among them. m itself counts, so setting a switcher into its own slot is
// caught at once.
bool MtlSwitcher::WouldHoldItself(Mtl* m) {
    std::unordered_set<Mtl*> seen;
    std::vector<Mtl*> pending{m};
    while (!pending.empty()) {
        Mtl* next = pending.back();
        pending.pop_back();
        // Skipping materials already seen ends the walk on shared or circular graphs; empty slots
        // arrive here as null.
        if (!next || !seen.insert(next).second)
            continue;
        if (next == this)
            return true;
        for (int i = 0; i < next->NumSubMtls(); ++i)
            pending.push_back(next->GetSubMtl(i));
    }
    return false;
}

// --- Sub-materials ---

int MtlSwitcher::NumSubMtls() {
    return resizing_ ? 0 : SlotCount();
}

Mtl* MtlSwitcher::GetSubMtl(int i) {
    return SlotMaterial(i);
}

// A negative index appends a slot, unless the list is already at kMaxSwitcherSlots. The
// self-holding check comes first, so a refused material does not leave a new empty slot behind.
void MtlSwitcher::SetSubMtl(int i, Mtl* m) {
    if (!pblock_)
        return;
    if (m && WouldHoldItself(m)) {
        ReportSelfHolding();
        return;
    }
    if (i < 0) {
        if (SlotCount() >= kMaxSwitcherSlots)
            return;
        ResizeWithUndo(SlotCount() + 1);
        i = SlotCount() - 1;
    }
    if (i < SlotCount())
        pblock_->SetValue(switcher_materialList, 0, m, i);
}

WStr MtlSwitcher::GetSubMtlSlotName(int i, bool) {
    const WStr name = SlotName(i);
    // Slot 2 named Gold reads "(3) Gold"; without a name it is "(3)".
    return name.isNull() ? WStr::Format(u"(%d)", i + 1) : WStr::Format(u"(%d) %s", i + 1, name.data());
}

int MtlSwitcher::VPDisplaySubMtl() {
    // An empty active slot gives -1, so no empty slot is offered for display.
    return GetActiveMaterial() ? GetActiveIndex() : -1;
}

// --- Change notifications ---

RefResult MtlSwitcher::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&,
                                        RefMessage message, BOOL) {
    IParamBlock2* block = pblock_.get();
    if (message == REFMSG_CHANGE && block && hTarget == block) {
        // The block sends changes while its lists are being resized; stopping them here keeps the
        // editor and dependents from reading lists of unequal length.
        if (resizing_)
            return REF_STOP;
        if (!suppressNotify_) {
            int tab = -1;
            // The message does not say which parameter changed, so the block is asked; tab gets
            // the changed list entry, or -1 when the list as a whole changed.
            const ParamID changed = block->LastNotifyParamID(tab);
            switch (changed) {
            case switcher_selection:
                reshadeRequirement_ = RR_NeedReshade;
                if (editor_) {
                    editor_->RedrawHighlights();
                    editor_->ScrollActiveIntoView();
                    editor_->UpdateActiveName();
                }
                break;
            case switcher_names:
                // When the name list has changed length, the stored count is brought in line with
                // it. Otherwise a rename matters to the editor just when it is the active slot's.
                if (block->Count(switcher_names) != SlotCount())
                    block->SetValue(switcher_nummats, 0, block->Count(switcher_names));
                else if (editor_ && tab == GetActiveIndex())
                    editor_->UpdateActiveName();
                break;
            case switcher_nummats:
                if (editor_)
                    editor_->RefreshRows();
                break;
            case switcher_uilocked:
                if (editor_) {
                    editor_->SetMarkedIndex(GetActiveIndex());
                    editor_->RedrawHighlights();
                }
                break;
            case switcher_materialList: {
                if (tab == -1) {
                    // Changing the length of the name list makes the block notify again, and the
                    // flag keeps that nested message from being handled here.
                    suppressNotify_ = true;
                    block->SetCount(switcher_names, SlotCount());
                    suppressNotify_ = false;
                    ResetDisplayOrder(SlotCount());
                    if (editor_) {
                        editor_->RefreshRows();
                        editor_->UpdateSortLabels();
                    }
                }
                // With tab at -1 SlotMaterial gives null, so the requirement is left as it was
                // when the whole list changed.
                if (Mtl* m = SlotMaterial(tab)) {
                    auto* reshading = static_cast<IReshading*>(m->GetInterface(IID_IReshading));
                    reshadeRequirement_ = reshading ? reshading->GetReshadeRequirements() : RR_None;
                }
                if (editor_) {
                    editor_->RefreshRows();
                    editor_->SyncSlotCount(SlotCount());
                }
                break;
            }
            default:
                break;
            }
        }
        return REF_SUCCEED;
    }
    // A changed sub-material passes on its own reshade requirement; one without the IReshading
    // interface counts as needing none.
    if (message == REFMSG_CHANGE && hTarget && hTarget->SuperClassID() == MATERIAL_CLASS_ID) {
        auto* reshading = static_cast<IReshading*>(hTarget->GetInterface(IID_IReshading));
        reshadeRequirement_ = reshading ? reshading->GetReshadeRequirements() : RR_None;
    }
    if (message == kRefMsgReshade && (hTarget == this || hTarget == block)) {
        reshadeRequirement_ = RR_NeedPreshade;
        NotifyChanged();
    }
    return REF_SUCCEED;
}

void MtlSwitcher::NotifyChanged() {
    // Dependents are told nothing during a resize, since they might ask for slots at once.
    if (!resizing_)
        NotifyDependents(FOREVER, PART_MTL, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

// --- The wrapped object ---

ReferenceTarget* MtlSwitcher::GetWrappedObject(bool lookThrough) {
    Mtl* m = GetActiveMaterial();
    if (!lookThrough)
        return m;
    // A switcher met twice ends the walk there: a list that holds itself does not loop.
    std::unordered_set<MtlSwitcher*> seen{this};
    // Follows nested switchers down to the first material that is not one, or to null when an
    // active slot is empty.
    while (MtlSwitcher* inner = AsSwitcher(m)) {
        if (!seen.insert(inner).second)
            break;
        m = inner->GetActiveMaterial();
    }
    return m;
}

// --- Time changes ---

void MtlSwitcher::TimeChanged(TimeValue t) {
    Interval valid = FOREVER;
    const int active = GetActiveIndex(t, valid);
    // Time changes come at each frame of playback, so the editor is redrawn just when an animated
    // selection has moved to another slot.
    if (active == lastActiveIndex_)
        return;
    lastActiveIndex_ = active;
    if (editor_) {
        editor_->RedrawHighlights();
        editor_->RedrawActiveSwatch();
    }
}

// --- Published functions ---

FPStatus MtlSwitcher::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    switch (fid) {
    case fn_getActiveMaterial:
        result = FPValue::Material(GetActiveMaterial());
        return FPS_OK;
    case fn_selectMaterialByID: {
        if (!p || p->Count() < 1)
            return FPS_FAIL;
        // Scripts count slots from one. A number out of range is answered with a null material and
        // FPS_OK, and the selection stays as it is; FPS_FAIL is kept for a missing argument.
        const int number = p->params[0].AsInt();
        if (number < 1 || number > SlotCount()) {
            result = FPValue::Material(nullptr);
            return FPS_OK;
        }
        SelectByIndex(number - 1, true);
        result = FPValue::Material(GetActiveMaterial());
        return FPS_OK;
    }
    case fn_selectMaterialByName:
        if (!p || p->Count() < 1)
            return FPS_FAIL;
        result = FPValue::Material(SelectByName(p->params[0].AsString()));
        return FPS_OK;
    case fn_selectedName:
        // The name is a temporary, hence it is returned by value.
        result = FPValue::String(ActiveSlotName(), TYPE_STRING | TYPE_BY_VAL);
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

// --- Saving, loading, copying ---

IOResult MtlSwitcher::Save(ISave* isave) {
    // The base material's data gets a chunk of its own, and Load must hand that chunk back to
    // MtlBase::Load.
    isave->BeginChunk(kMtlHeaderChunk);
    const IOResult res = MtlBase::Save(isave);
    isave->EndChunk();
    if (res != IO_OK)
        return res;
    ULONG written = 0;
    isave->BeginChunk(kVersionChunk);
    const IOResult versionRes = isave->Write(&kSaveVersion, sizeof(kSaveVersion), &written);
    isave->EndChunk();
    // Written with a fixed width, so the chunk has the same size on each platform; Load reads the
    // same type.
    const std::int32_t count = SlotCount();
    isave->BeginChunk(kCountChunk);
    const IOResult countRes = isave->Write(&count, sizeof(count), &written);
    isave->EndChunk();
    return versionRes == IO_OK && countRes == IO_OK ? IO_OK : IO_ERROR;
}

IOResult MtlSwitcher::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        switch (iload->CurChunkID()) {
        case kMtlHeaderChunk:
            if (MtlBase::Load(iload) != IO_OK)
                return IO_ERROR;
            break;
        case kCountChunk: {
            // The saved count is only checked: the order comes from the list the block brings.
            std::int32_t count = 0;
            ULONG read = 0;
            if (iload->Read(&count, sizeof(count), &read) != IO_OK)
                return IO_ERROR;
            break;
        }
        default:
            // Other chunks, the version chunk among them, are passed over; CloseChunk below moves
            // on past whatever was left unread.
            break;
        }
        if (iload->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    // IO_END is the normal way out of the loop; another code means that a chunk could not be
    // opened.
    if (res != IO_END)
        return IO_ERROR;
    ResetDisplayOrder(SlotCount());
    return IO_OK;
}

// Copies what lives outside the parameter block. The block, with materials, names and selection,
// is cloned separately in Clone.
void MtlSwitcher::CopyFrom(MtlSwitcher& from) {
    SetName(from.GetName());
    SetGBufID(from.GetGBufID());
    firstVisibleRow_ = from.firstVisibleRow_;
}

ReferenceTarget* MtlSwitcher::Clone() {
    RemapDir remap;
    return Clone(remap);
}

ReferenceTarget* MtlSwitcher::Clone(RemapDir& remap) {
    // Made as if for loading, because the display order has to wait for the cloned block.
    auto* copy = new MtlSwitcher(TRUE);
    copy->CopyFrom(*this);
    // The block goes through the RemapDir, so what is shared within one clone operation stays
    // shared in the copy. Only then is the slot count known and the display order built.
    copy->ReplaceReference(0, remap.CloneRef(pblock_.get()));
    copy->ResetDisplayOrder(copy->SlotCount());
    // Called last, when the copy is complete, since BaseClone passes both objects on to code that
    // may inspect them.
    BaseClone(this, copy, remap);
    return copy;
}
