#pragma once
// A mesh's per-corner data besides its normals: the uv of map channel 1, the extra map channels
// (2 and up) and the vertex-colour channels (0, -2, -1). Values are the channel's map vertices as
// stored; indices follow the written faces, corners from the last to the first.

#include "cachewrite/writers/mesh_source.h"
#include "cachewrite/writers/writer_support.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class INode;

namespace cachewrite {

// The values (two or three of each map vertex's components) and corner indices of one map channel.
template <class V>
struct ChannelData {
    std::vector<V> values;
    std::vector<uint32_t> indices;
};

// The channel's data for the written faces; false (with the reason logged) when the channel has no
// vertices or faces, or its faces disagree with the mesh's (count, corners, indices off its vertices).
template <class SRC, class V>
bool GatherChannel(const SRC& src, const LiveFaces& faces, int mp, ChannelData<V>& out, WriterLog& log);

// "Zarn_Map_Channel " or "Zarn_Vertex_Color_Map" and the node's name for the channel (its user
// property "MapChannel:<n>"), or the channel number; '/' becomes '_'.
std::string MapChannelName(const char* prefix, INode* node, int channel);

// The parameters a mesh writer made in the arbitrary-parameter container: each gets exactly one
// sample per mesh sample (an empty one when its channel is absent, the previous one on a repeated
// sample) and a parameter made late is padded with empty samples back to the mesh's first sample.
class MeshParams {
public:
    // A new mesh sample; `samplesBefore` is the number of samples the mesh holds already.
    void Begin(size_t samplesBefore);
    // Sets a channel's sample on its parameter, made on first use. A second channel of one name in one
    // sample is numbered (name_1, ...); a property of that name the writer did not make is left alone.
    void SetChannel(Alembic::Abc::OCompoundProperty arb, const std::string& name, int channel,
                    const ChannelData<Imath::V2f>& data, uint32_t timeSampling);
    void SetChannel(Alembic::Abc::OCompoundProperty arb, const std::string& name, int channel,
                    const ChannelData<Imath::V3f>& data, uint32_t timeSampling);
    void SetColorSet(Alembic::Abc::OCompoundProperty arb, const std::string& name, int channel, bool active,
                     const ChannelData<Imath::C3f>& data, uint32_t timeSampling);
    // Empty samples for the parameters no channel set in this sample.
    void End();
    // The previous sample of every parameter again.
    void Repeat();

private:
    template <class PARAM>
    void Set(std::map<std::string, PARAM>& table, Alembic::Abc::OCompoundProperty arb, const std::string& name,
             const Alembic::Abc::MetaData& md, const typename PARAM::Sample& sample, uint32_t timeSampling);

    std::map<std::string, Alembic::AbcGeom::OC3fGeomParam> colorSets_;
    std::map<std::string, Alembic::AbcGeom::OV3fGeomParam> channels3_;
    std::map<std::string, Alembic::AbcGeom::OV2fGeomParam> channels2_;
    std::set<std::string> setNow_;
    size_t before_ = 0;
};

// The channels' arrays, kept from one sample to the next.
struct ChannelWork {
    ChannelData<Imath::V2f> two;
    ChannelData<Imath::V3f> three;
    ChannelData<Imath::C3f> colours;
};

// Map channels 2 and up, with two (mode 1) or three (mode 2) components.
template <class SRC>
void WriteExtraChannels(const SRC& src, const LiveFaces& faces, INode* node, int mode, MeshParams& params,
                        Alembic::Abc::OCompoundProperty arb, uint32_t timeSampling, ChannelWork& work,
                        WriterLog& log);

// Channels 0, -2 and -1 as colour sets; the one the node displays is marked active.
template <class SRC>
void WriteVertexColors(const SRC& src, const LiveFaces& faces, INode* node, MeshParams& params,
                       Alembic::Abc::OCompoundProperty arb, uint32_t timeSampling, ChannelWork& work,
                       WriterLog& log);

} // namespace cachewrite
