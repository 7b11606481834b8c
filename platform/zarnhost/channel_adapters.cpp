/*
 * Defines adapters that pick one output channel of a multi-output object, and a map whose typed
 * outputs can be read back. Static descriptors create the objects, and static parameter blocks
 * give each adapter its source and channel. In the test map a value enters through
 * SetChannelValue, and the typed getters reach it through Value, which refuses a channel of
 * another kind. Channels() is the one table behind its channel count, names, types and storage
 * size.
 */
#include "platform/zarnhost/channel_adapters.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/inode.h"


namespace {

// The pointer is cast to the Texmap base before it becomes a void*, because the object has several
// bases and a void* must be cast back to the type it was made from.
HostClassDesc g_mapAdapterDesc(u"Channel Adapter Map", u"ChannelAdapterMap", u"Maps", TEXMAP_CLASS_ID,
                               TEXMAP_CHANNEL_ADAPTER_CLASS_ID,
                               [] { return static_cast<void*>(static_cast<Texmap*>(new TexmapChannelAdapter)); });
HostClassDesc g_mtlAdapterDesc(u"Channel Adapter Material", u"ChannelAdapterMaterial", u"Materials",
                               MATERIAL_CLASS_ID, MTL_CHANNEL_ADAPTER_CLASS_ID,
                               [] { return static_cast<void*>(static_cast<Mtl*>(new MtlChannelAdapter)); });
HostClassDesc g_testMapDesc(u"Typed Channels Test Map", u"TypedChannelsTestMap", u"Maps", TEXMAP_CLASS_ID,
                            TYPED_CHANNELS_TEST_MAP_CLASS_ID,
                            [] { return static_cast<void*>(static_cast<Texmap*>(new TypedChannelsTestMap)); });

// Scripts reach the shared multi-output interfaces through the classes' interface lists.
[[maybe_unused]] const bool g_listed = [] {
    // This runs after the three descriptors are constructed, since namespace-scope objects in one
    // file are initialised in the order of their definitions; moved above them, it would use
    // unconstructed objects.
    g_mapAdapterDesc.AddInterface(&IMultiOutputConsumer::Descriptor());
    g_mtlAdapterDesc.AddInterface(&IMultiOutputConsumer::Descriptor());
    g_testMapDesc.AddInterface(&IMultipleOutputChannelsWithChannelValues::Descriptor());
    return true;
}();

// The channel starts at -1, which CanAssignOutputToInput refuses for a non-null source, so a fresh
// adapter names no output.
std::vector<ParamDef> AdapterParams(ParamType2 sourceType) {
    return {ParamDef(0, u"source", sourceType), ParamDef(1, u"channel", TYPE_INT).Default(-1)};
}
// Parameter 0 is read as a map by what looks through the texture adapter, so it is typed as one.
ParamBlockDesc2 g_mapAdapterBlock(0, u"parameters", 0, &g_mapAdapterDesc, P_AUTO_CONSTRUCT, 0,
                                  AdapterParams(TYPE_TEXMAP));
// The source need not be a material itself; it is the chosen channel that must deliver one, which
// is why the constructor below passes TYPE_MTL as the wanted type.
ParamBlockDesc2 g_mtlAdapterBlock(0, u"parameters", 0, &g_mtlAdapterDesc, P_AUTO_CONSTRUCT, 0,
                                  AdapterParams(TYPE_REFTARG));

} // namespace

TexmapChannelAdapter::TexmapChannelAdapter() : ChannelAdapter<Texmap>(g_mapAdapterDesc, TYPE_TEXMAP) {}

ReferenceTarget* TexmapChannelAdapter::Clone() {
    return CloneAs<TexmapChannelAdapter>();
}

MtlChannelAdapter::MtlChannelAdapter() : ChannelAdapter<Mtl>(g_mtlAdapterDesc, TYPE_MTL) {}

ReferenceTarget* MtlChannelAdapter::Clone() {
    return CloneAs<MtlChannelAdapter>();
}

// --- the test map ---

const std::vector<std::pair<const MCHAR*, int>>& TypedChannelsTestMap::Channels() {
    // A row's position is the channel number that also indexes values_ and held_, so inserting a
    // row shifts the channels after it: material is 6 and texturemap 7 here.
    static const std::vector<std::pair<const MCHAR*, int>> channels{
        {u"float", TYPE_FLOAT},       {u"integer", TYPE_INT},    {u"rgb", TYPE_RGBA},
        {u"point3", TYPE_POINT3},     {u"string", TYPE_STRING},  {u"filename", TYPE_FILENAME},
        {u"material", TYPE_MTL},      {u"texturemap", TYPE_TEXMAP}, {u"node", TYPE_INODE},
        {u"matrix3", TYPE_MATRIX3},   {u"point4", TYPE_POINT4},  {u"frgba", TYPE_FRGBA},
        {u"zarnObject", TYPE_REFTARG},
    };
    return channels;
}

TypedChannelsTestMap::TypedChannelsTestMap() : values_(Channels().size()), held_(Channels().size()) {}
TypedChannelsTestMap::~TypedChannelsTestMap() = default;

BaseInterface* TypedChannelsTestMap::GetInterface(Interface_ID id) {
    if (id == IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID || id == IMULTIPLEOUTPUTCHANNELSWITHVALUES_INTERFACE_ID)
        return static_cast<IMultipleOutputChannelsWithChannelValues*>(this);
    return Texmap::GetInterface(id);
}

// Stores the value without comparing its type to the channel's, so the caller must pass the kind
// listed in Channels(). A channel out of range is ignored.
void TypedChannelsTestMap::SetChannelValue(int channel, const FPValue& value) {
    if (channel < 0 || channel >= GetNumberOfOutputChannels())
        return;
    const auto i = static_cast<size_t>(channel);
    values_[i] = value;
    const int type = Channels()[i].second;
    // For the three object kinds held_ takes the same object in a RefHolder beside the value; for
    // the others, node included, the slot is cleared.
    held_[i] = type == TYPE_MTL || type == TYPE_TEXMAP || type == TYPE_REFTARG ? value.AsRefTarg() : nullptr;
}

int TypedChannelsTestMap::GetNumberOfOutputChannels() {
    return static_cast<int>(Channels().size());
}

WStr TypedChannelsTestMap::GetOutputChannelName(int index) {
    return index >= 0 && index < GetNumberOfOutputChannels() ? WStr(Channels()[static_cast<size_t>(index)].first)
                                                             : WStr();
}

int TypedChannelsTestMap::GetOutputChannelType(int index) {
    return index >= 0 && index < GetNumberOfOutputChannels() ? Channels()[static_cast<size_t>(index)].second
                                                             : MULTIOUTPUT_NO_CHANNEL_TYPE;
}

// The kind must match exactly: Value(2, TYPE_RGBA) finds the rgb value, while Value(2,
// TYPE_POINT3) gives null although both kinds are read as Point3.
const FPValue* TypedChannelsTestMap::Value(int channel, int type) const {
    if (channel < 0 || channel >= static_cast<int>(values_.size()) || Channels()[static_cast<size_t>(channel)].second != type)
        return nullptr;
    const FPValue& v = values_[static_cast<size_t>(channel)];
    return v.IsVoid() ? nullptr : &v;
}

// On false, out and valid stay as the caller left them. Stored values do not change with time, so
// the time is ignored and the validity is FOREVER.
#define TYPED_QUERY(Name, T, type, read)                                                                    \
    bool TypedChannelsTestMap::Name(int channel, TimeValue, T& out, Interval& valid) {                      \
        const FPValue* v = Value(channel, type);                                                            \
        if (!v)                                                                                             \
            return false;                                                                                   \
        out = v->read();                                                                                    \
        valid = FOREVER;                                                                                    \
        return true;                                                                                        \
    }
TYPED_QUERY(GetFloatValue, float, TYPE_FLOAT, AsFloat)
TYPED_QUERY(GetIntValue, int, TYPE_INT, AsInt)
TYPED_QUERY(GetRGBValue, Point3, TYPE_RGBA, AsPoint3)
TYPED_QUERY(GetPoint3Value, Point3, TYPE_POINT3, AsPoint3)
TYPED_QUERY(GetStringValue, WStr, TYPE_STRING, AsString)
TYPED_QUERY(GetFilenameValue, WStr, TYPE_FILENAME, AsString)
TYPED_QUERY(GetNodeValue, INode*, TYPE_INODE, AsNode)
TYPED_QUERY(GetMatrix3Value, Matrix3, TYPE_MATRIX3, AsMatrix3)
TYPED_QUERY(GetPoint4Value, Point4, TYPE_POINT4, AsPoint4)
TYPED_QUERY(GetFRGBAValue, Point4, TYPE_FRGBA, AsPoint4)
TYPED_QUERY(GetRefTargetValue, ReferenceTarget*, TYPE_REFTARG, AsRefTarg)
#undef TYPED_QUERY

bool TypedChannelsTestMap::GetTexmapValue(int channel, TimeValue, Texmap*& out, Interval& valid) {
    const FPValue* v = Value(channel, TYPE_TEXMAP);
    if (!v)
        return false;
    // AsRefTarg gives only the base type, hence a getter outside the macro; the unchecked cast
    // relies on a Texmap having been set for this channel.
    out = static_cast<Texmap*>(v->AsRefTarg());
    valid = FOREVER;
    return true;
}

bool TypedChannelsTestMap::GetMtlValue(int channel, TimeValue, Mtl*& out, Interval& valid) {
    const FPValue* v = Value(channel, TYPE_MTL);
    if (!v)
        return false;
    out = static_cast<Mtl*>(v->AsRefTarg());
    valid = FOREVER;
    return true;
}
