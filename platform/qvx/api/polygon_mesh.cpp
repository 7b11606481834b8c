/*
 * Fills polygons and texture vertex sets and reads them back. Each polygon setter checks its
 * counts and pointers before it changes anything, so a refused call leaves the earlier data in
 * place.
 */
#include "platform/qvx/api/polygon_mesh.h"

#include <algorithm>
#include <memory>

namespace QVX {

IPolygon::~IPolygon() = default;
ITextureVertexSet::~ITextureVertexSet() = default;

// The spans view the polygon's own vectors: setting the texture indices again or calling Release
// makes them invalid.
void EditablePolygon::TextureVertexIndices(uint32_t& setCount, std::span<const int32_t>& channels,
                                           std::span<const uint32_t>& indices) const {
    setCount = m_setCount;
    channels = m_channels;
    indices = m_textureIndices;
}

bool EditablePolygon::SetVertexIndices(uint32_t count, const uint32_t* indices) {
    // A null pointer is accepted only for a polygon with no corners, where the list becomes empty.
    if (count != m_vertexCount || (count > 0 && !indices))
        return false;
    m_vertexIndices.assign(indices, indices + count);
    return true;
}

bool EditablePolygon::SetNormalIndices(uint32_t count, const uint32_t* indices) {
    if (count != m_vertexCount || (count > 0 && !indices))
        return false;
    m_normalIndices.assign(indices, indices + count);
    return true;
}

bool EditablePolygon::SetTextureVertexIndices(uint32_t setCount, uint32_t channelCount,
                                              const int32_t* channels, uint32_t indexCount,
                                              const uint32_t* indices) {
    // The product is taken in 64 bits because 65536 sets of 65536 corners would wrap to 0 in 32. A
    // triangle with 2 sets needs 2 channels and 6 indices.
    if (channelCount != setCount || uint64_t(indexCount) != uint64_t(setCount) * m_vertexCount ||
        (setCount > 0 && (!channels || !indices)))
        return false;
    m_setCount = setCount;
    m_channels.assign(channels, channels + channelCount);
    m_textureIndices.assign(indices, indices + indexCount);
    return true;
}

void EditablePolygon::Release() {
    // The temporary deletes this polygon at the end of the statement, so it must come from Create
    // or plain new and not be touched afterwards.
    std::unique_ptr<EditablePolygon>{this};
}

EditablePolygon* PolygonFactory::Create(uint32_t vertexCount) {
    return std::make_unique<EditablePolygon>(vertexCount).release();
}

void TextureVertexSet2D::AddVertex(const MeshTextureVertex2D& vertex, bool unique) {
    // This search walks the whole set for each vertex, so adding many unique vertices takes
    // quadratic time.
    if (unique && std::find(m_vertices.begin(), m_vertices.end(), vertex) != m_vertices.end())
        return;
    m_vertices.push_back(vertex);
}

IsValueSpecifiedEnum TextureVertexSet2D::VertexAt(uint32_t index, MeshTextureVertex3D& vertex) const {
    if (index >= m_vertices.size())
        return kValueNotSpecified;
    // The third coordinate is filled with 0, as the set stores only u and v.
    vertex = {m_vertices[index].u, m_vertices[index].v, 0.0};
    return kValueSpecified;
}

IsValueSpecifiedEnum TextureVertexSet2D::VertexAt(uint32_t index, MeshTextureVertex2D& vertex) const {
    if (index >= m_vertices.size())
        return kValueNotSpecified;
    vertex = m_vertices[index];
    return kValueSpecified;
}

} // namespace QVX
