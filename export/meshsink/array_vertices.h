#pragma once
// Vertex data left in a mesh's arrays until the file is written. A mesh whose every corner names
// its vertex's own normal and texture coordinates needs no welding, and its streams' vertices are
// the arrays' vertices in another order: copying them into streams of their own first would cost
// as much again as writing them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QVX {

struct ArrayVertices {
    std::shared_ptr<const void> owner; // keeps the arrays alive
    const float* positions = nullptr;  // x, y, z per array vertex, as the file holds them
    const float* normals = nullptr;    // x, y, z per array vertex, normalised as they are written
    std::vector<const float*> uvs;     // per texture vertex set; none without texture coordinates
    std::vector<uint32_t> uvCounts;    // a vertex past a set's end has (0, 0) in it
    std::vector<uint32_t> order;       // the array vertex of each stream vertex; empty: the arrays' own
    std::size_t arrayCount = 0;        // with no order, the vertex count

    std::size_t VertexCount() const { return order.empty() ? arrayCount : order.size(); }
    uint32_t ArrayVertex(std::size_t i) const { return order.empty() ? uint32_t(i) : order[i]; }
    std::size_t TexcoordsPerVertex() const { return 2 * uvs.size(); }
    // Stream vertex i's values as the streams would hold them.
    void Position(std::size_t i, float* xyz) const;
    void Normal(std::size_t i, float* xyz) const;
    void Texcoords(std::size_t i, float* uvs) const;
    // Vertex records of stream vertices [first, first + count): position, normal, then the
    // texture coordinates, `stride` bytes apart.
    void Interleave(std::size_t first, std::size_t count, std::size_t stride, unsigned char* out) const;
    // The streams' arrays in full.
    void Fill(std::vector<float>& positionValues, std::vector<float>& normalValues,
              std::vector<float>& texcoordValues) const;
};

// Triangle indices left in a mesh's arrays until the file is written: index k is map[corners[k]],
// the stream vertex of the corner's array vertex.
struct ArrayIndices {
    std::shared_ptr<const void> owner; // keeps the corners alive
    const uint32_t* corners = nullptr;
    std::size_t count = 0;
    std::vector<uint32_t> map; // empty: the stream vertices are the array vertices

    uint32_t At(std::size_t k) const { return map.empty() ? corners[k] : map[corners[k]]; }
    // Indices [first, first + count) into `out`.
    void Copy(std::size_t first, std::size_t count, uint32_t* out) const;
};

} // namespace QVX
