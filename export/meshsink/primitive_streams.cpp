#include "export/meshsink/primitive_streams.h"

#include "platform/qvx/api/string_util.h"

namespace QVX {

namespace {

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;

class StreamWriter {
public:
    explicit StreamWriter(const MeshBuildData& data)
        : m_data(data), m_hasNormals(!data.normals.empty()), m_hasUv(data.HasUv()) {}

    void Reserve(PrimitiveStreams& s, std::size_t vertices, std::size_t indices) const {
        s.positions.reserve(vertices * 3);
        if (m_hasNormals)
            s.normals.reserve(vertices * 3);
        if (m_hasUv)
            s.texcoords.reserve(vertices * 2 * m_data.UvSetCount());
        s.indices.reserve(indices);
    }

    // Appends build-data vertex `d` and answers its stream index.
    uint32_t AppendVertex(PrimitiveStreams& s, uint32_t d) const {
        const uint32_t index = static_cast<uint32_t>(s.VertexCount());
        const PolygonVertex& p = m_data.positions[d];
        const double coordinates[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            const float stored = NumericConverter::DoubleToFloat(coordinates[axis]);
            s.positions.push_back(stored);
            // Bounds of what the file holds, so that they match the accessor's data exactly.
            if (stored < s.lowerBounds[axis])
                s.lowerBounds[axis] = stored;
            if (stored > s.upperBounds[axis])
                s.upperBounds[axis] = stored;
        }
        if (m_hasNormals) {
            const uint32_t ref = m_data.vertexNormalRef[d];
            const Normal n = ref < m_data.normals.size() ? m_data.normals[ref] : Normal(0, 0, 1);
            s.normals.push_back(NumericConverter::DoubleToFloat(n.x));
            s.normals.push_back(NumericConverter::DoubleToFloat(n.y));
            s.normals.push_back(NumericConverter::DoubleToFloat(n.z));
        }
        if (m_hasUv) {
            const uint32_t* refs = m_data.UvRefs(d);
            for (std::size_t set = 0; set < m_data.UvSetCount(); ++set) {
                const MeshTextureVertex2D uv = m_data.Uv(set, refs[set]);
                s.texcoords.push_back(NumericConverter::DoubleToFloat(uv.u));
                s.texcoords.push_back(NumericConverter::DoubleToFloat(uv.v));
            }
        }
        return index;
    }

    // Adds corner `k` to the streams, its vertex written on first use through `map`.
    void AppendCorner(PrimitiveStreams& s, std::size_t k, std::vector<uint32_t>& map) const {
        const uint32_t d = m_data.corners[k];
        if (map[d] == kUnmapped)
            map[d] = AppendVertex(s, d);
        s.indices.push_back(map[d]);
    }

private:
    const MeshBuildData& m_data;
    bool m_hasNormals, m_hasUv;
};

} // namespace

void SplitStreamsByStyle(const MeshBuildData& data, const std::vector<StyleGroupEnd>& ends,
                         std::vector<PrimitiveStreams>& groups, PrimitiveStreams& whole) {
    const StreamWriter writer(data);
    const std::size_t vertexCount = data.positions.size();
    writer.Reserve(whole, vertexCount, data.corners.size());
    std::vector<uint32_t> wholeMap(vertexCount, kUnmapped), groupMap(vertexCount, kUnmapped);
    std::size_t begin = 0;
    for (const auto& end : ends) {
        PrimitiveStreams streams;
        streams.styleId = end.styleId;
        writer.Reserve(streams, end.end - begin, end.end - begin);
        for (std::size_t k = begin; k < end.end; ++k) {
            writer.AppendCorner(streams, k, groupMap);
            writer.AppendCorner(whole, k, wholeMap);
        }
        // Forget this group's vertices for the next group.
        for (std::size_t k = begin; k < end.end; ++k)
            groupMap[data.corners[k]] = kUnmapped;
        begin = end.end;
        groups.push_back(std::move(streams));
    }
}

void ConvertWholeMesh(const MeshBuildData& data, PrimitiveStreams& whole) {
    const StreamWriter writer(data);
    writer.Reserve(whole, data.positions.size(), data.corners.size());
    for (uint32_t v = 0; v < data.positions.size(); ++v)
        writer.AppendVertex(whole, v);
    for (std::size_t k = 0; k + 2 < data.corners.size(); k += 3) {
        const uint32_t a = data.corners[k], b = data.corners[k + 1], c = data.corners[k + 2];
        if (a == b || b == c || a == c)
            continue;
        whole.indices.insert(whole.indices.end(), {a, b, c});
    }
}

} // namespace QVX
