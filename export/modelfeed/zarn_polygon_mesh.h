#pragma once
// A shipped mesh record as a framework triangle mesh, with the render styles of the node materials
// it was built for and its texture-coordinate channels as texture vertex sets.

#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/zarn_style.h"
#include "platform/qvx/api/polygon_mesh.h"

#include <memory>
#include <mutex>
#include <vector>

namespace QVX {

class ZarnPolygonMesh : public IPolygonMesh {
public:
    // Everything is built here, and the record is checked first: a record with an index that
    // names nothing or a number that is not finite raises a producer error. Without a record the
    // mesh is empty.
    ZarnPolygonMesh(UTF8String id, std::shared_ptr<const FRW::ZarnMeshData> mesh,
                    ZarnMaterialList nodeMaterials, UnitTypeEnum unit, ModelFeed* producer);
    ~ZarnPolygonMesh() override;
    ZarnPolygonMesh(const ZarnPolygonMesh&) = delete;
    ZarnPolygonMesh& operator=(const ZarnPolygonMesh&) = delete;

    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override;
    bool IsThreadSafe() const override { return true; }
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override;
    IsValueSpecifiedEnum DisplayLengthUnit(UnitTypeEnum& unit) const override { return LengthUnit(unit); }
    // Every style of every style set, each once.
    IdSet Styles() const override;

    uint32_t VertexCount() const override;
    // (0, 0, 0) past the end.
    PolygonVertex VertexAt(uint32_t index) const override;
    uint32_t NormalCount() const override;
    Normal NormalAt(uint32_t index) const override;
    uint32_t TextureVertexSetCount() const override { return static_cast<uint32_t>(m_textureSets.size()); }
    const ITextureVertexSet* TextureVertexSetAt(uint32_t index) const override;
    uint32_t PolygonCount() const override { return m_triangleCount; }
    // Throws for an index past the end. The triangles are made on the first call: a reader of
    // the mesh's arrays needs none of them.
    IsValueSpecifiedEnum PolygonAt(uint32_t index, const IPolygon*& polygon) const override;
    int PolygonMeshKind() const override { return 1; }
    IsValueSpecifiedEnum PolygonStyleIndex(uint32_t polygon, uint32_t& styleSet) const override;
    IsValueSpecifiedEnum PolygonStyleSets(IdSetSet& sets) const override;
    IsValueSpecifiedEnum IsSingleSided(bool& singleSided) const override;
    // The record's own arrays: its corners' vertex, normal and texture indices.
    IsValueSpecifiedEnum Arrays(TriangleArrays& arrays) const override;

private:
    // One triangle of the record: its index lists are read in place from the record, or from the
    // mesh's corner-major texture indices when there is more than one texture vertex set. Its
    // index is its place in the mesh's list, so that millions of them take no more than they must.
    class Triangle : public IPolygon {
    public:
        explicit Triangle(const ZarnPolygonMesh& mesh) : m_mesh(&mesh) {}
        uint32_t VertexCount() const override { return 3; }
        std::span<const uint32_t> VertexIndices() const override;
        std::span<const uint32_t> NormalIndices() const override;
        void TextureVertexIndices(uint32_t& setCount, std::span<const int32_t>& channels,
                                  std::span<const uint32_t>& indices) const override;

    private:
        std::size_t Index() const { return std::size_t(this - m_mesh->m_polygons.data()); }
        const ZarnPolygonMesh* m_mesh;
    };

    // A texture-coordinate channel of the record, read in place: the record outlives the mesh's
    // sets, and a copy would hold every coordinate twice.
    class RecordUvSet : public ITextureVertexSet {
    public:
        explicit RecordUvSet(const std::vector<FRW::UVPair>& uvs) : m_uvs(&uvs) {}
        uint32_t VertexDimension() const override { return 2; }
        uint32_t VertexCount() const override { return static_cast<uint32_t>(m_uvs->size()); }
        IsValueSpecifiedEnum VertexAt(uint32_t index, MeshTextureVertex3D& vertex) const override;
        IsValueSpecifiedEnum VertexAt(uint32_t index, MeshTextureVertex2D& vertex) const override;

    private:
        const std::vector<FRW::UVPair>* m_uvs;
    };

    void BuildStyles();
    void BuildTextureVertexSets();
    void BuildNormalIndices();
    void BuildPolygons() const;

    ModelFeed* m_producer;
    UTF8String m_id;
    std::shared_ptr<const FRW::ZarnMeshData> m_mesh;
    bool m_hasNormalIndices = false;
    std::vector<RecordUvSet> m_textureSets;
    std::vector<int32_t> m_setChannels;             // host channel number of each set
    std::vector<std::size_t> m_setPositions;        // position in the record's channel lists
    mutable std::vector<uint32_t> m_textureIndices; // corner-major, with more than one set only
    UnitTypeEnum m_unit;
    uint32_t m_triangleCount = 0;
    mutable std::once_flag m_polygonsMade;
    mutable std::vector<Triangle> m_polygons;
    IdSetSet m_styleSets;
    std::vector<uint32_t> m_styleIndices; // one per face of the record; none with one style set
    ZarnMaterialList m_nodeMaterials;
    TextureIdsByName m_textureIds;
};

} // namespace QVX
