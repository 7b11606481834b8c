#pragma once
// The compound map and the classes of its inside: members, indexed connections and IO maps.

#include "geometry/color.h"
#include "materials/compounds/compound_interfaces.h"
#include "platform/zattrblocks/block_holder.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/multioutput.h"

#include <memory>
#include <vector>

namespace Compounds {

class CompoundIOMap;
class CompoundMap;

using ZarnSDK::BlockHolder;

// One node of a compound's graph: a target object with the editor's data about it.
class CompoundMember : public BlockHolder<ReferenceTarget>, public ICompoundMember {
public:
    enum { pRefTarget, pFlags, pPos, pSize, pConfiguration, pIsThumbnail };
    explicit CompoundMember(ICompound* owner = nullptr);
    ~CompoundMember() override;

    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return COMPOUND_MEMBER_CLASS_ID; }
    void GetClassName(WStr& name, bool localized = true) override;
    using ReferenceTarget::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    RefResult NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                               BOOL) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    ReferenceTarget* Clone() override;

    void SetOwner(ICompound* owner);
    ICompound* Owner();

protected:
    void BlockSet() override;

public:

    ReferenceTarget* GetRefTarget() override;
    void SetRefTarget(ReferenceTarget* target) override;
    int GetFlags() override;
    void SetFlags(int flags) override;
    Point2 GetPos() override;
    void SetPos(const Point2& pos) override;
    Point2 GetSize() override;
    void SetSize(const Point2& size) override;
    WStr GetConfiguration() override;
    void SetConfiguration(const WStr& text) override;
    bool IsCompoundThumbnail() override;
    void SetCompoundThumbnail(bool on) override;
    ICompound* GetCompound() override { return Owner(); }

private:
    RefWatch<ReferenceTarget> owner_; // the compound map; not kept with the scene
};

// One end of a wire: an object and an index (a source's output channel, or a consumer's slot).
class IndexedConnection : public BlockHolder<ReferenceTarget>, public IIndexedConnection {
public:
    enum { pRef, pIdx };
    explicit IndexedConnection(CompoundIOMap* owner = nullptr);
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return INDEXED_CONNECTION_CLASS_ID; }
    void GetClassName(WStr& name, bool localized = true) override;
    using ReferenceTarget::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    // The block is the connection's own: it offers none to the host's block queries.
    int NumParamBlocks() override { return 0; }
    IParamBlock2* GetParamBlock(int) override { return nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID) override { return nullptr; }
    RefResult NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                               BOOL) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    ReferenceTarget* Clone() override;

    ICompoundIO* GetOwnerIO() override;
    bool ApplySource(IConnection* source) override;
    bool GetPair(ReferenceTarget*& target, int& index) override;
    bool SetPair(ReferenceTarget* target, int index) override;

private:
    bool ApplyToSlot(ReferenceTarget* consumer, int slot, ReferenceTarget* source, int channel, bool material);
    RefWatch<ReferenceTarget> owner_;
};

// An input or output of a compound.
class CompoundIOMap : public BlockHolder<Texmap>, public ICompoundIO {
public:
    enum { pDirection = 0, pType = 2, pInternalConnections = 3, pExternalConnection = 4 };
    // With an owner, the map becomes the member's target and takes its direction (0 input, 1 output).
    explicit CompoundIOMap(CompoundMember* owner = nullptr, int direction = 0);
    Class_ID ClassID() override { return COMPOUND_IO_CLASS_ID; }
    void GetClassName(WStr& name, bool localized = true) override;
    using Texmap::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    RefResult NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                               BOOL) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    ReferenceTarget* Clone() override;
    int NumSubTexmaps() override { return 0; }
    ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override;
    AColor EvalColor() const { return AColor(0, 0, 0, 0); }

    void SetOwner(CompoundMember* owner);
    CompoundMember* Owner();
    // Whether the connection is this map's outside connection or one of its inside ones.
    bool HoldsConnection(IIndexedConnection* connection);

    bool IsOutput() override;
    WStr GetName() override;
    void SetName(const WStr& name) override;
    int GetType() override;
    bool SetType(int type) override;
    int NumConnections() override;
    IIndexedConnection* GetConnection(int i) override;
    bool CanConnect(ReferenceTarget* target, int channel) override;
    IIndexedConnection* connect(ReferenceTarget* target, int channel) override;
    bool disConnect(IIndexedConnection* connection) override;
    bool SetExternalConnection(ReferenceTarget* target, int channel) override;
    bool CanSetExternalConnection(ReferenceTarget* target, int channel) override;
    bool GetExternalConnection(ReferenceTarget*& target, int* channel) override;
    ICompoundMember* GetOwnerMember() override;

private:
    RefWatch<ReferenceTarget> owner_;
    ParamDlg* paramDlg_ = nullptr; // the editor's, which deletes it
};

// What output i reads: its type and the object and channel its first inside connection names (with
// the object's channel values when a channel is named); null when the output or its connection is
// missing. Kept until the members change.
struct OutputSource {
    int type = 0;
    ReferenceTarget* object = nullptr;
    int channel = -1;
    Texmap* asMap = nullptr;
    Mtl* asMtl = nullptr;
    IMultipleOutputChannelsWithChannelValues* values = nullptr;
    bool present = false;
};

// The channel interfaces of a compound: its outputs.
class CompoundMapMultipleOutputChannelsWithChannelValues : public IMultipleOutputChannelsWithChannelValues {
public:
    explicit CompoundMapMultipleOutputChannelsWithChannelValues(CompoundMap& map) : map_(map) {}
    int GetNumberOfOutputChannels() override;
    WStr GetOutputChannelLocalizedName(int index) override;
    WStr GetOutputChannelName(int index) override;
    int GetOutputChannelType(int index) override;
    bool GetRefTargetValue(int channel, TimeValue t, ReferenceTarget*& value, Interval& valid) override;
    bool GetTexmapValue(int channel, TimeValue t, Texmap*& value, Interval& valid) override;
    bool GetMtlValue(int channel, TimeValue t, Mtl*& value, Interval& valid) override;
    FPValue GetOutputChannelValue(int index, TimeValue t) override;

private:
    // An output's value is the object its first inside connection names, or what that object answers
    // for the channel named; the texture-map and material queries answer only for outputs of that type.
    template <class T>
    bool TypedValue(int channel, TimeValue t, int type, T* OutputSource::*direct,
                    bool (IMultipleOutputChannelsWithChannelValues::*query)(int, TimeValue, T*&, Interval&),
                    T*& value, Interval& valid);
    CompoundMap& map_;
};

class CompoundMap : public BlockHolder<Texmap>, public ICompound, public IMultiOutputConsumer {
public:
    enum { pViewPos, pViewScale, pMembers };
    CompoundMap();
    ~CompoundMap() override;
    Class_ID ClassID() override { return COMPOUND_MAP_CLASS_ID; }
    void GetClassName(WStr& name, bool localized = true) override;
    using Texmap::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    RefResult NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                               BOOL) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    ReferenceTarget* Clone() override;
    int NumSubTexmaps() override { return 0; }
    ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override;

    // Evaluated as a map, a compound is opaque black.
    AColor EvalColor() const;
    float EvalMono() const;
    Point3 EvalNormalPerturb() const { return Point3(0, 0, 0); }

    Point2 GetViewPos() override;
    void SetViewPos(const Point2& pos) override;
    float GetViewScale() override;
    void SetViewScale(float scale) override;
    int numMembers() override;
    ICompoundMember* getMember(int index) override;
    ICompoundMember* addMember(ReferenceTarget* target) override;
    bool deleteMember(ICompoundMember* member) override;
    ICompoundMember* FindMember(ReferenceTarget* target) override;
    int setMemberIndex(ICompoundMember*, int) override { return -1; }
    int getMemberIndex(ICompoundMember* member) override;
    int numInputs() override;
    ICompoundIO* getInput(int index) override;
    ICompoundIO* addInput() override;
    int setInputIndex(ICompoundIO*, int) override { return -1; }
    int getInputIndex(ICompoundIO* input) override;
    int numOutputs() override;
    ICompoundIO* getOutput(int index) override;
    ICompoundIO* addOutput() override;
    int setOutputIndex(ICompoundIO*, int) override { return -1; }
    int getOutputIndex(ICompoundIO* output) override;

    // The consumer side: the compound's inputs.
    int GetNumberOfInputs() override { return numInputs(); }
    bool SetOutputToInput(int input, ReferenceTarget* source, int channel) override;
    bool GetOutputFromInput(int input, ReferenceTarget*& source, int& channel) override;
    bool CanAssignOutputToInput(int input, ReferenceTarget* source, int channel) override;
    WStr GetInputName(int input) override;
    WStr GetInputLocalizedName(int input) override { return GetInputName(input); }
    int GetInputType(int input) override;

    // What output i reads.
    const OutputSource* OutputSourceAt(int i) {
        if (!sourcesValid_)
            RebuildSources();
        return static_cast<size_t>(i) < sources_.size() && sources_[static_cast<size_t>(i)].present
                   ? &sources_[static_cast<size_t>(i)]
                   : nullptr;
    }

private:
    void Invalidate() {
        listsValid_ = false;
        sourcesValid_ = false;
    }
    void BlockSet() override;
    void RebuildSources();
    ICompoundIO* AddIO(int direction);
    // Rebuilds the input and output position lists; the number of `sought` in its list, or -1.
    int RebuildIOCache(ICompoundIO* sought);
    void EnsureIOCache();
    ICompoundIO* IOAt(const std::vector<int>& positions, int index, bool output);
    int IndexOfIO(ICompoundIO* io, bool output);

    ParamDlg* paramDlg_ = nullptr; // the editor's, which deletes it
    std::unique_ptr<CompoundMapMultipleOutputChannelsWithChannelValues> channels_;
    std::vector<int> inputs_;
    std::vector<int> outputs_;
    bool listsValid_ = false;
    std::vector<OutputSource> sources_;
    bool sourcesValid_ = false;
};

// Whether an object is one of the host's two channel adapters.
bool IsChannelAdapter(ReferenceTarget* object);
// The channel type of a source (object, channel): its multi-output channel type, else by super class
// (material 14, texture map 15, anything else 0).
int SourceChannelType(ReferenceTarget* object, int channel);
// The adapter that stands for channel `channel` of `source`, made through the host, or null when none is
// needed or none can be made; `type` gets the channel's type.
ReferenceTarget* MakeChannelAdapter(ReferenceTarget* source, int channel, int* type = nullptr);

} // namespace Compounds
