/*
 * Copies a mesh's map channels into indexed face-varying Alembic parameters. WriteExtraChannels
 * and WriteVertexColors walk the channels, let GatherChannel read each one into a reused buffer,
 * and hand those that pass the checks to MeshParams. MeshParams keeps its parameters by name
 * across samples and notes in setNow_ which were set in the current one. A new sample needs Begin,
 * then the setters, then End; a repeated sample needs Repeat alone.
 */
#include "cachewrite/writers/mesh_channels.h"

#include "platform/zkernel/inode.h"

#include <atomic>

namespace cachewrite {

using namespace Alembic::AbcGeom;

namespace {

// The vector type picks the components: V2f drops the third one, the other types take all three.
template <class V>
V FromMap(const UVVert& p) {
    if constexpr (std::is_same_v<V, Imath::V2f>)
        return V(p.x, p.y);
    else
        return V(p.x, p.y, p.z);
}

} // namespace

// Checks a channel against the mesh while copying it. The buffers are cleared first because
// callers reuse them from channel to channel, and a channel refused on the way leaves both of them
// empty.
template <class SRC, class V>
bool GatherChannel(const SRC& src, const LiveFaces& faces, int mp, ChannelData<V>& out, WriterLog& log) {
    out.values.clear();
    out.indices.clear();
    if (!src.HasChannel(mp))
        return false;
    const typename SRC::Channel map = src.GetChannel(mp);
    const int verts = map.Verts();
    if (verts <= 0 || map.Faces() <= 0)
        return false;
    const std::string channel = "map channel " + std::to_string(mp);
    // Only a shortage is refused. Faces beyond the mesh's count are accepted and not read, since
    // the loop below stops at src.NumFaces().
    if (map.Faces() < src.NumFaces()) {
        log.Warn(channel + " has fewer faces than the mesh; it is left out");
        return false;
    }
    // Sized before the loop so that each face can write straight to its own slots, which start at
    // faces.first[f]; ranges of faces then need no lock and no order between them.
    out.indices.resize(faces.corners);
    // 1: a face of another corner count, 2: an index off the channel's vertices.
    std::atomic<int> problem{0};
    ForRange(src.NumFaces(), [&](int begin, int end) {
        // The flag only ends the other ranges early, so a relaxed read is enough. If two ranges
        // find different problems, the last store decides which one is logged.
        for (int f = begin; f < end && problem.load(std::memory_order_relaxed) == 0; ++f) {
            if (!faces.Live(f))
                continue;
            // A live face's written corners are its degree, without going back to the mesh.
            const int deg = int(faces.first[size_t(f) + 1] - faces.first[size_t(f)]);
            if (map.Degree(f) != deg) {
                problem = 1;
                return;
            }
            uint32_t* at = out.indices.data() + faces.first[size_t(f)];
            // Corners go out from last to first, matching the written faces: a face with indices
            // 5, 6, 7, 8 is stored as 8, 7, 6, 5.
            for (int c = deg - 1; c >= 0; --c) {
                const int i = map.Corner(f, c);
                if (i < 0 || i >= verts) {
                    problem = 2;
                    return;
                }
                *at++ = uint32_t(i);
            }
        }
    });
    if (problem != 0) {
        log.Warn(channel + (problem == 1 ? " has a face of another corner count than the mesh's; it is left out"
                                         : " has an index off its vertices; it is left out"));
        out.indices.clear();
        return false;
    }
    // All the channel's vertices are copied, including those no live face uses, so the indices
    // gathered above hold without renumbering.
    out.values.resize(size_t(verts));
    ForRange(verts, [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            out.values[size_t(i)] = FromMap<V>(map.Vert(i));
    });
    return true;
}

std::string MapChannelName(const char* prefix, INode* node, int channel) {
    WStr text;
    // For channel 3 the property looked up is "MapChannel:3". Without a node or that property the
    // number itself ends the name, as in "Zarn_Vertex_Color_Map3".
    if (node && node->GetUserPropString(WStr::Format(u"MapChannel:%i", channel), text))
        return PropertySafeName(prefix + text.ToUTF8());
    return PropertySafeName(prefix + std::to_string(channel));
}

// Must come before the setters of a sample: the count decides how far a new parameter is padded,
// and clearing the names makes them free again.
void MeshParams::Begin(size_t samplesBefore) {
    before_ = samplesBefore;
    setNow_.clear();
}

template <class PARAM>
void MeshParams::Set(std::map<std::string, PARAM>& table, OCompoundProperty arb, const std::string& name,
                     const MetaData& md, const typename PARAM::Sample& sample, uint32_t timeSampling) {
    auto found = table.find(name);
    if (found == table.end()) {
        // The name is taken in the container but not in this table. Making a second property of
        // that name is not possible, so the channel is skipped and does not count as set.
        if (arb.getPropertyHeader(name))
            return; // not ours
        PARAM param(arb, name, true, kFacevaryingScope, 1, md);
        param.setTimeSampling(timeSampling);
        // Padding precedes the first real sample so that the indices line up: with 5 mesh samples
        // already written, the new data lands at index 5.
        PadParam(param, before_);
        found = table.emplace(name, param).first;
    }
    found->second.set(sample);
    // Recorded after the write: End passes over this name, and FreeName numbers the next channel
    // that asks for it.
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
    // A copy is handed over, so setNow_ itself changes only once Set has written the sample.
    std::set<std::string> used(setNow);
    return NumberedName(name, used);
}

} // namespace

void MeshParams::SetChannel(OCompoundProperty arb, const std::string& name, int channel,
                            const ChannelData<Imath::V2f>& data, uint32_t timeSampling) {
    Set(channels2_, arb, FreeName(name, setNow_), ChannelMetaData(channel),
        OV2fGeomParam::Sample(Given<V2fArraySample>(data.values), Given<UInt32ArraySample>(data.indices),
                              kFacevaryingScope),
        timeSampling);
}

void MeshParams::SetChannel(OCompoundProperty arb, const std::string& name, int channel,
                            const ChannelData<Imath::V3f>& data, uint32_t timeSampling) {
    Set(channels3_, arb, FreeName(name, setNow_), ChannelMetaData(channel),
        OV3fGeomParam::Sample(Given<V3fArraySample>(data.values), Given<UInt32ArraySample>(data.indices),
                              kFacevaryingScope),
        timeSampling);
}

void MeshParams::SetColorSet(OCompoundProperty arb, const std::string& name, int channel, bool active,
                             const ChannelData<Imath::C3f>& data, uint32_t timeSampling) {
    // The metadata reaches the parameter only when Set creates it; later samples add data alone.
    MetaData md = ChannelMetaData(channel);
    md.set("quendraColorSet", active ? "1" : "0");
    Set(colorSets_, arb, FreeName(name, setNow_), md,
        OC3fGeomParam::Sample(Given<C3fArraySample>(data.values), Given<UInt32ArraySample>(data.indices),
                              kFacevaryingScope),
        timeSampling);
}

void MeshParams::End() {
    const auto empty = [&](auto& table) {
        for (auto& [name, param] : table) {
            // Parameters left unset still get a sample, an empty one, because their sample counts
            // must keep step with the mesh's.
            if (!setNow_.count(name))
                param.set(typename std::decay_t<decltype(param)>::Sample());
        }
    };
    empty(colorSets_);
    empty(channels3_);
    empty(channels2_);
}

// Every parameter in the tables has a sample to repeat, since Set writes one right after creating
// it.
void MeshParams::Repeat() {
    const auto repeat = [](auto& table) {
        for (auto& entry : table)
            entry.second.setFromPrevious();
    };
    repeat(colorSets_);
    repeat(channels3_);
    repeat(channels2_);
}

namespace {

// A channel with a value that is no finite number is left out of the sample.
template <class V>
bool FiniteChannel(const ChannelData<V>& data, const std::string& name, WriterLog& log) {
    // One bad value drops the whole channel, as removing single values would shift the indices.
    if (AllFinite(data.values))
        return true;
    log.Warn(name + " holds a value that is not a finite number; it is left out");
    return false;
}

} // namespace

template <class SRC>
void WriteExtraChannels(const SRC& src, const LiveFaces& faces, INode* node, int mode, MeshParams& params,
                        OCompoundProperty arb, uint32_t timeSampling, ChannelWork& work, WriterLog& log) {
    // The buffer passed in fixes the value type, and with it the SetChannel overload and the table
    // used. A mode other than 1 or 2 writes nothing.
    const auto write = [&](auto& data) {
        for (int mp = 2; mp < src.NumChannels(); ++mp) {
            if (!src.HasChannel(mp))
                continue;
            const std::string name = MapChannelName("Zarn_Map_Channel ", node, mp);
            if (GatherChannel(src, faces, mp, data, log) && FiniteChannel(data, name, log))
                params.SetChannel(arb, name, mp, data, timeSampling);
        }
    };
    if (mode == 1)
        write(work.two);
    else if (mode == 2)
        write(work.three);
}

template <class SRC>
void WriteVertexColors(const SRC& src, const LiveFaces& faces, INode* node, MeshParams& params,
                       OCompoundProperty arb, uint32_t timeSampling, ChannelWork& work, WriterLog& log) {
    const int display = node ? node->GetVertexColorType() : 0;
    ChannelData<Imath::C3f>& data = work.colours;
    for (const int mp : {0, -2, -1}) {
        if (!src.HasChannel(mp))
            continue;
        const std::string name = MapChannelName("Zarn_Vertex_Color_Map", node, mp);
        if (!GatherChannel(src, faces, mp, data, log) || !FiniteChannel(data, name, log))
            continue;
        // Display type 0 goes with channel 0, 1 with channel -1 and 2 with channel -2. With type
        // 2, for example, only the set of channel -2 is active; without a node, type 0 applies.
        const bool active = (mp == 0 && display == 0) || (mp == -2 && display == 2) || (mp == -1 && display == 1);
        params.SetColorSet(arb, name, mp, active, data, timeSampling);
    }
}

// The templates are defined in this source file, so other files can link only against the
// instantiations made here. A new mesh source type needs its own line below.
#define CACHEWRITE_CHANNELS_FOR(SRC)                                                                         \
    template bool GatherChannel<SRC, Imath::V2f>(const SRC&, const LiveFaces&, int, ChannelData<Imath::V2f>&, \
                                                 WriterLog&);                                               \
    template void WriteExtraChannels<SRC>(const SRC&, const LiveFaces&, INode*, int, MeshParams&,           \
                                          OCompoundProperty, uint32_t, ChannelWork&, WriterLog&);           \
    template void WriteVertexColors<SRC>(const SRC&, const LiveFaces&, INode*, MeshParams&, OCompoundProperty, \
                                         uint32_t, ChannelWork&, WriterLog&);
CACHEWRITE_CHANNELS_FOR(PolySource)
CACHEWRITE_CHANNELS_FOR(TriSource)

} // namespace cachewrite
