#include "export/meshsink/mesh_intake.h"

#include "export/meshsink/consumer_events.h"
#include "export/meshsink/face_normals.h"
#include "export/meshsink/mesh_build_data.h"
#include "export/meshsink/primitive_streams.h"
#include "export/meshsink/transform_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <span>

namespace QVX {

namespace {

constexpr uint32_t kChainEnd = 0xFFFFFFFFu;

using StyleGroup = std::vector<const IPolygon*>;
using StyleGroupMap = std::map<IdSet, StyleGroup>;

// The polygons by style set, in increasing polygon index; empty for a mesh without per-polygon
// styles. A polygon without a style of its own takes the mesh's styles.
StyleGroupMap GroupPolygonsByStyle(const IPolygonMesh& mesh) {
    StyleGroupMap groups;
    IdSetSet sets;
    if (mesh.PolygonStyleSets(sets) == kValueNotSpecified || sets.IsEmpty())
        return groups;
    const IdSet fallback = mesh.Styles();
    // Most meshes have few style sets: look each one's group up once.
    std::vector<StyleGroup*> groupOfSet(sets.Size(), nullptr);
    StyleGroup* unstyled = nullptr;
    const uint32_t count = mesh.PolygonCount();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t k = 0;
        const bool styled =
            mesh.PolygonStyleIndex(i, k) == kValueSpecified && k < sets.Size() && !sets[k].IsEmpty();
        const IPolygon* polygon = nullptr;
        if (mesh.PolygonAt(i, polygon) != kValueSpecified || !polygon)
            continue;
        StyleGroup*& group = styled ? groupOfSet[k] : unstyled;
        if (!group)
            group = &groups[styled ? sets[k] : fallback];
        group->push_back(polygon);
    }
    return groups;
}

class MeshBuilder {
public:
    MeshBuilder(const IPolygonMesh& mesh, MeshBuildData& data) : m_mesh(mesh), m_data(data) {}

    // False when a coordinate is not a finite number.
    bool CopyMeshArrays() {
        const uint32_t vertexCount = m_mesh.VertexCount();
        m_data.positions.resize(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            const PolygonVertex p = m_mesh.VertexAt(i);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
            m_data.positions[i] = p;
        }
        m_normalCount = m_mesh.NormalCount();
        m_data.normals.resize(m_normalCount);
        m_usableNormal.resize(m_normalCount);
        for (uint32_t i = 0; i < m_normalCount; ++i) {
            Normal n = m_mesh.NormalAt(i);
            m_usableNormal[i] = IsUsableNormal(n);
            MathUtil::Normalize(n.x, n.y, n.z);
            // Corners never use a normal that cannot serve; a vertex no corner uses still needs one.
            m_data.normals[i] = m_usableNormal[i] ? n : Normal(0, 0, 1);
        }
        const uint32_t setCount = m_mesh.TextureVertexSetCount();
        m_data.uvSets.resize(setCount);
        for (uint32_t s = 0; s < setCount; ++s) {
            const ITextureVertexSet* set = m_mesh.TextureVertexSetAt(s);
            if (!set || set->VertexDimension() != 2)
                continue;
            auto& coordinates = m_data.uvSets[s];
            coordinates.resize(set->VertexCount());
            for (uint32_t j = 0; j < coordinates.size(); ++j) {
                set->VertexAt(j, coordinates[j]);
                if (!std::isfinite(coordinates[j].u) || !std::isfinite(coordinates[j].v))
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
            if (vertices[c] >= m_mesh.VertexCount()) {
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

    bool ComputedNormals() const { return !m_computed.IsEmpty(); }
    bool BadPolygons() const { return m_badPolygons; }

    void AppendComputedNormals() {
        m_data.normals.insert(m_data.normals.end(), m_computed.Normals().begin(), m_computed.Normals().end());
    }

private:
    struct Corners {
        std::span<const uint32_t> vertices, normals, uvs;
        uint32_t uvSetCount;
    };

    void AddTriangle(const Corners& polygon, const std::array<uint32_t, 3>& corners) {
        bool ownNormals = !polygon.normals.empty();
        for (uint32_t c : corners)
            ownNormals =
                ownNormals && polygon.normals[c] < m_normalCount && m_usableNormal[polygon.normals[c]];
        uint32_t faceNormalRef = 0;
        if (!ownNormals) {
            const Normal n =
                FaceNormal(m_data.positions[polygon.vertices[corners[0]]],
                           m_data.positions[polygon.vertices[corners[1]]],
                           m_data.positions[polygon.vertices[corners[2]]], m_mesh.MeshOrientation());
            faceNormalRef = m_normalCount + m_computed.Intern(n);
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

    const Normal& NormalOf(uint32_t ref) const {
        return ref < m_normalCount ? m_data.normals[ref] : m_computed.Normals()[ref - m_normalCount];
    }

    bool SameVertexData(uint32_t u, uint32_t normalRef) const {
        const uint32_t* refs = m_data.UvRefs(u);
        if (m_data.vertexNormalRef[u] == normalRef &&
            std::equal(m_cornerUvs.begin(), m_cornerUvs.end(), refs))
            return true;
        if (!(NormalOf(m_data.vertexNormalRef[u]) == NormalOf(normalRef)))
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
        const uint32_t w = static_cast<uint32_t>(m_data.positions.size());
        m_data.positions.push_back(m_data.positions[v]);
        m_data.vertexNormalRef.push_back(0);
        m_data.vertexUvRefs.resize(m_data.vertexUvRefs.size() + m_data.UvSetCount(), 0);
        m_chainNext.push_back(kChainEnd);
        m_chainNext[last] = w;
        return w;
    }

    const IPolygonMesh& m_mesh;
    MeshBuildData& m_data;
    uint32_t m_normalCount = 0;
    std::vector<uint8_t> m_usableNormal;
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
    MeshBuilder builder(mesh, data);
    if (!builder.CopyMeshArrays()) {
        PostConsumerWarning(events, kNotFiniteMeshWarning, id);
        return nullptr;
    }
    std::vector<StyleGroupEnd> ends;
    if (!groups.empty()) {
        for (const auto& [styles, polygons] : groups) {
            for (const IPolygon* polygon : polygons)
                builder.AddPolygon(*polygon);
            ends.push_back(
                {static_cast<uint32_t>(data.corners.size()), styles.IsEmpty() ? UTF8String() : styles[0]});
        }
    } else {
        const uint32_t count = mesh.PolygonCount();
        for (uint32_t i = 0; i < count; ++i) {
            const IPolygon* polygon = nullptr;
            mesh.PolygonAt(i, polygon);
            if (polygon)
                builder.AddPolygon(*polygon);
        }
    }
    if (builder.BadPolygons())
        PostConsumerWarning(events, kBadPolygonWarning, id);
    if (builder.ComputedNormals())
        PostConsumerWarning(events, kNormalsCalculatedWarning, id);
    builder.AppendComputedNormals();

    auto record = std::make_unique<MeshRecord>();
    record->name = mesh.Label().ToUTF8Std();
    if (!groups.empty()) {
        SplitStreamsByStyle(data, ends, record->groupStreams, record->wholeStreams);
    } else {
        const IdSet styles = mesh.Styles();
        record->wholeStreams.styleId = styles.IsEmpty() ? UTF8String() : styles[0];
        ConvertWholeMesh(data, record->wholeStreams);
    }
    if (ReadTransformValues(mesh.Transform(), record->transformValues) == TransformKind::NotFinite)
        PostConsumerWarning(events, kNotFiniteTransformWarning, id);
    bool singleSided = false;
    record->doubleSided = mesh.IsSingleSided(singleSided) == kValueNotSpecified || !singleSided;
    return record;
}

} // namespace QVX
