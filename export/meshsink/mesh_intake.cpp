#include "export/meshsink/mesh_intake.h"

#include "export/meshsink/consumer_events.h"
#include "export/meshsink/face_normals.h"
#include "export/meshsink/large_buffers.h"
#include "export/meshsink/mesh_build_data.h"
#include "export/meshsink/primitive_streams.h"
#include "export/meshsink/transform_values.h"
#include "platform/qvx/api/string_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <span>

namespace QVX {

namespace {

constexpr uint32_t kChainEnd = 0xFFFFFFFFu;

// The polygons of one style set, in increasing index: every polygon of the mesh, or those listed.
struct StyleGroup {
    bool everyPolygon = false;
    std::vector<uint32_t> polygons;
};
using StyleGroupMap = std::map<IdSet, StyleGroup>;

// The polygons by style set, in increasing polygon index; empty for a mesh without per-polygon
// styles. A polygon without a style of its own takes the mesh's styles; one that the mesh does not
// hand out is left out.
StyleGroupMap GroupPolygonsByStyle(const IPolygonMesh& mesh) {
    StyleGroupMap groups;
    IdSetSet sets;
    if (mesh.PolygonStyleSets(sets) == kValueNotSpecified || sets.IsEmpty())
        return groups;
    // Slot k is style set k, the last slot the polygons without a style of their own.
    const std::size_t unstyled = sets.Size();
    auto slotOf = [&](uint32_t polygon) {
        uint32_t k = 0;
        const bool styled =
            mesh.PolygonStyleIndex(polygon, k) == kValueSpecified && k < sets.Size() && !sets[k].IsEmpty();
        return styled ? std::size_t(k) : unstyled;
    };
    // Counted first, so that each group is allocated once.
    const uint32_t count = mesh.PolygonCount();
    std::vector<std::size_t> counts(unstyled + 1, 0);
    TriangleArrays arrays;
    if (mesh.Arrays(arrays) == kValueSpecified && arrays.styleSetOfEveryTriangle &&
        arrays.triangleCount == count) {
        const uint32_t k = *arrays.styleSetOfEveryTriangle;
        counts[k < sets.Size() && !sets[k].IsEmpty() ? k : unstyled] = count;
    } else {
        for (uint32_t i = 0; i < count; ++i)
            ++counts[slotOf(i)];
    }
    const IdSet fallback = mesh.Styles();
    // One style for every polygon, as a mesh with one material has: no list to make.
    if (const auto only = std::find(counts.begin(), counts.end(), std::size_t(count));
        count > 0 && only != counts.end()) {
        const std::size_t slot = std::size_t(only - counts.begin());
        groups[slot < unstyled ? sets[slot] : fallback].everyPolygon = true;
        return groups;
    }
    std::vector<StyleGroup*> groupOfSlot(unstyled + 1, nullptr);
    for (std::size_t slot = 0; slot <= unstyled; ++slot) {
        if (counts[slot] == 0)
            continue;
        groupOfSlot[slot] = &groups[slot < unstyled ? sets[slot] : fallback];
        groupOfSlot[slot]->polygons.reserve(groupOfSlot[slot]->polygons.capacity() + counts[slot]);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const IPolygon* polygon = nullptr;
        if (mesh.PolygonAt(i, polygon) == kValueSpecified && polygon)
            groupOfSlot[slotOf(i)]->polygons.push_back(i);
    }
    return groups;
}

class MeshBuilder {
public:
    MeshBuilder(const IPolygonMesh& mesh, MeshBuildData& data)
        : m_mesh(mesh), m_data(data), m_computed(data.computedNormals) {}

    // False when a coordinate is not a finite number.
    bool ReadMeshArrays() {
        m_data.mesh = &m_mesh;
        const uint32_t vertexCount = m_vertexCount = m_mesh.VertexCount();
        m_data.meshNormalCount = m_mesh.NormalCount();
        const uint32_t setCount = m_mesh.TextureVertexSetCount();
        m_bulk = m_mesh.Arrays(m_arrays) == kValueSpecified && UsableArrays(vertexCount, setCount);
        // Floats as they stand, copied below unless they are read in place: DoubleToFloat gives
        // each finite one back unchanged.
        const bool floatPositions = m_bulk && m_arrays.positionScale == 1.0;
        if (floatPositions) {
            for (std::size_t k = 0; k < std::size_t(vertexCount) * 3; ++k)
                if (!std::isfinite(m_arrays.positions[k]))
                    return false;
        } else {
            ReserveLarge(m_data.positions, std::size_t(vertexCount) * 3);
            m_data.positions.resize(std::size_t(vertexCount) * 3);
            for (uint32_t i = 0; i < vertexCount; ++i) {
                const PolygonVertex p = Vertex(i);
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    return false;
                m_data.positions[i * 3] = NumericConverter::DoubleToFloat(p.x);
                m_data.positions[i * 3 + 1] = NumericConverter::DoubleToFloat(p.y);
                m_data.positions[i * 3 + 2] = NumericConverter::DoubleToFloat(p.z);
            }
        }
        m_data.usableNormal.resize(m_data.meshNormalCount);
        if (m_bulk)
            m_data.meshNormals = m_arrays.normals;
        for (uint32_t i = 0; i < m_data.meshNormalCount; ++i)
            m_data.usableNormal[i] = IsUsableNormal(MeshNormal(i));
        m_data.uvSets.assign(setCount, nullptr);
        m_data.uvCounts.assign(setCount, 0);
        if (m_bulk)
            m_data.uvArrays = m_arrays.uvs;
        for (uint32_t s = 0; s < setCount; ++s) {
            const ITextureVertexSet* set = m_mesh.TextureVertexSetAt(s);
            if (!set || set->VertexDimension() != 2)
                continue;
            m_data.uvSets[s] = set;
            m_data.uvCounts[s] = set->VertexCount();
            for (uint32_t j = 0; j < m_data.uvCounts[s]; ++j) {
                const MeshTextureVertex2D uv = m_data.Uv(s, j);
                if (!std::isfinite(uv.u) || !std::isfinite(uv.v))
                    return false;
            }
        }
        m_cornerUvs.resize(setCount);
        m_ownData = CornersNameTheirVertexData();
        if (!m_ownData) {
            AssignLarge(m_chainNext, vertexCount, kChainEnd);
            AssignLarge(m_seen, vertexCount, uint8_t(0));
        }
        if (floatPositions && m_ownData && m_arrays.owner) {
            m_data.arrayPositions = m_arrays.positions;
            m_data.arrayVertexCount = vertexCount;
            m_data.arraysOwner = m_arrays.owner;
            return true;
        }
        AssignLarge(m_data.vertexNormalRef, vertexCount, 0u);
        AssignLarge(m_data.vertexUvRefs, std::size_t(vertexCount) * setCount, 0u);
        if (floatPositions) {
            ReserveLarge(m_data.positions, std::size_t(vertexCount) * 3);
            m_data.positions.resize(std::size_t(vertexCount) * 3);
            if (vertexCount > 0)
                std::memcpy(m_data.positions.data(), m_arrays.positions, std::size_t(vertexCount) * 12);
        }
        return true;
    }

    // Polygon `index` of the mesh, read from its arrays when it gives them.
    void AddPolygonAt(uint32_t index) {
        if (!m_bulk) {
            const IPolygon* polygon = nullptr;
            if (m_mesh.PolygonAt(index, polygon) == kValueSpecified && polygon)
                AddPolygon(*polygon);
            return;
        }
        const std::size_t first = 3 * std::size_t(index);
        const uint32_t* vertices = m_arrays.vertexIndices + first;
        if (m_ownData) {
            // Nothing to weld: every corner keeps its vertex, with the references it had.
            m_data.corners.insert(m_data.corners.end(), vertices, vertices + 3);
            if (!m_data.arrayPositions)
                for (uint32_t c = 0; c < 3; ++c)
                    OwnReferences(m_data, vertices[c]);
            return;
        }
        for (uint32_t c = 0; c < 3; ++c) {
            if (vertices[c] >= m_vertexCount) {
                m_badPolygons = true;
                return;
            }
        }
        Corners corners{{vertices, 3},
                        m_arrays.normalIndices ? std::span<const uint32_t>(m_arrays.normalIndices + first, 3)
                                               : std::span<const uint32_t>(),
                        {},
                        static_cast<uint32_t>(m_arrays.uvIndices.size())};
        corners.uvsPerSet = m_arrays.uvIndices.data();
        corners.first = first;
        AddTriangle(corners, {0, 1, 2});
    }

    void AddPolygon(const IPolygon& polygon) {
        const uint32_t cornerCount = polygon.VertexCount();
        const auto vertices = polygon.VertexIndices();
        if (cornerCount < 3 || vertices.size() < cornerCount)
            return;
        for (uint32_t c = 0; c < cornerCount; ++c) {
            if (vertices[c] >= m_vertexCount) {
                m_badPolygons = true;
                return;
            }
        }
        const auto normals = polygon.NormalIndices();
        uint32_t uvSetCount = 0;
        std::span<const int32_t> channels;
        std::span<const uint32_t> uvIndices;
        polygon.TextureVertexIndices(uvSetCount, channels, uvIndices);
        if (uvIndices.size() < std::size_t(cornerCount) * uvSetCount)
            uvSetCount = 0;
        const Corners corners{vertices, normals.size() >= cornerCount ? normals : std::span<const uint32_t>(),
                              uvIndices, uvSetCount};
        for (uint32_t i = 1; i + 1 < cornerCount; ++i)
            AddTriangle(corners, {0, i, i + 1});
    }

    bool BadPolygons() const { return m_badPolygons; }

    // Room for the corners of every polygon as a triangle.
    void ReserveCorners() { ReserveLarge(m_data.corners, std::size_t(m_mesh.PolygonCount()) * 3); }

    // For a mesh that is one group of every triangle in order: when its data is read in place, its
    // corners can be too, and the build data then takes them from the arrays rather than a copy.
    bool LeaveCornersInPlace() {
        if (!m_data.arrayPositions)
            return false;
        m_data.arrayCorners = m_arrays.vertexIndices;
        m_data.arrayCornerCount = 3 * std::size_t(m_arrays.triangleCount);
        return true;
    }

private:
    // A polygon's index lists. Texture indices are corner by corner in `uvs`, or, read from the
    // mesh's arrays, one list per set from corner `first` on.
    struct Corners {
        std::span<const uint32_t> vertices, normals, uvs;
        uint32_t uvSetCount;
        const uint32_t* const* uvsPerSet = nullptr;
        std::size_t first = 0;
        uint32_t Uv(uint32_t corner, std::size_t set) const {
            return uvsPerSet ? uvsPerSet[set][first + corner] : uvs[corner * uvSetCount + set];
        }
    };

    // Whether the arrays the mesh gives are there for every count it answers.
    bool UsableArrays(uint32_t vertexCount, uint32_t setCount) const {
        const TriangleArrays& a = m_arrays;
        if (a.triangleCount != m_mesh.PolygonCount() || a.uvs.size() != setCount ||
            a.uvIndices.size() != setCount)
            return false;
        if ((vertexCount > 0 && !a.positions) || (m_data.meshNormalCount > 0 && !a.normals) ||
            (a.triangleCount > 0 && !a.vertexIndices))
            return false;
        for (uint32_t s = 0; s < setCount; ++s)
            if (!a.uvs[s] || !a.uvIndices[s])
                return false;
        return true;
    }

    // Whether every corner of the mesh's arrays names a vertex of the mesh, and the normal and the
    // texture coordinates of that vertex's own index, all normals usable: the welding then finds
    // each vertex's first corner again at every corner of it, and splits none.
    bool CornersNameTheirVertexData() const {
        if (!m_bulk || !m_arrays.normalIndices || m_data.meshNormalCount < m_vertexCount)
            return false;
        const std::size_t corners = 3 * std::size_t(m_arrays.triangleCount);
        const uint32_t* vertices = m_arrays.vertexIndices;
        const auto same = [&](const uint32_t* indices) {
            return corners == 0 || indices == vertices ||
                   std::memcmp(indices, vertices, corners * sizeof(uint32_t)) == 0;
        };
        if (!same(m_arrays.normalIndices))
            return false;
        for (const uint32_t* uvs : m_arrays.uvIndices)
            if (!same(uvs))
                return false;
        if (std::find(m_data.usableNormal.begin(), m_data.usableNormal.begin() + m_vertexCount, 0) !=
            m_data.usableNormal.begin() + m_vertexCount)
            return false;
        return std::all_of(vertices, vertices + corners, [&](uint32_t v) { return v < m_vertexCount; });
    }

    PolygonVertex Vertex(uint32_t index) const {
        if (!m_bulk)
            return m_mesh.VertexAt(index);
        const float* p = m_arrays.positions + 3 * std::size_t(index);
        const double scale = m_arrays.positionScale;
        return {p[0] * scale, p[1] * scale, p[2] * scale};
    }
    Normal MeshNormal(uint32_t index) const {
        if (!m_bulk)
            return m_mesh.NormalAt(index);
        const float* n = m_arrays.normals + 3 * std::size_t(index);
        return {n[0], n[1], n[2]};
    }

    void AddTriangle(const Corners& polygon, const std::array<uint32_t, 3>& corners) {
        const uint32_t normalCount = m_data.meshNormalCount;
        bool ownNormals = !polygon.normals.empty();
        for (uint32_t c : corners)
            ownNormals =
                ownNormals && polygon.normals[c] < normalCount && m_data.usableNormal[polygon.normals[c]];
        uint32_t faceNormalRef = 0;
        if (!ownNormals) {
            const Normal n =
                FaceNormal(Vertex(polygon.vertices[corners[0]]), Vertex(polygon.vertices[corners[1]]),
                           Vertex(polygon.vertices[corners[2]]), m_mesh.MeshOrientation());
            faceNormalRef = normalCount + m_computed.Intern(n);
        }
        const std::size_t setCount = m_data.UvSetCount();
        for (uint32_t c : corners) {
            const uint32_t v = polygon.vertices[c];
            const uint32_t normalRef = ownNormals ? polygon.normals[c] : faceNormalRef;
            for (std::size_t s = 0; s < setCount; ++s)
                m_cornerUvs[s] = s < polygon.uvSetCount ? polygon.Uv(c, s) : 0;
            const uint32_t w = Weld(v, normalRef);
            m_data.corners.push_back(w);
            m_data.vertexNormalRef[w] = normalRef;
            if (polygon.uvSetCount > 0)
                std::copy(m_cornerUvs.begin(), m_cornerUvs.end(), m_data.vertexUvRefs.begin() + w * setCount);
        }
    }

    bool SameVertexData(uint32_t u, uint32_t normalRef) const {
        const uint32_t* refs = m_data.UvRefs(u);
        const bool sameRefs = m_cornerUvs.size() == 1
                                  ? m_cornerUvs[0] == refs[0]
                                  : std::equal(m_cornerUvs.begin(), m_cornerUvs.end(), refs);
        if (m_data.vertexNormalRef[u] == normalRef && sameRefs)
            return true;
        if (!(m_data.NormalOf(m_data.vertexNormalRef[u]) == m_data.NormalOf(normalRef)))
            return false;
        if (!m_data.HasUv())
            return true;
        for (std::size_t s = 0; s < m_data.UvSetCount(); ++s)
            if (!(m_data.Uv(s, refs[s]) == m_data.Uv(s, m_cornerUvs[s])))
                return false;
        return true;
    }

    // The output vertex for source vertex v with this normal and the corner's texture
    // coordinates: v itself on first use, else the first vertex made from v with equal data, else
    // a new copy of v.
    uint32_t Weld(uint32_t v, uint32_t normalRef) {
        if (!m_seen[v]) {
            m_seen[v] = 1;
            return v;
        }
        uint32_t last = v;
        for (uint32_t u = v; u != kChainEnd; u = m_chainNext[u]) {
            if (SameVertexData(u, normalRef))
                return u;
            last = u;
        }
        const uint32_t w = static_cast<uint32_t>(m_data.VertexCount());
        m_data.positions.insert(m_data.positions.end(), {m_data.positions[v * 3], m_data.positions[v * 3 + 1],
                                                         m_data.positions[v * 3 + 2]});
        m_data.vertexNormalRef.push_back(0);
        m_data.vertexUvRefs.resize(m_data.vertexUvRefs.size() + m_data.UvSetCount(), 0);
        m_chainNext.push_back(kChainEnd);
        m_chainNext[last] = w;
        return w;
    }

    const IPolygonMesh& m_mesh;
    TriangleArrays m_arrays;
    bool m_bulk = false; // the mesh's arrays are read rather than its answers
    MeshBuildData& m_data;
    uint32_t m_vertexCount = 0; // of the mesh, before any split
    ComputedNormalTable m_computed;
    // Output vertices made from one source vertex, linked in creation order from the source.
    std::vector<uint32_t> m_chainNext;
    std::vector<uint8_t> m_seen;
    std::vector<uint32_t> m_cornerUvs; // the current corner's index into each texture vertex set
    bool m_badPolygons = false;
    bool m_ownData = false; // see CornersNameTheirVertexData
};

} // namespace

std::unique_ptr<MeshRecord> ReadPolygonMesh(const IPolygonMesh& mesh, const EventManager* events) {
    if (mesh.VertexCount() < 3 || mesh.PolygonCount() == 0)
        return nullptr;
    const UTF8String id = mesh.Id();
    const StyleGroupMap groups = GroupPolygonsByStyle(mesh);

    MeshBuildData data;
    std::vector<StyleGroupEnd> ends;
    {
        MeshBuilder builder(mesh, data);
        if (!builder.ReadMeshArrays()) {
            PostConsumerWarning(events, kNotFiniteMeshWarning, id);
            return nullptr;
        }
        const auto addEveryPolygon = [&] {
            const uint32_t count = mesh.PolygonCount();
            for (uint32_t i = 0; i < count; ++i)
                builder.AddPolygonAt(i);
        };
        if (groups.size() == 1 && groups.begin()->second.everyPolygon && builder.LeaveCornersInPlace()) {
            const IdSet& styles = groups.begin()->first;
            ends.push_back(
                {static_cast<uint32_t>(data.arrayCornerCount), styles.IsEmpty() ? UTF8String() : styles[0]});
        } else if (!groups.empty()) {
            builder.ReserveCorners();
            for (const auto& [styles, group] : groups) {
                if (group.everyPolygon)
                    addEveryPolygon();
                for (uint32_t index : group.polygons)
                    builder.AddPolygonAt(index);
                ends.push_back({static_cast<uint32_t>(data.corners.size()),
                                styles.IsEmpty() ? UTF8String() : styles[0]});
            }
        } else {
            builder.ReserveCorners();
            addEveryPolygon();
        }
        if (builder.BadPolygons())
            PostConsumerWarning(events, kBadPolygonWarning, id);
    }
    if (!data.computedNormals.empty())
        PostConsumerWarning(events, kNormalsCalculatedWarning, id);

    auto record = std::make_unique<MeshRecord>();
    record->name = mesh.Label().ToUTF8Std();
    if (!groups.empty()) {
        SplitStreamsByStyle(std::move(data), ends, record->groupStreams, record->wholeStreams);
    } else {
        const IdSet styles = mesh.Styles();
        record->wholeStreams.styleId = styles.IsEmpty() ? UTF8String() : styles[0];
        ConvertWholeMesh(std::move(data), record->wholeStreams);
    }
    if (ReadTransformValues(mesh.Transform(), record->transformValues) == TransformKind::NotFinite)
        PostConsumerWarning(events, kNotFiniteTransformWarning, id);
    bool singleSided = false;
    record->doubleSided = mesh.IsSingleSided(singleSided) == kValueNotSpecified || !singleSided;
    return record;
}

} // namespace QVX
