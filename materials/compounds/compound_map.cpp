/*
 * Keeps a compound as a list of members in one parameter block and presents it both as a texture
 * map and as a node with numbered inputs and outputs. Members whose target is an input or output
 * are found by scanning that list, and their positions are cached; a second cache records what
 * each output reads inside. Both caches are dropped together and rebuilt on the next question.
 * Value queries come through the channel object, which takes an output's cached source and either
 * returns the connected object or passes the question on to it.
 */
#include "materials/compounds/compound_objects.h"

#include "platform/zarnutil/tab.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/dependents.h"

#include <algorithm>

namespace Compounds {
namespace {

ParamBlockDesc2& ParamsBlock() {
    static ParamBlockDesc2 desc(0, u"params", kParamsText, &CompoundMapClassDescInstance(), P_AUTO_CONSTRUCT, 0,
                                {
                                    ParamDef(CompoundMap::pViewPos, u"view_pos", TYPE_POINT2).Default(Point2(0, 0)),
                                    ParamDef(CompoundMap::pViewScale, u"view_scale", TYPE_FLOAT).Default(1.0f),
                                    ParamDef(CompoundMap::pMembers, u"members", TYPE_REFTARG | TYPE_TAB, P_VARIABLE_SIZE)
                                        .TableSize(0),
                                });
    return desc;
}
[[maybe_unused]] ParamBlockDesc2& g_block = ParamsBlock();
// The rollup (the class's Qt widget) stands for the block in the material editor.
[[maybe_unused]] const bool g_rollup = [] {
    ParamsBlock().qt_maps.push_back(0);
    return true;
}();

TimeValue Now() {
    Interface* core = GetCOREInterface();
    return core ? core->GetTime() : 0;
}

// Null stands for a missing block, a failed read and an entry that is no CompoundMember, so
// callers test the result.
CompoundMember* MemberAt(IParamBlock2* block, int i, TimeValue t) {
    ReferenceTarget* r = nullptr;
    Interval valid;
    return block && block->GetValue(CompoundMap::pMembers, t, r, valid, i) ? dynamic_cast<CompoundMember*>(r)
                                                                            : nullptr;
}

} // namespace

CompoundMap::CompoundMap() {
    ParamsBlock();
    CompoundMapClassDescInstance().MakeAutoParamBlocks(this);
}

CompoundMap::~CompoundMap() = default;

void CompoundMap::GetClassName(WStr& name, bool localized) {
    name = localized ? Text(kCompoundText) : WStr(u"Compound");
}

BaseInterface* CompoundMap::GetInterface(Interface_ID id) {
    if (id == ICOMPOUND_INTERFACE_ID)
        return static_cast<ICompound*>(this);
    if (id == IMULTIOUTPUTCONSUMER_INTERFACE_ID)
        return static_cast<IMultiOutputConsumer*>(this);
    if (id == IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID || id == IMULTIPLEOUTPUTCHANNELSWITHVALUES_INTERFACE_ID) {
        // The channel object is made on the first request and owned by this map, to which it holds
        // a plain reference. Both channel ids get the same object, and the pointer is good only
        // while the map lives.
        if (!channels_)
            channels_ = std::make_unique<CompoundMapMultipleOutputChannelsWithChannelValues>(*this);
        return channels_.get();
    }
    return BlockHolder<Texmap>::GetInterface(id);
}

// Gives each member its link back to this map, which the member's block does not store.
void CompoundMap::BlockSet() {
    Invalidate();
    for (int m = 0; block_ && m < block_->Count(pMembers); ++m) {
        if (CompoundMember* member = MemberAt(block_.get(), m, 0))
            member->SetOwner(this);
    }
}

RefResult CompoundMap::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                                        BOOL) {
    // Only a change of the member list clears the caches; view position and scale come from the
    // same block but leave them valid.
    if (FromBlock(hTarget, message) && block_ && message == REFMSG_CHANGE && block_->LastNotifyParamID() == pMembers)
        Invalidate();
    return REF_SUCCEED;
}

ReferenceTarget* CompoundMap::Clone(RemapDir& remap) {
    auto* copy = new CompoundMap;
    // Entered before the block is cloned, so that a reference back to this map met on the way
    // resolves to the copy.
    remap.AddEntry(this, copy);
    copy->SetName(MtlBase::GetName());
    if (block_)
        copy->ReplaceReference(0, remap.CloneRef(block_.get()));
    // The copied block's members were made before their new compound had the block.
    copy->BlockSet();
    BaseClone(this, copy, remap);
    return copy;
}

ReferenceTarget* CompoundMap::Clone() {
    RemapDir remap;
    return Clone(remap);
}

ParamDlg* CompoundMap::CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) {
    paramDlg_ = CompoundMapClassDescInstance().CreateParamDlgs(hwMtlEdit, imp, this);
    return paramDlg_;
}

AColor CompoundMap::EvalColor() const {
    return AColor(0x000000u, 1.0f);
}

float CompoundMap::EvalMono() const {
    const AColor c = EvalColor();
    return (c.g + c.r + c.b) / 3.0f;
}

Point2 CompoundMap::GetViewPos() {
    return block_ ? block_->GetPoint2(pViewPos) : Point2(0, 0);
}
void CompoundMap::SetViewPos(const Point2& pos) {
    if (block_)
        block_->SetValue(pViewPos, Now(), pos);
}
float CompoundMap::GetViewScale() {
    return block_ ? block_->GetFloat(pViewScale) : 0.0f;
}
void CompoundMap::SetViewScale(float scale) {
    if (block_)
        block_->SetValue(pViewScale, Now(), scale);
}

int CompoundMap::numMembers() {
    return block_ ? block_->Count(pMembers) : 0;
}

ICompoundMember* CompoundMap::getMember(int index) {
    if (index < 0 || index >= numMembers())
        return nullptr;
    return MemberAt(block_.get(), index, Now());
}

ICompoundMember* CompoundMap::addMember(ReferenceTarget* target) {
    if (!block_ || !target || target == this)
        return nullptr;
    // An object that is already a member gives back that member instead of a second one.
    for (int i = 0; i < numMembers(); ++i) {
        if (CompoundMember* member = MemberAt(block_.get(), i, Now()); member && member->GetRefTarget() == target)
            return member;
    }
    // Another compound's input or output stays with that compound, and an object that already hears this
    // compound would hear itself through the member.
    if (auto* io = dynamic_cast<CompoundIOMap*>(target); io && io->Owner() && io->Owner()->GetCompound() != this)
        return nullptr;
    if (MakesReferenceLoop(this, target))
        return nullptr;
    auto* member = new CompoundMember(this);
    // This also runs the member block's accessor, which makes the member the owner of a target
    // that is an input or output.
    member->SetRefTarget(target);
    const int n = numMembers();
    // The target is read back in case the block did not take it. Then the list grows before the
    // new slot is written: with n = 3 the count becomes 4 and the member goes to index 3.
    if (member->GetRefTarget() != target || !block_->SetCount(pMembers, n + 1) ||
        !block_->SetValue(pMembers, Now(), member, n)) {
        // If the list grew but the slot could not be written, the count returns to n so that no
        // empty entry stays behind.
        if (numMembers() > n)
            block_->SetCount(pMembers, n);
        member->MaybeAutoDelete();
        return nullptr;
    }
    return member;
}

// The IO map makes itself the member's target, so only the member is appended. Being last in the
// list, it gets the highest number in its direction: after the members input, output, a new input
// sits at position 2 and becomes input 1.
ICompoundIO* CompoundMap::AddIO(int direction) {
    if (!block_)
        return nullptr;
    auto* member = new CompoundMember(this);
    auto* io = new CompoundIOMap(member, direction);
    Invalidate();
    const int n = numMembers();
    if (!block_->SetCount(pMembers, n + 1) || !block_->SetValue(pMembers, Now(), member, n)) {
        member->MaybeAutoDelete();
        return nullptr;
    }
    return io;
}

ICompoundIO* CompoundMap::addInput() {
    return AddIO(0);
}

ICompoundIO* CompoundMap::addOutput() {
    return AddIO(1);
}

// Numbers count within one direction only. For the members input, texture, output, input the lists
// become inputs_ = {0, 3} and outputs_ = {2}, and seeking the last input returns 1. Without a
// block the lists stay empty and are not marked valid, so the next question tries again.
int CompoundMap::RebuildIOCache(ICompoundIO* sought) {
    inputs_.clear();
    outputs_.clear();
    if (!block_)
        return -1;
    int found = -1;
    for (int p = 0; p < numMembers(); ++p) {
        CompoundMember* member = MemberAt(block_.get(), p, 0);
        auto* io = member ? InterfaceOf<ICompoundIO>(member->GetRefTarget(), ICOMPOUNDIO_INTERFACE_ID) : nullptr;
        if (!io)
            continue;
        std::vector<int>& list = io->IsOutput() ? outputs_ : inputs_;
        list.push_back(p);
        if (io == sought)
            found = static_cast<int>(list.size()) - 1;
    }
    listsValid_ = true;
    return found;
}

void CompoundMap::EnsureIOCache() {
    if (!listsValid_)
        RebuildIOCache(nullptr);
}

int CompoundMap::numInputs() {
    EnsureIOCache();
    return static_cast<int>(inputs_.size());
}

int CompoundMap::numOutputs() {
    EnsureIOCache();
    return static_cast<int>(outputs_.size());
}

// Goes from a number within one direction to a member position and then to the object: with
// inputs_ = {0, 3}, index 1 leads to member 3. Position and direction are checked again against
// the block, so a list that no longer fits it yields null, not an object of the wrong direction.
ICompoundIO* CompoundMap::IOAt(const std::vector<int>& positions, int index, bool output) {
    if (!block_ || index < 0 || index >= static_cast<int>(positions.size()))
        return nullptr;
    const int p = positions[static_cast<size_t>(index)];
    if (p < 0 || p >= numMembers())
        return nullptr;
    CompoundMember* member = MemberAt(block_.get(), p, Now());
    auto* io = member ? InterfaceOf<ICompoundIO>(member->GetRefTarget(), ICOMPOUNDIO_INTERFACE_ID) : nullptr;
    return io && io->IsOutput() == output ? io : nullptr;
}

ICompoundIO* CompoundMap::getInput(int index) {
    EnsureIOCache();
    return IOAt(inputs_, index, false);
}

ICompoundIO* CompoundMap::getOutput(int index) {
    EnsureIOCache();
    return IOAt(outputs_, index, true);
}

int CompoundMap::IndexOfIO(ICompoundIO* io, bool output) {
    if (!io)
        return -1;
    // One rebuild both fills the lists and finds the number. The direction is compared first,
    // because the rebuild reports a number in whichever list the object belongs to.
    if (!listsValid_)
        return io->IsOutput() == output ? RebuildIOCache(io) : -1;
    // With valid lists the search goes through the owning member: position 5 in outputs_ = {2, 5}
    // gives output 1.
    const int p = getMemberIndex(io->GetOwnerMember());
    const std::vector<int>& list = output ? outputs_ : inputs_;
    const auto it = std::find(list.begin(), list.end(), p);
    return p < 0 || it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

int CompoundMap::getInputIndex(ICompoundIO* input) {
    return IndexOfIO(input, false);
}

int CompoundMap::getOutputIndex(ICompoundIO* output) {
    return IndexOfIO(output, true);
}

int CompoundMap::getMemberIndex(ICompoundMember* member) {
    if (!block_ || !member)
        return -1;
    for (int i = 0; i < numMembers(); ++i) {
        if (MemberAt(block_.get(), i, Now()) == member)
            return i;
    }
    return -1;
}

// A null target finds the first member that has no target.
ICompoundMember* CompoundMap::FindMember(ReferenceTarget* target) {
    for (int i = 0; i < numMembers(); ++i) {
        if (ICompoundMember* member = getMember(i); member && member->GetRefTarget() == target)
            return member;
    }
    return nullptr;
}

bool CompoundMap::deleteMember(ICompoundMember* member) {
    const int p = getMemberIndex(member);
    if (p < 0)
        return false;
    EnsureIOCache();
    Tab<IMultipleOutputChannels::MultiOutputChannelNumberChanged> renumbering;
    const auto removedOutput = std::find(outputs_.begin(), outputs_.end(), p);
    if (removedOutput != outputs_.end()) {
        int kept = 0;
        // The removed output maps to -1 and the others close up in order. With outputs_ = {1, 4,
        // 6} and p = 4 the records are 0 to 0, 1 to -1 and 2 to 1. This has to be worked out from
        // the positions before the removal.
        for (size_t k = 0; k < outputs_.size(); ++k) {
            IMultipleOutputChannels::MultiOutputChannelNumberChanged record;
            record.oldIndex = static_cast<int>(k);
            record.newIndex = outputs_[k] == p ? -1 : kept++;
            renumbering.AppendItem(record);
        }
    }
    // Read now, because the member may be gone after the Delete below.
    ReferenceTarget* removed = member->GetRefTarget();
    // Inputs and outputs alike lose their inside connections to the removed object.
    std::vector<int> ios = inputs_;
    // Being a copy, this list stays steady even if a disconnection leads to the cached ones being
    // rebuilt.
    ios.insert(ios.end(), outputs_.begin(), outputs_.end());
    for (int position : ios) {
        CompoundMember* holder = MemberAt(block_.get(), position, Now());
        auto* io = holder ? InterfaceOf<ICompoundIO>(holder->GetRefTarget(), ICOMPOUNDIO_INTERFACE_ID) : nullptr;
        if (!io || !removed)
            continue;
        // Counting down keeps the numbers still to be visited unchanged when a connection is taken
        // out. The channel k is not compared, so a connection to the object goes whatever channel
        // it names.
        for (int c = io->NumConnections() - 1; c >= 0; --c) {
            ReferenceTarget* r = nullptr;
            int k = -1;
            if (IIndexedConnection* connection = io->GetConnection(c); connection && connection->GetPair(r, k) &&
                                                                         r == removed)
                io->disConnect(connection);
        }
    }
    // The member leaves first, then the caches are dropped and only then is the message sent, so a
    // dependent that asks for outputs while handling it gets the new numbering.
    block_->Delete(pMembers, p, 1);
    Invalidate();
    // Sent only when an output was removed. The message carries the address of a local table, so a
    // receiver must use or copy it before returning.
    if (renumbering.Count() > 0)
        NotifyDependents(FOREVER, static_cast<PartID>(reinterpret_cast<std::uintptr_t>(&renumbering)),
                         REFMSG_COMPOUND_OUTPUTS_RENUMBERED, NOTIFY_ALL, FALSE);
    return true;
}

// --- the consumer side ---

bool CompoundMap::SetOutputToInput(int input, ReferenceTarget* source, int channel) {
    ICompoundIO* io = getInput(input);
    return io && io->SetExternalConnection(source, channel);
}

bool CompoundMap::GetOutputFromInput(int input, ReferenceTarget*& source, int& channel) {
    ICompoundIO* io = getInput(input);
    return io && io->GetExternalConnection(source, &channel);
}

bool CompoundMap::CanAssignOutputToInput(int input, ReferenceTarget* source, int channel) {
    // Clearing is accepted before the input is looked up, so a null source gives true even for an
    // invalid number, where SetOutputToInput gives false.
    if (!source)
        return true;
    ICompoundIO* io = getInput(input);
    return io && io->CanSetExternalConnection(source, channel);
}

WStr CompoundMap::GetInputName(int input) {
    ICompoundIO* io = getInput(input);
    return io ? io->GetName() : WStr();
}

int CompoundMap::GetInputType(int input) {
    ICompoundIO* io = getInput(input);
    const int type = io ? io->GetType() : 0;
    return type == 0 ? MULTIOUTPUT_NO_CHANNEL_TYPE : type;
}

// --- the channel object ---

int CompoundMapMultipleOutputChannelsWithChannelValues::GetNumberOfOutputChannels() {
    return map_.numOutputs();
}

WStr CompoundMapMultipleOutputChannelsWithChannelValues::GetOutputChannelName(int index) {
    ICompoundIO* output = map_.getOutput(index);
    return output ? output->GetName() : WStr();
}

WStr CompoundMapMultipleOutputChannelsWithChannelValues::GetOutputChannelLocalizedName(int index) {
    return GetOutputChannelName(index);
}

int CompoundMapMultipleOutputChannelsWithChannelValues::GetOutputChannelType(int index) {
    ICompoundIO* output = map_.getOutput(index);
    return output ? output->GetType() : MULTIOUTPUT_NO_CHANNEL_TYPE;
}

// Resolves the connections once, so value queries need no search through the members. An output
// whose first inside connection is missing or unreadable keeps present = false, which
// OutputSourceAt reports as null.
void CompoundMap::RebuildSources() {
    sources_.assign(static_cast<size_t>(numOutputs()), OutputSource());
    for (size_t k = 0; k < sources_.size(); ++k) {
        ICompoundIO* output = getOutput(static_cast<int>(k));
        IIndexedConnection* inside = output ? output->GetConnection(0) : nullptr;
        OutputSource& source = sources_[k];
        if (!inside || !inside->GetPair(source.object, source.channel))
            continue;
        source.present = true;
        source.type = output->GetType();
        source.asMap = dynamic_cast<Texmap*>(source.object);
        source.asMtl = dynamic_cast<Mtl*>(source.object);
        // Channel -1 means the object itself, so the value interface is needed only for other
        // channels. Where it stays null, the forwarding queries answer false.
        if (source.object && source.channel != -1)
            source.values = InterfaceOf<IMultipleOutputChannelsWithChannelValues>(
                source.object, IMULTIPLEOUTPUTCHANNELSWITHVALUES_INTERFACE_ID);
    }
    sourcesValid_ = true;
}

namespace {

// The outputs whose values are being asked for on this thread, innermost last: a circle of outputs that
// forward to one another ends at a repeat (or at a depth no graph reaches).
constexpr int kMaxForwarding = 64;
struct Asking {
    int depth = 0;
    std::pair<const CompoundMap*, int> outputs[kMaxForwarding];
};
// One per thread, so that queries running in parallel do not take each other's outputs for
// repeats.
thread_local Asking t_asking;

// Asks the named object's channel for its value as T, unless that repeats an output being asked.
template <class T, class Query>
bool Forward(const CompoundMap* map, int channel, Query query) {
    Asking& a = t_asking;
    const std::pair<const CompoundMap*, int> key(map, channel);
    // If output 0 of one compound reads output 0 of a second, which reads the first again, both
    // are listed when the first comes back, and the query fails instead of recursing without end.
    if (a.depth >= kMaxForwarding || std::find(a.outputs, a.outputs + a.depth, key) != a.outputs + a.depth)
        return false;
    a.outputs[a.depth++] = key;
    const bool answered = query();
    --a.depth;
    return answered;
}

} // namespace

// With no object, or with channel -1, the stored object is itself the answer, valid for all time,
// and null still counts as answered. Otherwise the object is asked for its channel, which may be
// another compound's output and so lead back here.
bool CompoundMapMultipleOutputChannelsWithChannelValues::GetRefTargetValue(int channel, TimeValue t,
                                                                          ReferenceTarget*& value, Interval& valid) {
    const OutputSource* source = map_.OutputSourceAt(channel);
    if (!source)
        return false;
    if (!source->object || source->channel == -1) {
        value = source->object;
        valid = FOREVER;
        return true;
    }
    return source->values && Forward<ReferenceTarget*>(&map_, channel, [&] {
               return source->values->GetRefTargetValue(source->channel, t, value, valid);
           });
}

// Follows the same path as GetRefTargetValue; the member pointers pick the stored cast and the
// query to forward. An output of another type answers false and leaves value and valid untouched,
// while a directly connected object that is not a T gives true with a null value.
template <class T>
bool CompoundMapMultipleOutputChannelsWithChannelValues::TypedValue(
    int channel, TimeValue t, int type, T* OutputSource::*direct,
    bool (IMultipleOutputChannelsWithChannelValues::*query)(int, TimeValue, T*&, Interval&), T*& value,
    Interval& valid) {
    const OutputSource* source = map_.OutputSourceAt(channel);
    if (!source || source->type != type)
        return false;
    if (!source->object || source->channel == -1) {
        value = source->*direct;
        valid = FOREVER;
        return true;
    }
    return source->values &&
           Forward<T*>(&map_, channel, [&] { return (source->values->*query)(source->channel, t, value, valid); });
}

bool CompoundMapMultipleOutputChannelsWithChannelValues::GetTexmapValue(int channel, TimeValue t, Texmap*& value,
                                                                       Interval& valid) {
    return TypedValue(channel, t, TYPE_TEXMAP, &OutputSource::asMap,
                      &IMultipleOutputChannelsWithChannelValues::GetTexmapValue, value, valid);
}

bool CompoundMapMultipleOutputChannelsWithChannelValues::GetMtlValue(int channel, TimeValue t, Mtl*& value,
                                                                    Interval& valid) {
    return TypedValue(channel, t, TYPE_MTL, &OutputSource::asMtl,
                      &IMultipleOutputChannelsWithChannelValues::GetMtlValue, value, valid);
}

FPValue CompoundMapMultipleOutputChannelsWithChannelValues::GetOutputChannelValue(int index, TimeValue t) {
    ReferenceTarget* value = nullptr;
    Interval valid = FOREVER;
    if (!GetRefTargetValue(index, t, value, valid))
        value = nullptr;
    // Only a material output is wrapped as a material; a texture map goes out as a plain reference
    // target.
    if (GetOutputChannelType(index) == TYPE_MTL)
        return FPValue::Material(dynamic_cast<Mtl*>(value));
    return FPValue::RefTarg(value);
}

} // namespace Compounds
