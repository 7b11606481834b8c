/*
 * Implements one input or output of a compound map on top of a parameter block, which stores its
 * direction, its type, a list of inside connections and a single outside connection. The
 * connections are objects that each hold a target and channel. connect and disConnect edit the
 * inside list, while SetExternalConnection replaces the outside end and then plugs it into the
 * inside ones. Notices go out through the owner member's compound, so an IO without an owner sends
 * none.
 */
#include "materials/compounds/compound_objects.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"

namespace Compounds {
namespace {

// Direction 0 is an input and any other value an output. Both connection parameters hold plain
// references, so their contents must be asked for the connection interface before use.
ParamBlockDesc2& IOBlock() {
    static ParamBlockDesc2 desc(2, u"io", kIOBlockText, &CompoundIOClassDescInstance(), P_AUTO_CONSTRUCT, 0,
                                {
                                    ParamDef(CompoundIOMap::pDirection, u"direction", TYPE_INT).Default(0),
                                    ParamDef(CompoundIOMap::pType, u"type", TYPE_INT).Default(0),
                                    ParamDef(CompoundIOMap::pInternalConnections, u"internal_connections",
                                             TYPE_REFTARG | TYPE_TAB, P_VARIABLE_SIZE)
                                        .TableSize(0),
                                    ParamDef(CompoundIOMap::pExternalConnection, u"external_connection", TYPE_REFTARG),
                                });
    return desc;
}
[[maybe_unused]] ParamBlockDesc2& g_block = IOBlock();

// Falls back to time 0 when there is no core interface.
TimeValue Now() {
    Interface* core = GetCOREInterface();
    return core ? core->GetTime() : 0;
}

IIndexedConnection* ConnectionOf(ReferenceTarget* object) {
    return InterfaceOf<IIndexedConnection>(object, IINDEXEDCONNECTION_INTERFACE_ID);
}

// Only the type codes of a material and of a texture map are types; 0 is "not known yet".
bool IsIOType(int type) {
    return type == 0 || type == TYPE_MTL || type == TYPE_TEXMAP;
}

} // namespace

// The block descriptor must exist before the automatic blocks are made from it, hence the first
// call. The owner is set before the member is given this object, so the member never receives an
// IO that doesn't know its owner. Without an owner, as in Clone, the direction keeps its default
// of 0.
CompoundIOMap::CompoundIOMap(CompoundMember* owner, int direction) {
    IOBlock();
    CompoundIOClassDescInstance().MakeAutoParamBlocks(this);
    if (owner) {
        SetOwner(owner);
        owner->SetRefTarget(this);
        if (block_)
            block_->SetValue(pDirection, Now(), direction);
    }
}

void CompoundIOMap::GetClassName(WStr& name, bool localized) {
    name = localized ? Text(kCompoundIOText) : WStr(u"Compound IO");
}

BaseInterface* CompoundIOMap::GetInterface(Interface_ID id) {
    if (id == ICOMPOUNDIO_INTERFACE_ID)
        return static_cast<ICompoundIO*>(this);
    return BlockHolder<Texmap>::GetInterface(id);
}

RefResult CompoundIOMap::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                                          BOOL) {
    if (!FromBlock(hTarget, message) || !block_)
        return REF_SUCCEED;
    // Only a change to the inside list of an output is passed on, and nothing is sent while an
    // undo or redo is running.
    if (message == REFMSG_CHANGE && block_->LastNotifyParamID() == pInternalConnections && IsOutput() &&
               !theHold.RestoreOrRedoing()) {
        CompoundMember* member = Owner();
        if (auto* compound = member ? dynamic_cast<CompoundMap*>(member->GetCompound()) : nullptr)
            compound->NotifyDependents(FOREVER, 0, REFMSG_COMPOUND_OUTPUT_CONNECTIONS_CHANGED);
    }
    return REF_SUCCEED;
}

ReferenceTarget* CompoundIOMap::Clone(RemapDir& remap) {
    if (ReferenceTarget* done = remap.FindMapping(this))
        return done;
    auto* copy = new CompoundIOMap;
    // The owner is looked up, not cloned: the copy gets one only if the member was entered in this
    // remap beforehand.
    copy->SetOwner(dynamic_cast<CompoundMember*>(remap.FindMapping(owner_.get())));
    // Entered before the block is cloned, because the connections in the block can lead back to
    // this IO; the lookup at the top then returns this copy instead of starting another.
    remap.AddEntry(this, copy);
    copy->SetName(MtlBase::GetName());
    copy->ReplaceReference(0, remap.CloneRef(block_.get()));
    BaseClone(this, copy, remap);
    return copy;
}

ReferenceTarget* CompoundIOMap::Clone() {
    // An empty remap knows no member, so a copy made this way has no owner.
    RemapDir remap;
    return Clone(remap);
}

void CompoundIOMap::SetOwner(CompoundMember* owner) {
    owner_.Reset(owner);
}

CompoundMember* CompoundIOMap::Owner() {
    return dynamic_cast<CompoundMember*>(owner_.get());
}

ParamDlg* CompoundIOMap::CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) {
    paramDlg_ = CompoundIOClassDescInstance().CreateParamDlgs(hwMtlEdit, imp, this);
    return paramDlg_;
}

// Compares the connection objects themselves, so another connection with the same target and
// channel does not count.
bool CompoundIOMap::HoldsConnection(IIndexedConnection* connection) {
    if (!block_ || !connection)
        return false;
    Interval valid;
    ReferenceTarget* r = nullptr;
    if (block_->GetValue(pExternalConnection, 0, r, valid) && ConnectionOf(r) == connection)
        return true;
    for (int i = 0; i < block_->Count(pInternalConnections); ++i) {
        r = nullptr;
        if (block_->GetValue(pInternalConnections, 0, r, valid, i) && ConnectionOf(r) == connection)
            return true;
    }
    return false;
}

bool CompoundIOMap::IsOutput() {
    // An IO without a block counts as an output, which also makes SetName return before any
    // notice.
    return !block_ || block_->GetInt(pDirection, Now()) != 0;
}

WStr CompoundIOMap::GetName() {
    return MtlBase::GetName();
}

void CompoundIOMap::SetName(const WStr& name) {
    // Stored before the notice goes out, so a dependent that reads the name in response gets the
    // new one.
    MtlBase::SetName(name);
    if (IsOutput())
        return;
    CompoundMember* member = Owner();
    if (auto* compound = member ? dynamic_cast<CompoundMap*>(member->GetCompound()) : nullptr)
        compound->NotifyDependents(FOREVER, 0, REFMSG_COMPOUND_INPUT_RENAMED);
}

int CompoundIOMap::GetType() {
    return block_ ? block_->GetInt(pType, Now()) : 0;
}

// Accepts 0 as well, which returns the IO to undecided.
bool CompoundIOMap::SetType(int type) {
    // Any other number would make every later type test refuse or accept the wrong sources.
    if (!block_ || !IsIOType(type))
        return false;
    block_->SetValue(pType, Now(), type);
    return true;
}

int CompoundIOMap::NumConnections() {
    return block_ ? block_->Count(pInternalConnections) : 0;
}

IIndexedConnection* CompoundIOMap::GetConnection(int i) {
    if (!block_ || i < 0 || i >= NumConnections())
        return nullptr;
    ReferenceTarget* r = nullptr;
    Interval valid;
    return block_->GetValue(pInternalConnections, 0, r, valid, i) ? ConnectionOf(r) : nullptr;
}

// Only an output with a decided type compares it with the channel's type; inputs and null targets
// pass untested.
bool CompoundIOMap::CanConnect(ReferenceTarget* target, int channel) {
    if (!target || !IsOutput())
        return true;
    const int type = GetType();
    return type == 0 || type == SourceChannelType(target, channel);
}

// Connecting the same target and channel twice returns the first connection, so the list gains no
// duplicate.
IIndexedConnection* CompoundIOMap::connect(ReferenceTarget* target, int channel) {
    if (!target || !block_)
        return nullptr;
    const int n = NumConnections();
    for (int i = 0; i < n; ++i) {
        ReferenceTarget* r = nullptr;
        int k = -1;
        if (IIndexedConnection* existing = GetConnection(i); existing && existing->GetPair(r, k) && r == target &&
                                                              k == channel)
            return existing;
    }
    // The first inside connection of an undecided IO with nothing outside fixes its type from the
    // target's super class. A texture map gives TYPE_TEXMAP, a material TYPE_MTL, and any other
    // class is refused before the list is touched.
    if (n == 0 && GetType() == 0) {
        ReferenceTarget* outside = nullptr;
        Interval valid;
        block_->GetValue(pExternalConnection, 0, outside, valid);
        if (!outside) {
            const SClass_ID sclass = target->SuperClassID();
            const int type = sclass == TEXMAP_CLASS_ID ? TYPE_TEXMAP : sclass == MATERIAL_CLASS_ID ? TYPE_MTL : 0;
            if (type == 0 || !SetType(type))
                return nullptr;
        }
    }
    // The list grows first, so a refusal here leaves no connection object to dispose of. With two
    // entries the count becomes 3 and the new connection goes to index 2; if that fails, the count
    // returns to 2.
    if (!block_->SetCount(pInternalConnections, n + 1))
        return nullptr;
    auto* connection = new IndexedConnection(this);
    if (connection->SetPair(target, channel) && block_->SetValue(pInternalConnections, Now(), connection, n))
        return connection;
    connection->MaybeAutoDelete();
    block_->SetCount(pInternalConnections, n);
    return nullptr;
}

// Removal moves later entries down by one, so indices kept by a caller go stale. The type stays
// decided even when the last connection goes.
bool CompoundIOMap::disConnect(IIndexedConnection* connection) {
    if (!connection || !block_)
        return false;
    for (int i = 0; i < NumConnections(); ++i) {
        if (GetConnection(i) == connection)
            return block_->Delete(pInternalConnections, i, 1) != FALSE;
    }
    return false;
}

bool CompoundIOMap::CanSetExternalConnection(ReferenceTarget* target, int channel) {
    const int type = GetType();
    return type == 0 || type == SourceChannelType(target, channel);
}

bool CompoundIOMap::SetExternalConnection(ReferenceTarget* target, int channel) {
    if (!block_)
        return false;
    const int type = GetType();
    if (target && type != 0 && type != SourceChannelType(target, channel))
        return false;
    ReferenceTarget* present = nullptr;
    int presentChannel = -1;
    // Reapplying the present pair changes nothing. An empty IO reports null and -1, so clearing it
    // again with channel -1 also ends here.
    if (GetExternalConnection(present, &presentChannel) && present == target && presentChannel == channel)
        return true;
    // Stays null when the target is null; storing that null clears the outside end, and passing it
    // to ApplySource unplugs the inside slots.
    IndexedConnection* fresh = nullptr;
    if (target) {
        fresh = new IndexedConnection(this);
        // A pair that is refused ends the call before the block is written, so the earlier outside
        // connection stays in place.
        if (!fresh->SetPair(target, channel)) {
            fresh->MaybeAutoDelete();
            return false;
        }
    }
    if (!block_->SetValue(pExternalConnection, Now(), fresh)) {
        if (fresh)
            fresh->MaybeAutoDelete();
        return false;
    }
    // Runs after the new outside end is stored. The result true stands for that stored connection
    // and does not tell whether each slot accepted the source.
    for (int i = 0; i < NumConnections(); ++i) {
        if (IIndexedConnection* inside = GetConnection(i))
            inside->ApplySource(fresh);
    }
    return true;
}

bool CompoundIOMap::GetExternalConnection(ReferenceTarget*& target, int* channel) {
    if (!block_)
        return false;
    ReferenceTarget* r = nullptr;
    Interval valid;
    block_->GetValue(pExternalConnection, 0, r, valid);
    if (!r) {
        target = nullptr;
        if (channel)
            *channel = -1;
        return true;
    }
    IIndexedConnection* connection = ConnectionOf(r);
    // A local channel, so the caller's value is written only after the pair has been read
    // successfully.
    int c = -1;
    if (!connection || !connection->GetPair(target, c))
        return false;
    if (channel)
        *channel = c;
    return true;
}

ICompoundMember* CompoundIOMap::GetOwnerMember() {
    return Owner();
}

} // namespace Compounds
