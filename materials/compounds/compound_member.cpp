/*
 * Stores one node of a compound's graph, its target object and the editor's layout data, in a
 * parameter block that the getters and setters read and write. Without a block, setters do nothing
 * and getters return neutral values. The links upward are kept outside this block: a member
 * watches its compound, and an input or output that is its target is told that this member owns
 * it. That second link is made both when the target parameter is written and when a filled block
 * is put in place.
 */
#include "materials/compounds/compound_objects.h"

#include "platform/zkernel/core.h"

namespace Compounds {
namespace {

// Setting a member's target to an IO map makes the member that map's owner.
class CompoundMemberPBAccessor : public PBAccessor {
public:
    void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int, TimeValue) override {
        const auto* held = std::get_if<RefHolder<ReferenceTarget>>(&v);
        if (id != CompoundMember::pRefTarget || !held)
            return;
        // CompoundMap::addMember relies on this: it only sets the target, and an added input or
        // output learns its member here.
        if (auto* io = dynamic_cast<CompoundIOMap*>(held->get()))
            io->SetOwner(dynamic_cast<CompoundMember*>(owner));
    }
};
CompoundMemberPBAccessor g_accessor;

ParamBlockDesc2& MemberBlock() {
    static ParamBlockDesc2 desc(1, u"members", kMembersBlockText, &CompoundMemberClassDescInstance(), P_AUTO_CONSTRUCT, 0,
                                {
                                    ParamDef(CompoundMember::pRefTarget, u"ref_target", TYPE_REFTARG).Accessor(&g_accessor),
                                    ParamDef(CompoundMember::pFlags, u"flags", TYPE_INT).Default(0),
                                    ParamDef(CompoundMember::pPos, u"pos", TYPE_POINT2).Default(Point2(0, 0)),
                                    ParamDef(CompoundMember::pSize, u"size", TYPE_POINT2).Default(Point2(-1, -1)),
                                    ParamDef(CompoundMember::pConfiguration, u"configuration", TYPE_STRING).Default(u""),
                                    ParamDef(CompoundMember::pIsThumbnail, u"is_compound_thumbnail", TYPE_BOOL).Default(0),
                                });
    return desc;
}
[[maybe_unused]] ParamBlockDesc2& g_block = MemberBlock();

TimeValue Now() {
    Interface* core = GetCOREInterface();
    return core ? core->GetTime() : 0;
}

} // namespace

// The block is made before the owner is set, and its descriptor before both. A null owner is
// allowed and is what the class descriptor's factory passes by default.
CompoundMember::CompoundMember(ICompound* owner) {
    MemberBlock();
    CompoundMemberClassDescInstance().MakeAutoParamBlocks(this);
    SetOwner(owner);
}

CompoundMember::~CompoundMember() = default;

void CompoundMember::GetClassName(WStr& name, bool localized) {
    name = localized ? Text(kMemberText) : WStr(u"Compound Member");
}

BaseInterface* CompoundMember::GetInterface(Interface_ID id) {
    if (id == ICOMPOUNDMEMBER_INTERFACE_ID)
        return static_cast<ICompoundMember*>(this);
    return BlockHolder<ReferenceTarget>::GetInterface(id);
}

// Does the accessor's work for a target that is already in the block, where no single write of the
// parameter would set the owner.
void CompoundMember::BlockSet() {
    if (auto* io = dynamic_cast<CompoundIOMap*>(GetRefTarget()))
        io->SetOwner(this);
}

RefResult CompoundMember::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                                           BOOL) {
    FromBlock(hTarget, message);
    return REF_SUCCEED;
}

ReferenceTarget* CompoundMember::Clone(RemapDir& remap) {
    // The copy may already be in the map if something that refers to this member was cloned first;
    // reusing it avoids a second copy. A new one is entered before its block is cloned, so that
    // references back to the member resolve to it.
    auto* copy = static_cast<CompoundMember*>(remap.FindMapping(this));
    if (!copy) {
        copy = new CompoundMember;
        remap.AddEntry(this, copy);
    }
    copy->ReplaceReference(0, remap.CloneRef(block_.get()));
    BaseClone(this, copy, remap);
    return copy;
}

ReferenceTarget* CompoundMember::Clone() {
    RemapDir remap;
    return Clone(remap);
}

// Only a CompoundMap is accepted as owner: null, or another kind of ICompound, leaves the member
// without one.
void CompoundMember::SetOwner(ICompound* owner) {
    owner_.Reset(dynamic_cast<CompoundMap*>(owner));
}

ICompound* CompoundMember::Owner() {
    return dynamic_cast<CompoundMap*>(owner_.get());
}

ReferenceTarget* CompoundMember::GetRefTarget() {
    ReferenceTarget* target = nullptr;
    Interval valid;
    return block_ && block_->GetValue(pRefTarget, 0, target, valid) ? target : nullptr;
}

void CompoundMember::SetRefTarget(ReferenceTarget* target) {
    if (block_)
        block_->SetValue(pRefTarget, Now(), target);
}

int CompoundMember::GetFlags() {
    return block_ ? block_->GetInt(pFlags) : 0;
}
void CompoundMember::SetFlags(int flags) {
    if (block_)
        block_->SetValue(pFlags, Now(), flags);
}
Point2 CompoundMember::GetPos() {
    return block_ ? block_->GetPoint2(pPos) : Point2(0, 0);
}
void CompoundMember::SetPos(const Point2& pos) {
    if (block_)
        block_->SetValue(pPos, Now(), pos);
}
// A size never set reads as the default (-1, -1), while a member without a block gives (0, 0).
Point2 CompoundMember::GetSize() {
    return block_ ? block_->GetPoint2(pSize) : Point2(0, 0);
}
void CompoundMember::SetSize(const Point2& size) {
    if (block_)
        block_->SetValue(pSize, Now(), size);
}
WStr CompoundMember::GetConfiguration() {
    return block_ ? block_->GetStr(pConfiguration) : WStr();
}
void CompoundMember::SetConfiguration(const WStr& text) {
    if (block_)
        block_->SetValue(pConfiguration, Now(), text.data());
}
bool CompoundMember::IsCompoundThumbnail() {
    // Only a stored 1 counts as true, which is the value SetCompoundThumbnail writes for on.
    return block_ && block_->GetInt(pIsThumbnail) == 1;
}
void CompoundMember::SetCompoundThumbnail(bool on) {
    if (block_)
        block_->SetValue(pIsThumbnail, Now(), on ? 1 : 0);
}

} // namespace Compounds
