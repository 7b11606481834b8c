#include "export/meshsink/primitive_streams.h"

#include "export/meshsink/large_buffers.h"

#include "platform/qvx/api/string_util.h"

#include <algorithm>
#include <cstring>

namespace QVX {

namespace {

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;

// Bounds of what the file holds, so that they match the accessor's data exactly.
void GrowBounds(PrimitiveStreams& s, const float* position) {
    for (int axis = 0; axis < 3; ++axis) {
        if (position[axis] < s.lowerBounds[axis])
            s.lowerBounds[axis] = position[axis];
        if (position[axis] > s.upperBounds[axis])
            s.upperBounds[axis] = position[axis];
    }
}

class StreamWriter {
public:
    explicit StreamWriter(const MeshBuildData& data)
        : m_data(data), m_hasNormals(data.HasNormals()), m_hasUv(data.HasUv()) {}

    void ReserveAttributes(PrimitiveStreams& s, std::size_t vertices) const {
        if (m_hasNormals)
            ReserveLarge(s.normals, vertices * 3);
        if (m_hasUv)
            ReserveLarge(s.texcoords, vertices * 2 * m_data.UvSetCount());
    }
    void Reserve(PrimitiveStreams& s, std::size_t vertices, std::size_t indices) const {
        if (m_data.arrayPositions) {
            // The values stay in the mesh's arrays; the streams keep only their order.
            auto source = std::make_shared<ArrayVertices>();
            source->owner = m_data.arraysOwner;
            source->positions = m_data.arrayPositions;
            source->normals = m_data.meshNormals;
            if (m_hasUv) {
                source->uvs = m_data.uvArrays;
                source->uvCounts = m_data.uvCounts;
            }
            ReserveLarge(source->order, vertices);
            s.arrayVertices = std::move(source);
        } else {
            ReserveLarge(s.positions, vertices * 3);
            ReserveAttributes(s, vertices);
        }
        ReserveLarge(s.indices, indices);
    }

    void AppendPosition(PrimitiveStreams& s, uint32_t d) const {
        const float* p = m_data.PositionOf(d);
        // One value at a time: the streams are reserved, and a range insert costs more per vertex.
        s.positions.push_back(p[0]);
        s.positions.push_back(p[1]);
        s.positions.push_back(p[2]);
        GrowBounds(s, p);
    }

    // The normal and texture coordinates of build-data vertex `d`.
    void AppendAttributes(PrimitiveStreams& s, uint32_t d) const {
        if (m_hasNormals) {
            const Normal n = m_data.NormalOf(m_data.vertexNormalRef[d]);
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
    }

    // The stream index of build-data vertex `d`, its data written on first use through `map`.
    uint32_t MapVertex(PrimitiveStreams& s, uint32_t d, std::vector<uint32_t>& map) const {
        if (map[d] == kUnmapped) {
            map[d] = static_cast<uint32_t>(s.VertexCount());
            if (s.arrayVertices) {
                s.arrayVertices->order.push_back(d);
                GrowBounds(s, m_data.PositionOf(d));
            } else {
                AppendPosition(s, d);
                AppendAttributes(s, d);
            }
        }
        return map[d];
    }

private:
    const MeshBuildData& m_data;
    bool m_hasNormals, m_hasUv;
};

// Whether the corners name every one of `vertices` vertices.
bool UsesEveryVertex(const uint32_t* corners, std::size_t count, std::size_t vertices) {
    std::vector<bool> used(vertices, false);
    std::size_t seen = 0;
    for (std::size_t k = 0; k < count; ++k)
        if (corners[k] < vertices && !used[corners[k]]) {
            used[corners[k]] = true;
            ++seen;
        }
    return seen == vertices;
}

} // namespace

void SplitStreamsByStyle(MeshBuildData&& data, const std::vector<StyleGroupEnd>& ends,
                         std::vector<PrimitiveStreams>& groups, PrimitiveStreams& whole) {
    const StreamWriter writer(data);
    const std::size_t vertexCount = data.VertexCount();
    std::vector<uint32_t>& corners = data.corners;
    if (ends.size() == 1) {
        // The group is the whole mesh: its indices take the corners' place.
        PrimitiveStreams& group = groups.emplace_back();
        group.styleId = ends.front().styleId;
        if (data.arrayCorners && UsesEveryVertex(data.arrayCorners, data.arrayCornerCount, vertexCount)) {
            // The streams' vertices are the arrays' in their own order, and the indices the corners: the
            // file is written from the arrays as they stand, with no order or map to hold.
            writer.Reserve(group, 0, 0);
            group.arrayVertices->arrayCount = vertexCount;
            for (std::size_t v = 0; v < vertexCount; ++v)
                GrowBounds(group, data.PositionOf(static_cast<uint32_t>(v)));
            auto indices = std::make_shared<ArrayIndices>();
            indices->owner = data.arraysOwner;
            indices->corners = data.arrayCorners;
            indices->count = data.arrayCornerCount;
            group.arrayIndices = std::move(indices);
            return;
        }
        writer.Reserve(group, vertexCount, 0);
        std::vector<uint32_t> map;
        AssignLarge(map, vertexCount, kUnmapped);
        if (data.arrayCorners) {
            // The corners stay in the mesh's arrays too; the indices are mapped as they are written.
            for (std::size_t k = 0; k < data.arrayCornerCount; ++k)
                writer.MapVertex(group, data.arrayCorners[k], map);
            auto indices = std::make_shared<ArrayIndices>();
            indices->owner = data.arraysOwner;
            indices->corners = data.arrayCorners;
            indices->count = data.arrayCornerCount;
            indices->map = std::move(map);
            group.arrayIndices = std::move(indices);
            return;
        }
        // Every vertex used: the vertices keep their order, as in the arrays' case above.
        if (UsesEveryVertex(corners.data(), corners.size(), vertexCount))
            for (std::size_t v = 0; v < vertexCount; ++v)
                writer.MapVertex(group, static_cast<uint32_t>(v), map);
        for (uint32_t& corner : corners)
            corner = writer.MapVertex(group, corner, map);
        group.indices = std::move(corners);
        return;
    }
    writer.Reserve(whole, vertexCount, corners.size());
    std::vector<uint32_t> wholeMap(vertexCount, kUnmapped), groupMap(vertexCount, kUnmapped);
    std::size_t begin = 0;
    for (const auto& end : ends) {
        PrimitiveStreams streams;
        streams.styleId = end.styleId;
        writer.Reserve(streams, std::min<std::size_t>(end.end - begin, vertexCount), end.end - begin);
        for (std::size_t k = begin; k < end.end; ++k) {
            streams.indices.push_back(writer.MapVertex(streams, corners[k], groupMap));
            whole.indices.push_back(writer.MapVertex(whole, corners[k], wholeMap));
        }
        // Forget this group's vertices for the next group.
        for (std::size_t k = begin; k < end.end; ++k)
            groupMap[corners[k]] = kUnmapped;
        begin = end.end;
        groups.push_back(std::move(streams));
    }
}

namespace {

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameData(const PrimitiveStreams& a, const PrimitiveStreams& b);

// Streams that read a mesh's arrays are compared by the values they give.
PrimitiveStreams Materialized(const PrimitiveStreams& s) {
    PrimitiveStreams copy = s;
    copy.Materialize();
    return copy;
}

bool SameData(const PrimitiveStreams& a, const PrimitiveStreams& b) {
    const auto inArrays = [](const PrimitiveStreams& s) { return s.arrayVertices || s.arrayIndices; };
    if (inArrays(a) || inArrays(b))
        return SameData(inArrays(a) ? Materialized(a) : a, inArrays(b) ? Materialized(b) : b);
    return SameBytes(a.positions, b.positions) && SameBytes(a.normals, b.normals) &&
           SameBytes(a.texcoords, b.texcoords) && SameBytes(a.indices, b.indices) &&
           std::memcmp(a.lowerBounds.data(), b.lowerBounds.data(), sizeof(a.lowerBounds)) == 0 &&
           std::memcmp(a.upperBounds.data(), b.upperBounds.data(), sizeof(a.upperBounds)) == 0;
}

// Only the style id stays.
void ClearData(PrimitiveStreams& s) {
    PrimitiveStreams empty;
    empty.styleId = std::move(s.styleId);
    s = std::move(empty);
}

} // namespace

namespace {

template <typename T>
void AppendRaw(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The size and up to 16 values spread over a list of `size` values.
template <typename ValueAt>
void AppendSample(std::string& out, std::size_t size, ValueAt valueAt) {
    AppendRaw(out, size);
    constexpr std::size_t kSamples = 16;
    for (std::size_t k = 0; k < kSamples && k < size; ++k)
        AppendRaw(out, valueAt(k * (size - 1) / std::max<std::size_t>(1, kSamples - 1)));
}

template <typename T>
void AppendSample(std::string& out, const std::vector<T>& values) {
    AppendSample(out, values.size(), [&](std::size_t i) { return values[i]; });
}

// A value of one of the arrays that `get` fills `perVertex` floats of per vertex.
template <typename Get>
void AppendArraySample(std::string& out, const ArrayVertices& a, std::size_t perVertex, Get get) {
    std::vector<float> vertex(perVertex);
    AppendSample(out, perVertex * a.VertexCount(), [&](std::size_t i) {
        get(i / perVertex, vertex.data());
        return vertex[i % perVertex];
    });
}

void AppendDigest(std::string& out, const PrimitiveStreams& s) {
    if (const ArrayVertices* a = s.arrayVertices.get()) {
        AppendArraySample(out, *a, 3, [&](std::size_t v, float* xyz) { a->Position(v, xyz); });
        AppendArraySample(out, *a, 3, [&](std::size_t v, float* xyz) { a->Normal(v, xyz); });
        AppendArraySample(out, *a, a->TexcoordsPerVertex(),
                          [&](std::size_t v, float* uvs) { a->Texcoords(v, uvs); });
    } else {
        AppendSample(out, s.positions);
        AppendSample(out, s.normals);
        AppendSample(out, s.texcoords);
    }
    if (const ArrayIndices* a = s.arrayIndices.get())
        AppendSample(out, a->count, [&](std::size_t k) { return a->At(k); });
    else
        AppendSample(out, s.indices);
    out.append(reinterpret_cast<const char*>(s.lowerBounds.data()), sizeof(s.lowerBounds));
    out.append(reinterpret_cast<const char*>(s.upperBounds.data()), sizeof(s.upperBounds));
}

} // namespace

std::string GeometryDigest(const MeshRecord& record) {
    std::string digest;
    AppendRaw(digest, record.groupStreams.size());
    for (const PrimitiveStreams& group : record.groupStreams)
        AppendDigest(digest, group);
    AppendDigest(digest, record.wholeStreams);
    return digest;
}

bool SameGeometry(const MeshRecord& a, const MeshRecord& b) {
    if (a.groupStreams.size() != b.groupStreams.size() || !SameData(a.wholeStreams, b.wholeStreams))
        return false;
    for (std::size_t i = 0; i < a.groupStreams.size(); ++i)
        if (!SameData(a.groupStreams[i], b.groupStreams[i]))
            return false;
    return true;
}

void ShareGeometry(MeshRecord& record, const std::shared_ptr<MeshRecord>& owner) {
    record.sameGeometry = owner;
    for (PrimitiveStreams& group : record.groupStreams)
        ClearData(group);
    ClearData(record.wholeStreams);
}

void ConvertWholeMesh(MeshBuildData&& data, PrimitiveStreams& whole) {
    if (data.arrayPositions) {
        // Every vertex is written, each in its place: the streams hold their own copy, and a
        // vertex no corner uses has the first normal and texture coordinates.
        const std::size_t vertexCount = data.VertexCount();
        ReserveLarge(data.positions, 3 * vertexCount);
        data.positions.assign(data.arrayPositions, data.arrayPositions + 3 * vertexCount);
        data.arrayPositions = nullptr;
        AssignLarge(data.vertexNormalRef, vertexCount, 0u);
        AssignLarge(data.vertexUvRefs, vertexCount * data.UvSetCount(), 0u);
        for (const uint32_t v : data.corners)
            OwnReferences(data, v);
    }
    const StreamWriter writer(data);
    const std::size_t vertexCount = data.VertexCount();
    writer.ReserveAttributes(whole, vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        GrowBounds(whole, &data.positions[std::size_t(v) * 3]);
        writer.AppendAttributes(whole, v);
    }
    whole.positions = std::move(data.positions);
    // The triangles with three distinct corners, kept in place.
    std::vector<uint32_t>& indices = data.corners;
    std::size_t kept = 0;
    for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
        const uint32_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
        if (a == b || b == c || a == c)
            continue;
        indices[kept++] = a;
        indices[kept++] = b;
        indices[kept++] = c;
    }
    indices.resize(kept);
    whole.indices = std::move(indices);
}

} // namespace QVX
