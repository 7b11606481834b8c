#pragma once
// Indexed polygon meshes: polygons, texture vertex sets and the mesh interface.

#include "platform/qvx/api/model.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace QVX {

class QVX_API IPolygon {
public:
    virtual ~IPolygon();
    virtual uint32_t VertexCount() const = 0;
    // Per corner; empty when the polygon carries none.
    virtual std::span<const uint32_t> VertexIndices() const = 0;
    virtual std::span<const uint32_t> NormalIndices() const = 0;
    // Texture indices corner by corner: corner c, set s at c * setCount + s. `channels` holds the
    // host channel number of each set.
    virtual void TextureVertexIndices(uint32_t& setCount, std::span<const int32_t>& channels,
                                      std::span<const uint32_t>& indices) const = 0;
};

// A polygon a producer fills; made by PolygonFactory and given back with Release.
class QVX_API EditablePolygon : public IPolygon {
public:
    explicit EditablePolygon(uint32_t vertexCount) : m_vertexCount(vertexCount) {}

    uint32_t VertexCount() const override { return m_vertexCount; }
    std::span<const uint32_t> VertexIndices() const override { return m_vertexIndices; }
    std::span<const uint32_t> NormalIndices() const override { return m_normalIndices; }
    void TextureVertexIndices(uint32_t& setCount, std::span<const int32_t>& channels,
                              std::span<const uint32_t>& indices) const override;

    // Each setter copies `count` values; a count other than the polygon's corner count is refused.
    bool SetVertexIndices(uint32_t count, const uint32_t* indices);
    bool SetNormalIndices(uint32_t count, const uint32_t* indices);
    // `indexCount` must be corners * setCount and `channelCount` equal to setCount.
    bool SetTextureVertexIndices(uint32_t setCount, uint32_t channelCount, const int32_t* channels,
                                 uint32_t indexCount, const uint32_t* indices);

    void Release();

private:
    uint32_t m_vertexCount;
    std::vector<uint32_t> m_vertexIndices, m_normalIndices, m_textureIndices;
    std::vector<int32_t> m_channels;
    uint32_t m_setCount = 0;
};

class QVX_API PolygonFactory {
public:
    // A new polygon with that many corners; the caller gives it back with Release.
    static EditablePolygon* Create(uint32_t vertexCount);
};

class QVX_API ITextureVertexSet {
public:
    virtual ~ITextureVertexSet();
    virtual uint32_t VertexDimension() const = 0;
    virtual uint32_t VertexCount() const = 0;
    virtual IsValueSpecifiedEnum VertexAt(uint32_t index, MeshTextureVertex3D& vertex) const = 0;
    virtual IsValueSpecifiedEnum VertexAt(uint32_t index, MeshTextureVertex2D& vertex) const = 0;
    virtual IdSet Materials() const { return {}; }
};

class QVX_API TextureVertexSet2D : public ITextureVertexSet {
public:
    // With `unique`, a vertex equal to one present is not added again.
    void AddVertex(const MeshTextureVertex2D& vertex, bool unique);
    uint32_t VertexDimension() const override { return 2; }
    uint32_t VertexCount() const override { return static_cast<uint32_t>(m_vertices.size()); }
    IsValueSpecifiedEnum VertexAt(uint32_t index, MeshTextureVertex3D& vertex) const override;
    IsValueSpecifiedEnum VertexAt(uint32_t index, MeshTextureVertex2D& vertex) const override;

private:
    std::vector<MeshTextureVertex2D> m_vertices;
};

// A triangle mesh's data as the arrays it keeps, for readers that take a large mesh whole rather
// than a value and a polygon at a time. Triangle t has corners 3t, 3t + 1 and 3t + 2; the arrays
// stay valid as long as the mesh.
struct TriangleArrays {
    uint32_t triangleCount = 0;
    const float* positions = nullptr; // x, y, z per vertex; VertexAt answers them times positionScale
    double positionScale = 1.0;
    const float* normals = nullptr;          // x, y, z per normal, as NormalAt answers them
    const uint32_t* vertexIndices = nullptr; // one per corner
    const uint32_t* normalIndices = nullptr; // one per corner; null when the triangles carry none
    std::vector<const float*> uvs;           // per texture vertex set: u, v per texture vertex
    std::vector<const uint32_t*> uvIndices;  // per texture vertex set: one per corner
    // Set when PolygonStyleIndex answers this style set for every triangle.
    std::optional<uint32_t> styleSetOfEveryTriangle;
    // Keeps the arrays alive past the mesh, for readers that hold on to them; may be null.
    std::shared_ptr<const void> owner;
};

// A triangle or polygon mesh. Positions and normals are in the mesh's LengthUnit.
class QVX_API IPolygonMesh : public IGeometry {
public:
    QVX_ACCEPT(IPolygonMesh)
    virtual uint32_t VertexCount() const = 0;
    virtual PolygonVertex VertexAt(uint32_t index) const = 0;
    virtual uint32_t NormalCount() const { return 0; }
    virtual Normal NormalAt(uint32_t) const { return {}; }
    virtual uint32_t TextureVertexSetCount() const { return 0; }
    virtual const ITextureVertexSet* TextureVertexSetAt(uint32_t) const { return nullptr; }
    virtual uint32_t PolygonCount() const = 0;
    virtual IsValueSpecifiedEnum PolygonAt(uint32_t index, const IPolygon*& polygon) const = 0;
    virtual int PolygonMeshKind() const { return 0; }
    // 0: corners run counter-clockwise around the outward normal; otherwise clockwise.
    virtual int MeshOrientation() const { return 0; }
    virtual IsValueSpecifiedEnum LodId(UTF8String&) const { return kValueNotSpecified; }
    virtual uint32_t FaceSegmentCount() const { return 0; }
    virtual IsValueSpecifiedEnum FaceSegmentAt(uint32_t, std::vector<uint32_t>&) const {
        return kValueNotSpecified;
    }
    virtual uint32_t EdgeSegmentCount() const { return 0; }
    virtual IsValueSpecifiedEnum EdgeSegmentAt(uint32_t, std::vector<uint32_t>&) const {
        return kValueNotSpecified;
    }
    virtual IsValueSpecifiedEnum VertexStyles(IdSetSet&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum PolygonStyleIndex(uint32_t, uint32_t&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum PolygonStyleSets(IdSetSet&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum IsSingleSided(bool&) const { return kValueNotSpecified; }
    virtual bool IsGraphicPMI_ex() const { return false; }
    // The same data as the answers above, as arrays: specified only when every polygon is a
    // triangle and every texture vertex set has two dimensions and one index per corner.
    virtual IsValueSpecifiedEnum Arrays(TriangleArrays&) const { return kValueNotSpecified; }
};

} // namespace QVX
