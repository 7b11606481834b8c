#pragma once
// Multi-output objects: an object whose output channels (each typed by a host type code) others read
// one by one, and consumers whose numbered inputs take one channel of such an object. Each is a mixin
// published interface not tied to a class; their descriptors are shared by every class answering them.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

class Matrix3;
class Mtl;
class ReferenceTarget;
class Texmap;
class IParamBlock2;
class INode;

inline constexpr Interface_ID IMULTIOUTPUTCONSUMER_INTERFACE_ID(0x6d4a30ed, 0x61024d74);
inline constexpr Interface_ID IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID(0x43147cc9, 0x600e29ff);
inline constexpr Interface_ID IMULTIPLEOUTPUTCHANNELSWITHVALUES_INTERFACE_ID(0x24280bd5, 0x22b1edca);

// The channel type answered for a channel that does not exist.
inline constexpr int MULTIOUTPUT_NO_CHANNEL_TYPE = 255;

class ZKERNEL_EXPORT IMultiOutputConsumer : public FPMixinInterface {
public:
    enum { fnNumInputs, fnSetOutputToInput, fnGetOutputRefTargetFromInput, fnGetOutputIndexFromInput,
           fnCanAssignOutputToInput, fnGetInputName, fnGetInputLocalizedName };

    virtual int GetNumberOfInputs() = 0;
    virtual bool SetOutputToInput(int inputIndex, ReferenceTarget* outputRefTarg, int outputIndex) = 0;
    // The input's source object and channel; false when the input does not exist.
    virtual bool GetOutputFromInput(int inputIndex, ReferenceTarget*& outputRefTarg, int& outputIndex) = 0;
    virtual bool CanAssignOutputToInput(int inputIndex, ReferenceTarget* outputRefTarg, int outputIndex) = 0;
    virtual WStr GetInputName(int inputIndex) = 0;
    virtual WStr GetInputLocalizedName(int inputIndex) = 0;
    // The host type code the input takes (not published).
    virtual int GetInputType(int inputIndex) = 0;

    FPInterfaceDesc* GetDesc() override;
    // The shared descriptor ("iMultiOutputConsumer").
    static FPInterfaceDesc& Descriptor();

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

class ZKERNEL_EXPORT IMultipleOutputChannels : public FPMixinInterface {
public:
    enum { fnNumChannels, fnGetLocalizedName, fnGetName, fnGetType, fnGetValue };

    // One record of a renumbering told to dependents after a channel went: the channel's number before
    // and after (-1 for the channel removed).
    struct MultiOutputChannelNumberChanged {
        int oldIndex = -1;
        int newIndex = -1;
    };

    virtual int GetNumberOfOutputChannels() = 0;
    virtual WStr GetOutputChannelLocalizedName(int index) = 0;
    virtual WStr GetOutputChannelName(int index) = 0;
    // The host type code of the channel's values (MULTIOUTPUT_NO_CHANNEL_TYPE for none).
    virtual int GetOutputChannelType(int index) = 0;

    FPInterfaceDesc* GetDesc() override;
    // The shared descriptor ("iMultipleOutputChannels").
    static FPInterfaceDesc& Descriptor();

protected:
    // The published functions check the channel index first: one outside the channels throws
    // ZarnSDK::Util::ZarnException "Invalid IMultiOutput channel index".
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
    int CheckedChannel(FPParams* p);
};

// The same with the channels' values at a time. Each typed query answers false unless the class
// overrides it; `valid` is narrowed to the times the value holds.
class ZKERNEL_EXPORT IMultipleOutputChannelsWithChannelValues : public IMultipleOutputChannels {
public:
    virtual bool HasChannelValues() { return true; }
    virtual bool GetFloatValue(int, TimeValue, float&, Interval&) { return false; }
    virtual bool GetIntValue(int, TimeValue, int&, Interval&) { return false; }
    virtual bool GetRGBValue(int, TimeValue, Point3&, Interval&) { return false; }
    virtual bool GetPoint3Value(int, TimeValue, Point3&, Interval&) { return false; }
    virtual bool GetRefTargetValue(int, TimeValue, ReferenceTarget*&, Interval&) { return false; }
    virtual bool GetStringValue(int, TimeValue, WStr&, Interval&) { return false; }
    virtual bool GetFilenameValue(int, TimeValue, WStr&, Interval&) { return false; }
    virtual bool GetTexmapValue(int, TimeValue, Texmap*&, Interval&) { return false; }
    virtual bool GetMtlValue(int, TimeValue, Mtl*&, Interval&) { return false; }
    virtual bool GetBitmapValue(int, TimeValue, ReferenceTarget*&, Interval&) { return false; }
    virtual bool GetNodeValue(int, TimeValue, INode*&, Interval&) { return false; }
    virtual bool GetMatrix3Value(int, TimeValue, Matrix3&, Interval&) { return false; }
    virtual bool GetParamBlock2Value(int, TimeValue, IParamBlock2*&, Interval&) { return false; }
    virtual bool GetPoint4Value(int, TimeValue, Point4&, Interval&) { return false; }
    virtual bool GetFRGBAValue(int, TimeValue, Point4&, Interval&) { return false; }
    // The channel's value typed by its channel type; void when no typed query answers.
    virtual FPValue GetOutputChannelValue(int index, TimeValue t);

    FPInterfaceDesc* GetDesc() override;
    // The shared descriptor ("iMultipleOutputChannelsWithValues").
    static FPInterfaceDesc& Descriptor();

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

// The map a texture map stands for when it is a consumer of one channel (a channel adapter): that
// channel's map, followed through adapters of adapters; the map itself when it is no such consumer, null
// for a channel that answers no map or a circle.
ZKERNEL_EXPORT Texmap* ResolveChannelMap(Texmap* map, TimeValue t);
