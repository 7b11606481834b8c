/*
 * Serves one shared mesh record as triangles with styles, normals and texture coordinates, mostly
 * by pointing into the record instead of copying it. The constructor checks the record and then
 * derives the style sets, the texture vertex sets and the normal flag, in that order. Readers then
 * have two ways in: PolygonAt hands out triangle objects, built on the first call, and Arrays
 * hands out the record's own arrays without building them. Both rely on the record staying
 * unchanged, since the checks are made only once.
 */
#include "export/modelfeed/zarn_polygon_mesh.h"

#include "export/modelfeed/mesh_record_checks.h"
#include "export/modelfeed/producer_services.h"
#include "export/modelfeed/zarn_texture.h"

#include <mutex>

namespace QVX {

std::span<const uint32_t> ZarnPolygonMesh::Triangle::VertexIndices() const {
    // Triangle t owns the corners 3t to 3t + 2, so triangle 4 starts at entry 12. Index() comes
    // from the object's address inside m_polygons, so a Triangle copied out of that list would
    // compute a wrong place.
    return {m_mesh->m_mesh->faceVertexIndices.data() + 3 * std::size_t{Index()}, 3};
}

std::span<const uint32_t> ZarnPolygonMesh::Triangle::NormalIndices() const {
    // An empty span tells the reader that the mesh has no usable normal index per corner.
    if (!m_mesh->m_hasNormalIndices)
        return {};
    return {m_mesh->m_mesh->faceNormalIndices.data() + 3 * std::size_t{Index()}, 3};
}

void ZarnPolygonMesh::Triangle::TextureVertexIndices(uint32_t& setCount, std::span<const int32_t>& channels,
                                                     std::span<const uint32_t>& indices) const {
    const std::size_t sets = m_mesh->m_textureSets.size();
    setCount = static_cast<uint32_t>(sets);
    channels = m_mesh->m_setChannels;
    // A single set is read straight from the record. Several sets are interleaved by corner: with
    // 2 sets, triangle 4 starts at entry 24 and has 6 entries, ordered corner 0 set 0, corner 0
    // set 1, corner 1 set 0 and so on.
    if (sets == 0)
        indices = {};
    else if (sets == 1)
        indices = {
            m_mesh->m_mesh->mapFaceIndices[m_mesh->m_setPositions[0]].data() + 3 * std::size_t{Index()}, 3};
    else
        indices = {m_mesh->m_textureIndices.data() + 3 * sets * Index(), 3 * sets};
}

ZarnPolygonMesh::ZarnPolygonMesh(UTF8String id, std::shared_ptr<const FRW::ZarnMeshData> mesh,
                                 ZarnMaterialList nodeMaterials, UnitTypeEnum unit, ModelFeed* producer)
    : m_producer(producer), m_id(std::move(id)), m_mesh(std::move(mesh)), m_unit(unit),
      m_nodeMaterials(std::move(nodeMaterials)) {
    // Without a record every list stays empty and the triangle count stays 0, which the accessors
    // rely on to answer without touching m_mesh.
    if (!m_mesh)
        return;
    // The check has to come first, because the builders below use the record's face numbers and
    // list positions as indices without testing them again.
    CheckMeshRecord(*m_mesh);
    // Styles come before texture vertex sets, because BuildTextureVertexSets makes none while
    // m_styleSets is empty.
    BuildStyles();
    BuildTextureVertexSets();
    BuildNormalIndices();
    m_triangleCount = static_cast<uint32_t>(m_mesh->faceVertexIndices.size() / 3);
}

ZarnPolygonMesh::~ZarnPolygonMesh() = default;

void ZarnPolygonMesh::BuildStyles() {
    std::lock_guard lock(ProducerLock());
    const std::size_t n = m_nodeMaterials.size();
    // Leaving here keeps m_styleSets empty, so the mesh reports no styles and gets no texture
    // vertex sets either. The test for n also protects the modulo below from dividing by zero.
    if (!m_producer || m_producer->GetMaterialsLib().empty() || n == 0)
        return;
    // Every texture of the library is made with the first mesh that has materials.
    for (const auto& [name, map] : m_producer->GetTexturesLib())
        m_textureIds[map->name] = m_producer->TextureCollector().CollectTexture(map.get());

    m_styleSets.Clear();
    std::vector<uint32_t> groupStyle;
    for (const FRW::MaterialFaceGroup& group : m_mesh->materialFaceGroups) {
        // Material ids wrap around the node's list: with 3 materials, id 5 picks entry 2.
        const FRW::ZarnMaterialData* material = m_nodeMaterials[group.materialId % n].get();
        IdSet set;
        set.AddWithUniquenessCheck(m_producer->StyleCollector().CollectStyle(material, m_textureIds));
        std::size_t index = 0;
        // Groups that resolve to the same style share one set. Three groups with styles A, B and A
        // get the indices 0, 1 and 0, and only two sets are stored.
        if (!m_styleSets.Query(set, index)) {
            m_styleSets.AddWithUniquenessCheck(set);
            index = m_styleSets.Size() - 1;
        }
        groupStyle.push_back(static_cast<uint32_t>(index));
    }
    // One style set is every face's: no list of nothing but zeros, not even for a moment.
    m_styleIndices.clear();
    if (m_styleSets.Size() < 2)
        return;
    // Faces that no group lists keep style set 0, and a face listed by two groups takes the style
    // of the later one.
    m_styleIndices.assign(m_mesh->faceCount, 0);
    // Faces were checked against the face count with the record.
    for (std::size_t g = 0; g < groupStyle.size(); ++g)
        for (uint32_t face : m_mesh->materialFaceGroups[g].faces)
            m_styleIndices[face] = groupStyle[g];
}

void ZarnPolygonMesh::BuildTextureVertexSets() {
    std::lock_guard lock(ProducerLock());
    if (m_styleSets.IsEmpty() || m_mesh->mapChannels.empty())
        return;
    for (std::size_t c = 0; c < m_mesh->mapChannels.size(); ++c) {
        // Empty channels are skipped, so a set's index can differ from its channel's position. If
        // position 0 is empty and position 1 is filled, set 0 has m_setPositions[0] == 1. The
        // three lists must grow together.
        if (m_mesh->mapVertices[c].empty())
            continue;
        m_textureSets.emplace_back(m_mesh->mapVertices[c]);
        m_setChannels.push_back(m_mesh->mapChannels[c]);
        m_setPositions.push_back(c);
    }
}

void ZarnPolygonMesh::BuildNormalIndices() {
    std::lock_guard lock(ProducerLock());
    // Normal indices are used for all corners or for none: a list of any other length than the
    // vertex indices is ignored.
    m_hasNormalIndices = m_mesh->faceNormalIndices.size() == m_mesh->faceVertexIndices.size();
}

// Runs once, through the once_flag in PolygonAt. The list is not changed afterwards, so the
// polygon pointers handed out stay valid as long as the mesh lives.
void ZarnPolygonMesh::BuildPolygons() const {
    const std::size_t triangles = m_triangleCount;
    const std::size_t sets = m_textureSets.size();
    if (sets > 1) {
        m_textureIndices.resize(3 * sets * triangles);
        for (std::size_t j = 0; j < sets; ++j) {
            // Turns one list per set into one list per corner. With 2 sets, corner 4 of set 1 goes
            // to entry 4 * 2 + 1 = 9.
            const auto& source = m_mesh->mapFaceIndices[m_setPositions[j]];
            for (std::size_t corner = 0; corner < 3 * triangles; ++corner)
                m_textureIndices[corner * sets + j] = source[corner];
        }
    }
    m_polygons.reserve(triangles);
    for (std::size_t t = 0; t < triangles; ++t)
        m_polygons.emplace_back(*this);
}

UTF16String ZarnPolygonMesh::Label() const {
    return m_mesh ? UTF16String(m_mesh->name) : UTF16String();
}

IsValueSpecifiedEnum ZarnPolygonMesh::LengthUnit(UnitTypeEnum& unit) const {
    return Specified(unit, m_unit);
}

IdSet ZarnPolygonMesh::Styles() const {
    IdSet styles;
    for (const IdSet& set : m_styleSets)
        for (const UTF8String& id : set)
            styles.AddWithUniquenessCheck(id);
    return styles;
}

uint32_t ZarnPolygonMesh::VertexCount() const {
    return m_mesh ? static_cast<uint32_t>(m_mesh->vertices.size()) : 0;
}

PolygonVertex ZarnPolygonMesh::VertexAt(uint32_t index) const {
    if (index >= VertexCount())
        return {};
    const Point3& p = m_mesh->vertices[index];
    return {p.x, p.y, p.z};
}

uint32_t ZarnPolygonMesh::NormalCount() const {
    return m_mesh ? static_cast<uint32_t>(m_mesh->normals.size()) : 0;
}

Normal ZarnPolygonMesh::NormalAt(uint32_t index) const {
    if (index >= NormalCount())
        return {};
    const Point3& n = m_mesh->normals[index];
    return {n.x, n.y, n.z};
}

const ITextureVertexSet* ZarnPolygonMesh::TextureVertexSetAt(uint32_t index) const {
    return index < m_textureSets.size() ? &m_textureSets[index] : nullptr;
}

IsValueSpecifiedEnum ZarnPolygonMesh::RecordUvSet::VertexAt(uint32_t index,
                                                            MeshTextureVertex3D& vertex) const {
    if (index >= m_uvs->size())
        return kValueNotSpecified;
    // The record has only u and v, so the third coordinate is always 0.
    vertex = {double((*m_uvs)[index].u), double((*m_uvs)[index].v), 0.0};
    return kValueSpecified;
}

IsValueSpecifiedEnum ZarnPolygonMesh::RecordUvSet::VertexAt(uint32_t index,
                                                            MeshTextureVertex2D& vertex) const {
    if (index >= m_uvs->size())
        return kValueNotSpecified;
    vertex = MeshTextureVertex2D((*m_uvs)[index].u, (*m_uvs)[index].v);
    return kValueSpecified;
}

IsValueSpecifiedEnum ZarnPolygonMesh::PolygonAt(uint32_t index, const IPolygon*& polygon) const {
    if (index >= m_triangleCount)
        ThrowProducerError("Invalid polygon index.");
    // Threads that ask for the first polygon together wait here for a single build, which is why
    // the lists it fills are mutable.
    std::call_once(m_polygonsMade, [this] { BuildPolygons(); });
    return Specified(polygon, static_cast<const IPolygon*>(&m_polygons[index]));
}

IsValueSpecifiedEnum ZarnPolygonMesh::PolygonStyleIndex(uint32_t polygon, uint32_t& styleSet) const {
    // Style sets exist only when there was a record to build them from, so m_mesh is not null once
    // the first test has passed.
    if (m_styleSets.IsEmpty() || polygon >= m_mesh->faceCount)
        return kValueNotSpecified;
    // An empty index list with style sets present means there is exactly one set, which applies to
    // every face.
    const uint32_t index = m_styleIndices.empty() ? 0 : m_styleIndices[polygon];
    if (index >= m_styleSets.Size())
        return kValueNotSpecified;
    return Specified(styleSet, index);
}

IsValueSpecifiedEnum ZarnPolygonMesh::PolygonStyleSets(IdSetSet& sets) const {
    if (m_styleSets.IsEmpty())
        return kValueNotSpecified;
    return Specified(sets, m_styleSets);
}

IsValueSpecifiedEnum ZarnPolygonMesh::IsSingleSided(bool& singleSided) const {
    if (!m_mesh)
        return kValueNotSpecified;
    return Specified(singleSided, !m_mesh->doubleSided);
}

IsValueSpecifiedEnum ZarnPolygonMesh::Arrays(TriangleArrays& arrays) const {
    // The arrays are handed out as plain floats starting at the first element's first member, so
    // the structs must have no padding: vertex 2 has to start at float 6.
    static_assert(sizeof(Point3) == 3 * sizeof(float) && sizeof(FRW::UVPair) == 2 * sizeof(float));
    if (!m_mesh)
        return kValueNotSpecified;
    arrays = TriangleArrays();
    arrays.triangleCount = PolygonCount();
    // The raw pointers set below point into this record, so it has to outlive their use.
    arrays.owner = m_mesh;
    // The shortcut is given only if the face count covers every triangle, because
    // PolygonStyleIndex answers not specified for polygons at or beyond faceCount.
    if (m_styleSets.Size() == 1 && m_mesh->faceCount >= m_triangleCount)
        arrays.styleSetOfEveryTriangle = 0;
    arrays.positions = m_mesh->vertices.empty() ? nullptr : &m_mesh->vertices.front().x;
    arrays.normals = m_mesh->normals.empty() ? nullptr : &m_mesh->normals.front().x;
    arrays.vertexIndices = m_mesh->faceVertexIndices.data();
    arrays.normalIndices = m_hasNormalIndices ? m_mesh->faceNormalIndices.data() : nullptr;
    // Here each set keeps its own index list in the record's order, unlike the interleaved indices
    // of a Triangle. Calling front() relies on BuildTextureVertexSets having skipped empty
    // channels.
    for (const std::size_t position : m_setPositions) {
        arrays.uvs.push_back(&m_mesh->mapVertices[position].front().u);
        arrays.uvIndices.push_back(m_mesh->mapFaceIndices[position].data());
    }
    return kValueSpecified;
}

} // namespace QVX
