/*
 * Publishes to scripts how objects with several outputs are wired: which output feeds a consumer's
 * input, and the names, types and values of a source's channels. Descriptors list the functions,
 * and each Dispatch turns a function id and its arguments into virtual calls that the implementing
 * class answers. The class with values extends the plain one, handling its own ids first and
 * passing the rest down. ResolveChannelMap makes the same virtual calls without Dispatch, to
 * follow a chain of connections to the map that finally stands behind it.
 */
#include "platform/zkernel/multioutput.h"

#include "platform/zarnutil/exceptions.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/mtl.h"

#include <algorithm>
#include <vector>

namespace {

// Dispatch tags its string results with the same type the descriptors declare, so both sides must
// change together.
constexpr ParamType2 kStringByValue = TYPE_STRING | TYPE_BY_VAL;
// Declared for the value function only; the value returned carries the type of its own channel,
// picked in GetOutputChannelValue.
constexpr ParamType2 kValueByValue = TYPE_FPVALUE | TYPE_BY_VAL;

// Built on the first call, so another file's start-up code can ask for the descriptor before this
// file's globals are initialised. The order of arguments in these lists is the order in which
// Dispatch reads args.params.
FPInterfaceDesc& ConsumerDesc() {
    static FPInterfaceDesc desc(FPInterfaceDeclaration{
        IMULTIOUTPUTCONSUMER_INTERFACE_ID,
        u"iMultiOutputConsumer",
        0,
        nullptr,
        FP_MIXIN,
        {
            {IMultiOutputConsumer::fnSetOutputToInput, u"SetOutputToInput", 0, TYPE_bool, -1, 0,
             {{u"input_index", 0, TYPE_INDEX}, {u"output_rtarg", 0, TYPE_REFTARG}, {u"output_index", 0, TYPE_INDEX}}},
            {IMultiOutputConsumer::fnGetOutputRefTargetFromInput, u"GetOutputRefTargetFromInput", 0, TYPE_REFTARG,
             -1, 0, {{u"input_index", 0, TYPE_INDEX}}},
            {IMultiOutputConsumer::fnGetOutputIndexFromInput, u"GetOutputIndexFromInput", 0, TYPE_INDEX, -1, 0,
             {{u"input_index", 0, TYPE_INDEX}}},
            {IMultiOutputConsumer::fnCanAssignOutputToInput, u"CanAssignOutputToInput", 0, TYPE_bool, -1, 0,
             {{u"input_index", 0, TYPE_INDEX}, {u"output_rtarg", 0, TYPE_REFTARG}, {u"output_index", 0, TYPE_INDEX}}},
            {IMultiOutputConsumer::fnGetInputName, u"GetInputName", 0, kStringByValue, -1, 1,
             {{u"input_index", 0, TYPE_INDEX}}},
            {IMultiOutputConsumer::fnGetInputLocalizedName, u"GetInputLocalizedName", 0, kStringByValue, -1, 1,
             {{u"input_index", 0, TYPE_INDEX}}},
        },
        {{IMultiOutputConsumer::fnNumInputs, FP_NO_FUNCTION, u"numInputs", 1, TYPE_INT, -1}},
        {}});
    return desc;
}

std::vector<FPFunctionDef> ChannelFunctions(bool withValues) {
    std::vector<FPFunctionDef> fns{
        {IMultipleOutputChannels::fnGetLocalizedName, u"getIMultipleOutputChannelLocalizedName", 0, kStringByValue,
         -1, 1, {{u"index", 0, TYPE_INDEX}}},
        {IMultipleOutputChannels::fnGetName, u"getIMultipleOutputChannelName", 0, kStringByValue, -1, 1,
         {{u"index", 0, TYPE_INDEX}}},
    };
    if (withValues) {
        // The 0 after TYPE_ENUM, where other entries have -1, points to the enumeration with id 0
        // in the descriptor with values. The plain descriptor has no enumerations, so this entry
        // cannot go there.
        fns.push_back({IMultipleOutputChannels::fnGetType, u"getIMultipleOutputChannelType", 0, TYPE_ENUM, 0, 1,
                       {{u"index", 0, TYPE_INDEX}}});
        fns.push_back({IMultipleOutputChannels::fnGetValue, u"getIMultipleOutputChannelValue", 0, kValueByValue, -1,
                       1, {{u"index", 0, TYPE_INDEX}, {u"time", 0, TYPE_TIMEVALUE}}});
    }
    return fns;
}

// Either argument builds both descriptors, since both statics stand before the choice.
FPInterfaceDesc& ChannelsDesc(bool withValues) {
    static FPInterfaceDesc plain(FPInterfaceDeclaration{
        IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID,
        u"iMultipleOutputChannels",
        0,
        nullptr,
        FP_MIXIN,
        ChannelFunctions(false),
        {{IMultipleOutputChannels::fnNumChannels, FP_NO_FUNCTION, u"numIMultipleOutputChannels", 1, TYPE_INT, -1}},
        {}});
    // The enumeration gives script names to the numbers GetOutputChannelType returns. A type added
    // here also needs a case in GetOutputChannelValue, unless GetRefTargetValue can supply it.
    static FPInterfaceDesc valued(FPInterfaceDeclaration{
        IMULTIPLEOUTPUTCHANNELSWITHVALUES_INTERFACE_ID,
        u"iMultipleOutputChannelsWithValues",
        0,
        nullptr,
        FP_MIXIN,
        ChannelFunctions(true),
        {{IMultipleOutputChannels::fnNumChannels, FP_NO_FUNCTION, u"numIMultipleOutputChannels", 1, TYPE_INT, -1}},
        {{0,
          {{u"float", TYPE_FLOAT},
           {u"integer", TYPE_INT},
           {u"rgb", TYPE_RGBA},
           {u"point3", TYPE_POINT3},
           {u"string", TYPE_STRING},
           {u"filename", TYPE_FILENAME},
           {u"material", TYPE_MTL},
           {u"texturemap", TYPE_TEXMAP},
           {u"bitmap", TYPE_BITMAP},
           {u"node", TYPE_INODE},
           {u"zarnObject", TYPE_REFTARG},
           {u"matrix3", TYPE_MATRIX3},
           {u"paramblock2", TYPE_PBLOCK2},
           {u"point4", TYPE_POINT4},
           {u"frgba", TYPE_FRGBA}}}}});
    return withValues ? valued : plain;
}

// The descriptors exist from the start, so scripts and descriptors of classes can name them.
[[maybe_unused]] FPInterfaceDesc& g_consumer = ConsumerDesc();
[[maybe_unused]] FPInterfaceDesc& g_channels = ChannelsDesc(false);
[[maybe_unused]] FPInterfaceDesc& g_valued = ChannelsDesc(true);

} // namespace

FPInterfaceDesc& IMultiOutputConsumer::Descriptor() {
    return ConsumerDesc();
}
FPInterfaceDesc* IMultiOutputConsumer::GetDesc() {
    return &ConsumerDesc();
}

// Input and output indexes go to the implementing class as they came, so it must cope with values
// outside its range; only the channel interfaces check theirs, in CheckedChannel. An unknown id
// leaves the result untouched.
FPStatus IMultiOutputConsumer::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    static FPParams none;
    FPParams& args = p ? *p : none;
    switch (fid) {
    case fnNumInputs:
        result = FPValue::Int(GetNumberOfInputs());
        return FPS_OK;
    case fnSetOutputToInput:
        result = FPValue::Bool(SetOutputToInput(args.params[0].AsInt(), args.params[1].AsRefTarg(),
                                                args.params[2].AsInt()));
        return FPS_OK;
    case fnGetOutputRefTargetFromInput:
    case fnGetOutputIndexFromInput: {
        ReferenceTarget* source = nullptr;
        int channel = -1;
        // A getter that fails may already have written one of the two; resetting both gives
        // scripts a null target or -1, not a leftover.
        if (!GetOutputFromInput(args.params[0].AsInt(), source, channel)) {
            source = nullptr;
            channel = -1;
        }
        result = fid == fnGetOutputIndexFromInput ? FPValue::Int(channel, TYPE_INDEX) : FPValue::RefTarg(source);
        return FPS_OK;
    }
    case fnCanAssignOutputToInput:
        result = FPValue::Bool(CanAssignOutputToInput(args.params[0].AsInt(), args.params[1].AsRefTarg(),
                                                      args.params[2].AsInt()));
        return FPS_OK;
    case fnGetInputName:
        result = FPValue::String(GetInputName(args.params[0].AsInt()), kStringByValue);
        return FPS_OK;
    case fnGetInputLocalizedName:
        result = FPValue::String(GetInputLocalizedName(args.params[0].AsInt()), kStringByValue);
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

FPInterfaceDesc& IMultipleOutputChannels::Descriptor() {
    return ChannelsDesc(false);
}
FPInterfaceDesc* IMultipleOutputChannels::GetDesc() {
    return &ChannelsDesc(false);
}

// Guards the channel functions before they reach the implementing class. With three channels 0, 1
// and 2 pass, while -1 and 3 throw, as does every index when there are no channels.
int IMultipleOutputChannels::CheckedChannel(FPParams* p) {
    static FPParams none;
    const int index = (p ? *p : none).params[0].AsInt();
    if (index < 0 || index >= GetNumberOfOutputChannels())
        throw ZarnSDK::Util::ZarnException(u"Invalid IMultiOutput channel index");
    return index;
}

FPStatus IMultipleOutputChannels::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    switch (fid) {
    case fnNumChannels:
        result = FPValue::Int(GetNumberOfOutputChannels());
        return FPS_OK;
    case fnGetLocalizedName:
        result = FPValue::String(GetOutputChannelLocalizedName(CheckedChannel(p)), kStringByValue);
        return FPS_OK;
    case fnGetName:
        result = FPValue::String(GetOutputChannelName(CheckedChannel(p)), kStringByValue);
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

FPInterfaceDesc& IMultipleOutputChannelsWithChannelValues::Descriptor() {
    return ChannelsDesc(true);
}
FPInterfaceDesc* IMultipleOutputChannelsWithChannelValues::GetDesc() {
    return &ChannelsDesc(true);
}

// The type the channel reports picks one typed getter, and a getter that answers false leads to
// the empty FPValue at the end. The index is not checked here: Dispatch does that, and a direct
// caller must pass a valid one.
FPValue IMultipleOutputChannelsWithChannelValues::GetOutputChannelValue(int index, TimeValue t) {
    Interval valid = FOREVER;
    switch (GetOutputChannelType(index)) {
    case TYPE_FLOAT:
        if (float v = 0; GetFloatValue(index, t, v, valid))
            return FPValue::Float(v);
        break;
    case TYPE_INT:
        if (int v = 0; GetIntValue(index, t, v, valid))
            return FPValue::Int(v);
        break;
    case TYPE_RGBA:
        // Shares Point3 with TYPE_POINT3; the tag keeps the value a colour. TYPE_FILENAME and
        // TYPE_FRGBA are tagged for the same reason.
        if (Point3 v; GetRGBValue(index, t, v, valid))
            return FPValue::Point(v, TYPE_RGBA);
        break;
    case TYPE_POINT3:
        if (Point3 v; GetPoint3Value(index, t, v, valid))
            return FPValue::Point(v);
        break;
    case TYPE_STRING:
        if (WStr v; GetStringValue(index, t, v, valid))
            return FPValue::String(v);
        break;
    case TYPE_FILENAME:
        if (WStr v; GetFilenameValue(index, t, v, valid))
            return FPValue::String(v, TYPE_FILENAME);
        break;
    case TYPE_MTL:
        if (Mtl* v = nullptr; GetMtlValue(index, t, v, valid))
            return FPValue::Material(v);
        break;
    case TYPE_TEXMAP:
        if (Texmap* v = nullptr; GetTexmapValue(index, t, v, valid))
            return FPValue::Map(v);
        break;
    case TYPE_INODE:
        if (INode* v = nullptr; GetNodeValue(index, t, v, valid))
            return FPValue::Node(v);
        break;
    case TYPE_MATRIX3:
        if (Matrix3 v; GetMatrix3Value(index, t, v, valid))
            return FPValue::Matrix(v);
        break;
    case TYPE_POINT4:
        if (Point4 v; GetPoint4Value(index, t, v, valid))
            return FPValue::Point(v);
        break;
    case TYPE_FRGBA:
        if (Point4 v; GetFRGBAValue(index, t, v, valid))
            return FPValue::Point(v, TYPE_FRGBA);
        break;
    // Takes TYPE_REFTARG and the listed types without a case, TYPE_BITMAP and TYPE_PBLOCK2; the
    // result is made as a plain reference target.
    default:
        if (ReferenceTarget* v = nullptr; GetRefTargetValue(index, t, v, valid))
            return FPValue::RefTarg(v);
        break;
    }
    return FPValue();
}

FPStatus IMultipleOutputChannelsWithChannelValues::Dispatch(FunctionID fid, TimeValue t, FPValue& result,
                                                            FPParams* p) {
    switch (fid) {
    case fnGetType:
        result = FPValue::Int(GetOutputChannelType(CheckedChannel(p)), TYPE_ENUM);
        return FPS_OK;
    case fnGetValue: {
        const int index = CheckedChannel(p);
        // "time" is a keyword argument, 0 unless given.
        const TimeValue at = p->Count() > 1 ? p->params[1].AsInt() : 0;
        result = GetOutputChannelValue(index, at);
        return FPS_OK;
    }
    default:
        // The name and count functions live in the base, so its ids must differ from the two
        // handled here.
        return IMultipleOutputChannels::Dispatch(fid, t, result, p);
    }
}

// Follows single-input consumers from map to map. If A takes channel 2 of a source and that
// channel holds B, an ordinary map, the answer is B; a map that is not such a consumer, or has
// nothing connected, is its own answer. A connection that cannot be followed gives null, not the
// last map reached.
Texmap* ResolveChannelMap(Texmap* map, TimeValue t) {
    std::vector<Texmap*> seen;
    while (map) {
        auto* consumer = dynamic_cast<IMultiOutputConsumer*>(map->GetInterface(IMULTIOUTPUTCONSUMER_INTERFACE_ID));
        ReferenceTarget* source = nullptr;
        int channel = -1;
        if (!consumer || consumer->GetNumberOfInputs() != 1 || !consumer->GetOutputFromInput(0, source, channel) ||
            !source || channel == -1)
            return map;
        auto* values = dynamic_cast<IMultipleOutputChannelsWithChannelValues*>(
            source->GetInterface(IMULTIPLEOUTPUTCHANNELSWITHVALUES_INTERFACE_ID));
        Texmap* next = nullptr;
        Interval valid = FOREVER;
        // The list of seen maps stops a loop: if A leads to B and B back to A, the second visit to
        // A gives null. The order matters, as values is tested before it is used.
        if (!values || std::find(seen.begin(), seen.end(), map) != seen.end() ||
            !values->GetTexmapValue(channel, t, next, valid))
            return nullptr;
        seen.push_back(map);
        map = next;
    }
    // Reached for a null argument, or when a channel answered but held no map.
    return nullptr;
}
