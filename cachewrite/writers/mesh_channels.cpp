#include "cachewrite/writers/mesh_channels.h"

#include "platform/zkernel/inode.h"

namespace cachewrite {

using namespace Alembic::AbcGeom;

template <class SRC>
bool GatherChannel(const SRC& src, const LiveFaces& faces, int mp, ChannelData& out, WriterLog& log) {
    out.values.clear();
    out.indices.clear();
    if (!src.HasChannel(mp))
        return false;
    const int verts = src.MapVerts(mp);
    const int mapFaces = src.MapFaces(mp);
    if (verts <= 0 || mapFaces <= 0)
        return false;
    const std::string channel = "map channel " + std::to_string(mp);
    if (mapFaces < src.NumFaces()) {
        log.Warn(channel + " has fewer faces than the mesh; it is left out");
        return false;
    }
    out.indices.reserve(faces.corners);
    for (int f = 0; f < src.NumFaces(); ++f) {
        if (!faces.Live(f))
            continue;
        const int deg = src.Degree(f);
        if (src.MapDegree(mp, f) != deg) {
            log.Warn(channel + " has a face of another corner count than the mesh's; it is left out");
            return false;
        }
        for (int c = deg - 1; c >= 0; --c) {
            const int i = src.MapCorner(mp, f, c);
            if (i < 0 || i >= verts) {
                log.Warn(channel + " has an index off its vertices; it is left out");
                out.indices.clear();
                return false;
            }
            out.indices.push_back(uint32_t(i));
        }
    }
    out.values.resize(size_t(verts));
    for (int i = 0; i < verts; ++i) {
        const UVVert& p = src.MapVert(mp, i);
        out.values[size_t(i)] = Imath::V3f(p.x, p.y, p.z);
    }
    return true;
}

std::string MapChannelName(const char* prefix, INode* node, int channel) {
    WStr text;
    if (node && node->GetUserPropString(WStr::Format(u"MapChannel:%i", channel), text))
        return PropertySafeName(prefix + text.ToUTF8());
    return PropertySafeName(prefix + std::to_string(channel));
}

void MeshParams::Begin(size_t samplesBefore) {
    before_ = samplesBefore;
    setNow_.clear();
}

template <class PARAM>
void MeshParams::Set(std::map<std::string, PARAM>& table, OCompoundProperty arb, const std::string& name,
                     const MetaData& md, const typename PARAM::Sample& sample, uint32_t timeSampling) {
    auto found = table.find(name);
    if (found == table.end()) {
        if (arb.getPropertyHeader(name))
            return; // not ours
        PARAM param(arb, name, true, kFacevaryingScope, 1, md);
        param.setTimeSampling(timeSampling);
        PadParam(param, before_);
        found = table.emplace(name, param).first;
    }
    found->second.set(sample);
    setNow_.insert(name);
}

namespace {

MetaData ChannelMetaData(int channel) {
    MetaData md;
    md.set("Zarn_Map_ChannelNumber", std::to_string(channel));
    return md;
}

// The first name of `name`, name_1, ... not set in this sample yet.
std::string FreeName(const std::string& name, const std::set<std::string>& setNow) {
    std::set<std::string> used(setNow);
    return NumberedName(name, used);
}

} // namespace

void MeshParams::SetChannel(OCompoundProperty arb, const std::string& name, int channel, int components,
                            const ChannelData& data, uint32_t timeSampling) {
    const std::string free = FreeName(name, setNow_);
    const UInt32ArraySample indices = Given<UInt32ArraySample>(data.indices);
    if (components == 3) {
        Set(channels3_, arb, free, ChannelMetaData(channel),
            OV3fGeomParam::Sample(Given<V3fArraySample>(data.values), indices, kFacevaryingScope), timeSampling);
        return;
    }
    std::vector<Imath::V2f> uv(data.values.size());
    for (size_t i = 0; i < uv.size(); ++i)
        uv[i] = Imath::V2f(data.values[i].x, data.values[i].y);
    Set(channels2_, arb, free, ChannelMetaData(channel),
        OV2fGeomParam::Sample(Given<V2fArraySample>(uv), indices, kFacevaryingScope), timeSampling);
}

void MeshParams::SetColorSet(OCompoundProperty arb, const std::string& name, int channel, bool active,
                             const ChannelData& data, uint32_t timeSampling) {
    std::vector<Imath::C3f> colors(data.values.size());
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = Imath::C3f(data.values[i].x, data.values[i].y, data.values[i].z);
    MetaData md = ChannelMetaData(channel);
    md.set("quendraColorSet", active ? "1" : "0");
    Set(colorSets_, arb, FreeName(name, setNow_), md,
        OC3fGeomParam::Sample(Given<C3fArraySample>(colors), Given<UInt32ArraySample>(data.indices),
                              kFacevaryingScope),
        timeSampling);
}

void MeshParams::End() {
    const auto empty = [&](auto& table) {
        for (auto& [name, param] : table) {
            if (!setNow_.count(name))
                param.set(typename std::decay_t<decltype(param)>::Sample());
        }
    };
    empty(colorSets_);
    empty(channels3_);
    empty(channels2_);
}

void MeshParams::Repeat() {
    const auto repeat = [](auto& table) {
        for (auto& entry : table)
            entry.second.setFromPrevious();
    };
    repeat(colorSets_);
    repeat(channels3_);
    repeat(channels2_);
}

template <class SRC>
bool GatherUVs(const SRC& src, const LiveFaces& faces, ChannelData& uv, std::vector<Imath::V2f>& values,
               WriterLog& log) {
    values.clear();
    if (!GatherChannel(src, faces, 1, uv, log))
        return false;
    values.resize(uv.values.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Imath::V2f(uv.values[i].x, uv.values[i].y);
    return true;
}

namespace {

// A channel with a value that is no finite number is left out of the sample.
bool FiniteChannel(const ChannelData& data, const std::string& name, WriterLog& log) {
    if (AllFinite(data.values))
        return true;
    log.Warn(name + " holds a value that is not a finite number; it is left out");
    return false;
}

} // namespace

template <class SRC>
void WriteExtraChannels(const SRC& src, const LiveFaces& faces, INode* node, int mode, MeshParams& params,
                        OCompoundProperty arb, uint32_t timeSampling, WriterLog& log) {
    if (mode != 1 && mode != 2)
        return;
    ChannelData data;
    for (int mp = 2; mp < src.NumChannels(); ++mp) {
        if (!src.HasChannel(mp))
            continue;
        const std::string name = MapChannelName("Zarn_Map_Channel ", node, mp);
        if (!GatherChannel(src, faces, mp, data, log) || !FiniteChannel(data, name, log))
            continue;
        params.SetChannel(arb, name, mp, mode == 2 ? 3 : 2, data, timeSampling);
    }
}

template <class SRC>
void WriteVertexColors(const SRC& src, const LiveFaces& faces, INode* node, MeshParams& params,
                       OCompoundProperty arb, uint32_t timeSampling, WriterLog& log) {
    const int display = node ? node->GetVertexColorType() : 0;
    ChannelData data;
    for (const int mp : {0, -2, -1}) {
        if (!src.HasChannel(mp))
            continue;
        const std::string name = MapChannelName("Zarn_Vertex_Color_Map", node, mp);
        if (!GatherChannel(src, faces, mp, data, log) || !FiniteChannel(data, name, log))
            continue;
        const bool active = (mp == 0 && display == 0) || (mp == -2 && display == 2) || (mp == -1 && display == 1);
        params.SetColorSet(arb, name, mp, active, data, timeSampling);
    }
}

#define CACHEWRITE_CHANNELS_FOR(SRC)                                                                         \
    template bool GatherChannel<SRC>(const SRC&, const LiveFaces&, int, ChannelData&, WriterLog&);          \
    template bool GatherUVs<SRC>(const SRC&, const LiveFaces&, ChannelData&, std::vector<Imath::V2f>&,     \
                                 WriterLog&);                                                               \
    template void WriteExtraChannels<SRC>(const SRC&, const LiveFaces&, INode*, int, MeshParams&,           \
                                          OCompoundProperty, uint32_t, WriterLog&);                         \
    template void WriteVertexColors<SRC>(const SRC&, const LiveFaces&, INode*, MeshParams&, OCompoundProperty, \
                                         uint32_t, WriterLog&);
CACHEWRITE_CHANNELS_FOR(PolySource)
CACHEWRITE_CHANNELS_FOR(TriSource)

} // namespace cachewrite
