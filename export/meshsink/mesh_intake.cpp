#include "export/meshsink/mesh_intake.h"

#include "export/meshsink/consumer_events.h"
#include "export/meshsink/face_normals.h"
#include "export/meshsink/mesh_build_data.h"
#include "export/meshsink/primitive_streams.h"
#include "export/meshsink/transform_values.h"
#include "platform/qvx/api/string_util.h"

#include <algorithm>
#include <array>
#include <cmath>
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
    for (uint32_t i = 0; i < count; ++i)
        ++counts[slotOf(i)];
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
        m_data.positions.resize(std::size_t(vertexCount) * 3);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            const PolygonVertex p = m_mesh.VertexAt(i);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
            m_data.positions[i * 3] = NumericConverter::DoubleToFloat(p.x);
            m_data.positions[i * 3 + 1] = NumericConverter::DoubleToFloat(p.y);
            m_data.positions[i * 3 + 2] = NumericConverter::DoubleToFloat(p.z);
        }
        m_data.meshNormalCount = m_mesh.NormalCount();
        m_data.usableNormal.resize(m_data.meshNormalCount);
        for (uint32_t i = 0; i < m_data.meshNormalCount; ++i)
            m_data.usableNormal[i] = IsUsableNormal(m_mesh.NormalAt(i));
        const uint32_t setCount = m_mesh.TextureVertexSetCount();
        m_data.uvSets.assign(setCount, nullptr);
        for (uint32_t s = 0; s < setCount; ++s) {
            const ITextureVertexSet* set = m_mesh.TextureVertexSetAt(s);
            if (!set || set->VertexDimension() != 2)
                continue;
            m_data.uvSets[s] = set;
            for (uint32_t j = 0; j < set->VertexCount(); ++j) {
                MeshTextureVertex2D uv;
                set->VertexAt(j, uv);
                if (!std::isfinite(uv.u) || !std::isfinite(uv.v))
                    return false;
            }
        }
        m_data.vertexNormalRef.assign(vertexCount, 0);
        m_data.vertexUvRefs.assign(std::size_t(vertexCount) * setCount, 0);
        m_data.corners.reserve(std::size_t(m_mesh.PolygonCount()) * 3);
        m_chainNext.assign(vertexCount, kChainEnd);
        m_seen.assign(vertexCount, 0);
        m_cornerUvs.resize(setCount);
        return true;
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

private:
    struct Corners {
        std::span<const uint32_t> vertices, normals, uvs;
        uint32_t uvSetCount;
    };

    void AddTriangle(const Corners& polygon, const std::array<uint32_t, 3>& corners) {
        const uint32_t normalCount = m_data.meshNormalCount;
        bool ownNormals = !polygon.normals.empty();
        for (uint32_t c : corners)
            ownNormals =
                ownNormals && polygon.normals[c] < normalCount && m_data.usableNormal[polygon.normals[c]];
        uint32_t faceNormalRef = 0;
        if (!ownNormals) {
            const Normal n = FaceNormal(
                m_mesh.VertexAt(polygon.vertices[corners[0]]), m_mesh.VertexAt(polygon.vertices[corners[1]]),
                m_mesh.VertexAt(polygon.vertices[corners[2]]), m_mesh.MeshOrientation());
            faceNormalRef = normalCount + m_computed.Intern(n);
        }
        const std::size_t setCount = m_data.UvSetCount();
        for (uint32_t c : corners) {
            const uint32_t v = polygon.vertices[c];
            const uint32_t normalRef = ownNormals ? polygon.normals[c] : faceNormalRef;
            for (std::size_t s = 0; s < setCount; ++s)
                m_cornerUvs[s] = s < polygon.uvSetCount ? polygon.uvs[c * polygon.uvSetCount + s] : 0;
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
    MeshBuildData& m_data;
    uint32_t m_vertexCount = 0; // of the mesh, before any split
    ComputedNormalTable m_computed;
    // Output vertices made from one source vertex, linked in creation order from the source.
    std::vector<uint32_t> m_chainNext;
    std::vector<uint8_t> m_seen;
    std::vector<uint32_t> m_cornerUvs; // the current corner's index into each texture vertex set
    bool m_badPolygons = false;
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
            for (uint32_t i = 0; i < count; ++i) {
                const IPolygon* polygon = nullptr;
                if (mesh.PolygonAt(i, polygon) == kValueSpecified && polygon)
                    builder.AddPolygon(*polygon);
            }
        };
        if (!groups.empty()) {
            for (const auto& [styles, group] : groups) {
                if (group.everyPolygon)
                    addEveryPolygon();
                for (uint32_t index : group.polygons) {
                    const IPolygon* polygon = nullptr;
                    mesh.PolygonAt(index, polygon);
                    builder.AddPolygon(*polygon);
                }
                ends.push_back({static_cast<uint32_t>(data.corners.size()),
                                styles.IsEmpty() ? UTF8String() : styles[0]});
            }
        } else {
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
