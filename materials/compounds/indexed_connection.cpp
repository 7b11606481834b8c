/*
 * Stores one end of a compound's wiring as an object and an index, and carries a source into the
 * object at that end. ApplySource reads its own pair as consumer and slot, reads the other
 * connection's pair as source and channel, then picks a route: an output's inside connection, a
 * consumer that takes channels directly, or a plain sub-material or sub-map slot. Plain slots hold
 * whole objects, so a single channel is wrapped by MakeChannelAdapter in a small map or material
 * that stands for it. The type of the owning input or output decides which kind of slot is meant.
 */
#include "materials/compounds/compound_objects.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/dependents.h"
#include "platform/zkernel/node_monitor.h"

namespace Compounds {
namespace {

// Built on the first call, so the constructor can rely on the description whatever the order of
// static initialisation. The index defaults to -1, which means no slot for a consumer and the
// whole object for a source.
ParamBlockDesc2& ConnectionBlock() {
    static ParamBlockDesc2 desc(3, u"indexed_connection", kConnectionBlockText, &IndexedConnectionClassDescInstance(),
                                P_AUTO_CONSTRUCT, 0,
                                {
                                    ParamDef(IndexedConnection::pRef, u"ref", TYPE_REFTARG),
                                    ParamDef(IndexedConnection::pIdx, u"idx", TYPE_INT).Default(-1),
                                });
    return desc;
}
// Forces the description to be built during static initialisation instead of with the first
// connection.
[[maybe_unused]] ParamBlockDesc2& g_block = ConnectionBlock();

constexpr Class_ID kMapAdapter(0x896ef2fc, 0x44bd743f);
constexpr Class_ID kMtlAdapter(0x31054882, 0x19bc6d6d);

TimeValue Now() {
    Interface* core = GetCOREInterface();
    return core ? core->GetTime() : 0;
}

IMultipleOutputChannels* ChannelsOf(ReferenceTarget* object) {
    return InterfaceOf<IMultipleOutputChannels>(object, IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID);
}

IMultiOutputConsumer* ConsumerOf(ReferenceTarget* object) {
    return InterfaceOf<IMultiOutputConsumer>(object, IMULTIOUTPUTCONSUMER_INTERFACE_ID);
}

// The source an adapter reads, when `object` is an adapter of the given kind.
bool AdapterSource(ReferenceTarget* object, const Class_ID& kind, ReferenceTarget*& source, int& channel) {
    // On these early exits the results are untouched, so callers set them to null and -1
    // beforehand.
    if (!object || object->ClassID() != kind)
        return false;
    IMultiOutputConsumer* consumer = ConsumerOf(object);
    return consumer && consumer->GetNumberOfInputs() >= 1 && consumer->GetOutputFromInput(0, source, channel);
}

} // namespace

bool IsChannelAdapter(ReferenceTarget* object) {
    return object && ((object->SuperClassID() == TEXMAP_CLASS_ID && object->ClassID() == kMapAdapter) ||
                      (object->SuperClassID() == MATERIAL_CLASS_ID && object->ClassID() == kMtlAdapter));
}

// Gives the type a source delivers, or 0 if it is neither a material nor a map. The object's own
// class decides for channel -1, and also for objects without channels, whatever index was passed.
int SourceChannelType(ReferenceTarget* object, int channel) {
    if (!object)
        return 0;
    if (IMultipleOutputChannels* channels = ChannelsOf(object); channels && channel != -1)
        return channels->GetOutputChannelType(channel);
    switch (object->SuperClassID()) {
    case MATERIAL_CLASS_ID:
        return TYPE_MTL;
    case TEXMAP_CLASS_ID:
        return TYPE_TEXMAP;
    default:
        return 0;
    }
}

// Returns a new adapter the caller must place or release, or null when none is needed or possible.
// Null is not always failure: a map with a single channel, asked for -1, reports TYPE_TEXMAP and
// returns null because the map can be plugged in directly.
ReferenceTarget* MakeChannelAdapter(ReferenceTarget* source, int channel, int* typeOut) {
    if (typeOut)
        *typeOut = 0;
    IMultipleOutputChannels* channels = ChannelsOf(source);
    if (!channels)
        return nullptr;
    // A compound map is left out even with one output, so its texture-map channel still gets an
    // adapter.
    const bool singleChannel = source->SuperClassID() == TEXMAP_CLASS_ID && source->ClassID() != COMPOUND_MAP_CLASS_ID &&
                               channels->GetNumberOfOutputChannels() == 1;
    const int type = channel != -1 ? channels->GetOutputChannelType(channel) : (singleChannel ? TYPE_TEXMAP : 0);
    if (typeOut)
        *typeOut = type;
    ReferenceTarget* adapter = nullptr;
    if (type == TYPE_TEXMAP && !singleChannel)
        adapter = static_cast<ReferenceTarget*>(static_cast<Texmap*>(CreateInstance(TEXMAP_CLASS_ID, kMapAdapter)));
    else if (type == TYPE_MTL)
        adapter = static_cast<ReferenceTarget*>(static_cast<Mtl*>(CreateInstance(MATERIAL_CLASS_ID, kMtlAdapter)));
    if (!adapter)
        return nullptr;
    if (IMultiOutputConsumer* consumer = ConsumerOf(adapter); consumer && consumer->GetNumberOfInputs() >= 1)
        consumer->SetOutputToInput(0, source, channel);
    // The adapter is named after what it stands for: source "Wood" and channel "Bump" give "Wood -
    // Bump".
    WStr name;
    if (auto* named = dynamic_cast<MtlBase*>(source))
        name = named->GetName() + WStr(u" - ");
    if (channel >= 0 && channel < channels->GetNumberOfOutputChannels())
        name = name + channels->GetOutputChannelLocalizedName(channel);
    if (auto* named = dynamic_cast<MtlBase*>(adapter))
        named->SetName(name);
    return adapter;
}

// The description must exist before the class descriptor makes the parameter block from it, hence
// the first call. The owner may be null; GetOwnerIO then looks for it on demand.
IndexedConnection::IndexedConnection(CompoundIOMap* owner) {
    ConnectionBlock();
    IndexedConnectionClassDescInstance().MakeAutoParamBlocks(this);
    owner_.Reset(owner);
}

void IndexedConnection::GetClassName(WStr& name, bool localized) {
    name = localized ? Text(kConnectionText) : WStr(u"Compound Indexed Connection");
}

BaseInterface* IndexedConnection::GetInterface(Interface_ID id) {
    if (id == IINDEXEDCONNECTION_INTERFACE_ID)
        return static_cast<IIndexedConnection*>(this);
    return BlockHolder<ReferenceTarget>::GetInterface(id);
}

RefResult IndexedConnection::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                                              BOOL) {
    FromBlock(hTarget, message);
    return REF_SUCCEED;
}

ReferenceTarget* IndexedConnection::Clone(RemapDir& remap) {
    // A connection reached by two paths in one clone operation is copied once, and both paths get
    // the same copy.
    if (ReferenceTarget* done = remap.FindMapping(this))
        return done;
    // The new owner is known only if it was mapped before this connection; otherwise the copy
    // starts without one.
    auto* copy = new IndexedConnection(dynamic_cast<CompoundIOMap*>(remap.FindMapping(owner_.get())));
    // Recorded before the block is cloned, so a path that leads back here through the block finds
    // this copy instead of making another.
    remap.AddEntry(this, copy);
    copy->ReplaceReference(0, remap.CloneRef(block_.get()));
    BaseClone(this, copy, remap);
    return copy;
}

ReferenceTarget* IndexedConnection::Clone() {
    RemapDir remap;
    return Clone(remap);
}

// Returns the remembered owner, or searches the dependents for a parameter block whose owner holds
// this connection, and remembers the one it finds. Null means no such owner exists yet, and a
// later call searches again.
ICompoundIO* IndexedConnection::GetOwnerIO() {
    if (auto* known = dynamic_cast<CompoundIOMap*>(owner_.get()))
        return known;
    DependentIterator dependents(this);
    while (ReferenceMaker* maker = dependents.Next()) {
        auto* block = dynamic_cast<IParamBlock2*>(maker);
        auto* io = block ? dynamic_cast<CompoundIOMap*>(block->GetOwner()) : nullptr;
        if (io && io->HoldsConnection(this)) {
            owner_.Reset(io);
            return io;
        }
    }
    return nullptr;
}

// Works on local values, so the caller's variables change only when both reads succeed.
bool IndexedConnection::GetPair(ReferenceTarget*& target, int& index) {
    if (!block_)
        return false;
    Interval valid;
    const TimeValue t = Now();
    ReferenceTarget* r = nullptr;
    int i = -1;
    if (!block_->GetValue(pRef, t, r, valid) || !block_->GetValue(pIdx, t, i, valid))
        return false;
    target = r;
    index = i;
    return true;
}

// The object is written first; if that is refused, the index is not touched.
bool IndexedConnection::SetPair(ReferenceTarget* target, int index) {
    const TimeValue t = Now();
    return block_ && block_->SetValue(pRef, t, target) && block_->SetValue(pIdx, t, index);
}

// A null source means disconnect, and goes through the same routes as null and -1. A source that
// is not an indexed connection, or whose pair cannot be read, is refused before anything changes.
bool IndexedConnection::ApplySource(IConnection* source) {
    ReferenceTarget* s = nullptr;
    int c = -1;
    if (source) {
        auto* indexed = dynamic_cast<IIndexedConnection*>(source);
        if (!indexed || !indexed->GetPair(s, c))
            return false;
    }
    ReferenceTarget* consumer = nullptr;
    int slot = -1;
    if (!GetPair(consumer, slot) || !consumer)
        return false;
    // An output inside the compound takes the source as its first inside connection.
    if (auto* io = InterfaceOf<ICompoundIO>(consumer, ICOMPOUNDIO_INTERFACE_ID); io && io->IsOutput()) {
        if (IIndexedConnection* first = io->GetConnection(0)) {
            ReferenceTarget* r = nullptr;
            int i = -1;
            // An equal pair counts as success without a write, which avoids a needless change.
            if (first->GetPair(r, i))
                return (r == s && i == c) || first->SetPair(s, c);
        }
        return io->connect(s, c) != nullptr;
    }
    // Such a consumer takes the channel number itself, so no adapter is needed.
    if (IMultiOutputConsumer* multi = ConsumerOf(consumer))
        return multi->SetOutputToInput(slot, s, c);
    ICompoundIO* owner = GetOwnerIO();
    if (!dynamic_cast<MtlBase*>(consumer) || !owner)
        return false;
    // The consumer cannot settle this alone: a material may have both sub-maps and sub-materials,
    // and slot 0 can exist in each list.
    switch (owner->GetType()) {
    case TYPE_TEXMAP:
        return ApplyToSlot(consumer, slot, s, c, false);
    case TYPE_MTL:
        return ApplyToSlot(consumer, slot, s, c, true);
    default:
        return false;
    }
}

// Puts the source into a numbered slot. A null source empties it, and `material` selects
// sub-materials over sub-maps.
bool IndexedConnection::ApplyToSlot(ReferenceTarget* consumer, int slot, ReferenceTarget* s, int c, bool material) {
    Mtl* mtl = nullptr;
    auto* base = dynamic_cast<MtlBase*>(consumer);
    if (material) {
        mtl = dynamic_cast<Mtl*>(consumer);
        if (!mtl || consumer->SuperClassID() != MATERIAL_CLASS_ID)
            return false;
        // Only a whole object can be judged here. With a channel given, a non-material source may
        // still deliver a material, so that case is tested once the plug is known.
        if (s && c == -1 && s->SuperClassID() != MATERIAL_CLASS_ID)
            return false;
    } else if (s && s->SuperClassID() != TEXMAP_CLASS_ID) {
        return false;
    }
    // A negative slot is no slot: only the upper bound was checked before, and slot -1 is the default.
    const int slots = material ? mtl->NumSubMtls() : base->NumSubTexmaps();
    // With 4 slots, 0 to 3 pass.
    if (slot < 0 || slot >= slots)
        return false;
    ReferenceTarget* current = material ? static_cast<ReferenceTarget*>(mtl->GetSubMtl(slot))
                                        : static_cast<ReferenceTarget*>(base->GetSubTexmap(slot));
    if (current == s)
        return true;
    ReferenceTarget* r = nullptr;
    int i = -1;
    if (AdapterSource(current, material ? kMtlAdapter : kMapAdapter, r, i)) {
        if (r == s && i == c)
            return true;
        ICompoundMember* owner = GetOwnerIO() ? GetOwnerIO()->GetOwnerMember() : nullptr;
        ICompound* compound = owner ? owner->GetCompound() : nullptr;
        // An adapter that is a member of the compound is pointed at the new channel in place, so
        // it keeps its slot and its membership: one reading channel 1 of S simply turns to channel
        // 2. Other adapters are replaced below.
        if (compound && compound->FindMember(current)) {
            ConsumerOf(current)->SetOutputToInput(0, s, c);
            return true;
        }
    }
    // If no adapter is made, as for a map with a single channel, the source itself is plugged in.
    ReferenceTarget* plug = s;
    if (c != -1) {
        if (ReferenceTarget* adapter = MakeChannelAdapter(s, c))
            plug = adapter;
    }
    // Must come before the cast to Mtl below: a channel that delivers a map ends here with a map
    // as the plug. An adapter made for it is released, and the source is left alone.
    if (material && plug && plug->SuperClassID() != MATERIAL_CLASS_ID) {
        if (plug != s)
            plug->MaybeAutoDelete();
        return false;
    }
    if (material)
        mtl->SetSubMtl(slot, static_cast<Mtl*>(plug));
    else
        base->SetSubTexmap(slot, static_cast<Texmap*>(plug));
    if (plug != s)
        plug->MaybeAutoDelete(); // refused by the slot: nothing holds it
    return true;
}

} // namespace Compounds
