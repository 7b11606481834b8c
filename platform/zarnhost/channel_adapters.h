#pragma once
// The host's channel adapters: a texture map and a material that stand for one output channel of a
// multi-output object. Each is a consumer with one input; its block 0 holds the source object in
// parameter 0 and the channel in parameter 1. Also a test map with one output channel of each kind of
// value, for what reads channels.

#include "platform/zarnhost/hostmaterials.h"
#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zkernel/multioutput.h"

inline constexpr Class_ID TEXMAP_CHANNEL_ADAPTER_CLASS_ID(0x896ef2fc, 0x44bd743f);
inline constexpr Class_ID MTL_CHANNEL_ADAPTER_CLASS_ID(0x31054882, 0x19bc6d6d);
inline constexpr Class_ID TYPED_CHANNELS_TEST_MAP_CLASS_ID(0x5eb0c7a1, 0x1d2e3f40);

// The consumer side both adapters share: input 0 is (source, channel).
template <class Base>
class ChannelAdapter : public ParamBlockObject<Base>, public IMultiOutputConsumer {
public:
    explicit ChannelAdapter(ClassDesc2& cd, int wantedType) : ParamBlockObject<Base>(cd), wantedType_(wantedType) {}
    using ParamBlockObject<Base>::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override {
        if (id == IMULTIOUTPUTCONSUMER_INTERFACE_ID)
            return static_cast<IMultiOutputConsumer*>(this);
        return ParamBlockObject<Base>::GetInterface(id);
    }
    // The source and its channel.
    ReferenceTarget* Source() { return Ref(); }
    int Channel() { return this->GetParamBlock(0)->GetInt(1); }

    int GetNumberOfInputs() override { return 1; }
    bool SetOutputToInput(int input, ReferenceTarget* source, int channel) override {
        if (input != 0 || !CanAssignOutputToInput(input, source, channel))
            return false;
        IParamBlock2* block = this->GetParamBlock(0);
        return block->SetValue(0, 0, source) && block->SetValue(1, 0, channel);
    }
    bool GetOutputFromInput(int input, ReferenceTarget*& source, int& channel) override {
        if (input != 0)
            return false;
        source = Ref();
        channel = Channel();
        return true;
    }
    bool CanAssignOutputToInput(int input, ReferenceTarget* source, int channel) override;
    WStr GetInputName(int input) override { return input == 0 ? WStr(u"Source") : WStr(); }
    WStr GetInputLocalizedName(int input) override { return GetInputName(input); }
    int GetInputType(int input) override { return input == 0 ? wantedType_ : MULTIOUTPUT_NO_CHANNEL_TYPE; }

private:
    ReferenceTarget* Ref() {
        ReferenceTarget* r = nullptr;
        Interval valid;
        return this->GetParamBlock(0)->GetValue(0, 0, r, valid) ? r : nullptr;
    }
    int wantedType_;
};

// A null source clears the input; otherwise the channel must be one of the source's, of the adapter's
// kind (or of a kind not known yet).
template <class Base>
bool ChannelAdapter<Base>::CanAssignOutputToInput(int input, ReferenceTarget* source, int channel) {
    if (input != 0)
        return false;
    if (!source)
        return true;
    auto* channels = dynamic_cast<IMultipleOutputChannels*>(source->GetInterface(IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID));
    if (!channels || channel < 0 || channel >= channels->GetNumberOfOutputChannels())
        return false;
    const int type = channels->GetOutputChannelType(channel);
    return type == wantedType_ || type == 0;
}

class ZARNHOST_SCENE_EXPORT TexmapChannelAdapter : public ChannelAdapter<Texmap> {
public:
    TexmapChannelAdapter();
    ReferenceTarget* Clone() override;
};

class ZARNHOST_SCENE_EXPORT MtlChannelAdapter : public ChannelAdapter<Mtl> {
public:
    MtlChannelAdapter();
    ReferenceTarget* Clone() override;
};

// A map with one output channel per kind of value: channel i's name is the kind's enumeration name
// ("float", "integer", "rgb", ...) and its value is set with SetChannelValue. The value of a texture map
// or material channel is the object set; a channel never set answers false.
class ZARNHOST_SCENE_EXPORT TypedChannelsTestMap : public Texmap, public IMultipleOutputChannelsWithChannelValues {
public:
    TypedChannelsTestMap();
    ~TypedChannelsTestMap() override;
    Class_ID ClassID() override { return TYPED_CHANNELS_TEST_MAP_CLASS_ID; }
    using Texmap::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    // Channels in this order: float, integer, rgb, point3, string, filename, material, texturemap, node,
    // matrix3, point4, frgba, zarnObject.
    static const std::vector<std::pair<const MCHAR*, int>>& Channels();
    void SetChannelValue(int channel, const FPValue& value);

    int GetNumberOfOutputChannels() override;
    WStr GetOutputChannelLocalizedName(int index) override { return GetOutputChannelName(index); }
    WStr GetOutputChannelName(int index) override;
    int GetOutputChannelType(int index) override;
    bool GetFloatValue(int, TimeValue, float&, Interval&) override;
    bool GetIntValue(int, TimeValue, int&, Interval&) override;
    bool GetRGBValue(int, TimeValue, Point3&, Interval&) override;
    bool GetPoint3Value(int, TimeValue, Point3&, Interval&) override;
    bool GetRefTargetValue(int, TimeValue, ReferenceTarget*&, Interval&) override;
    bool GetStringValue(int, TimeValue, WStr&, Interval&) override;
    bool GetFilenameValue(int, TimeValue, WStr&, Interval&) override;
    bool GetTexmapValue(int, TimeValue, Texmap*&, Interval&) override;
    bool GetMtlValue(int, TimeValue, Mtl*&, Interval&) override;
    bool GetNodeValue(int, TimeValue, INode*&, Interval&) override;
    bool GetMatrix3Value(int, TimeValue, Matrix3&, Interval&) override;
    bool GetPoint4Value(int, TimeValue, Point4&, Interval&) override;
    bool GetFRGBAValue(int, TimeValue, Point4&, Interval&) override;

private:
    const FPValue* Value(int channel, int type) const;
    std::vector<FPValue> values_;
    std::vector<RefHolder<ReferenceTarget>> held_;
};
