#pragma once
// A polygon mesh as the intake reads it: the corners welded into vertices, each vertex with its
// position as the file will hold it and references to its normal and texture coordinates. The
// mesh's own normals and texture coordinates are read from the mesh itself, which outlives this.

#include "platform/qvx/api/polygon_mesh.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace QVX {

struct MeshBuildData {
    const IPolygonMesh* mesh = nullptr;
    std::vector<float> positions; // x, y, z of the mesh's vertices, then of the vertices split off them
    uint32_t meshNormalCount = 0;
    std::vector<uint8_t> usableNormal;            // per mesh normal: finite and not zero
    std::vector<Normal> computedNormals;          // flat normals, referenced after the mesh's own
    std::vector<uint32_t> vertexNormalRef;        // per vertex
    std::vector<const ITextureVertexSet*> uvSets; // per texture vertex set; null without 2D coordinates
    std::vector<uint32_t> uvCounts;               // per texture vertex set: its vertices
    // The mesh's normals and texture coordinates as arrays, when it gives them: read there rather
    // than a value at a time through the mesh.
    const float* meshNormals = nullptr;
    std::vector<const float*> uvArrays; // per texture vertex set
    // Set when every corner names its vertex's own normal and texture coordinates, all of which can
    // serve, and the mesh's positions are the file's: the streams then read the mesh's arrays,
    // which `arraysOwner` keeps alive, and `positions` stays empty.
    // The references per vertex are then not kept either: each vertex a corner uses has its own.
    const float* arrayPositions = nullptr;
    std::size_t arrayVertexCount = 0;
    std::shared_ptr<const void> arraysOwner;
    // Set, with arrayPositions, when the mesh is one group of every triangle in order: the corners
    // are then the mesh's vertex indices, read in place, and `corners` stays empty.
    const uint32_t* arrayCorners = nullptr;
    std::size_t arrayCornerCount = 0;
    std::vector<uint32_t> vertexUvRefs; // per vertex, one index into each texture vertex set
    std::vector<uint32_t> corners;      // the vertex of every triangle corner, three per triangle

    std::size_t VertexCount() const { return arrayPositions ? arrayVertexCount : positions.size() / 3; }
    const float* PositionOf(uint32_t vertex) const {
        return (arrayPositions ? arrayPositions : positions.data()) + std::size_t(vertex) * 3;
    }
    std::size_t UvSetCount() const { return uvSets.size(); }
    bool HasNormals() const { return meshNormalCount > 0 || !computedNormals.empty(); }
    // The unit normal a reference names: a mesh normal, normalised, or a computed one. A mesh
    // normal that cannot serve gives +Z; only vertices no corner uses point at one.
    Normal NormalOf(uint32_t ref) const {
        if (ref >= meshNormalCount) {
            const std::size_t t = ref - meshNormalCount;
            return t < computedNormals.size() ? computedNormals[t] : Normal(0, 0, 1);
        }
        if (!usableNormal[ref])
            return Normal(0, 0, 1);
        Normal n = meshNormals
                       ? Normal(meshNormals[3 * std::size_t(ref)], meshNormals[3 * std::size_t(ref) + 1],
                                meshNormals[3 * std::size_t(ref) + 2])
                       : mesh->NormalAt(ref);
        MathUtil::Normalize(n.x, n.y, n.z);
        return n;
    }
    // Whether the mesh has texture coordinates: a first texture vertex set that is not empty.
    bool HasUv() const { return !uvSets.empty() && uvSets.front() && uvCounts.front() > 0; }
    // The coordinate at `ref` of set `set`; (0, 0) for a reference the set does not hold.
    MeshTextureVertex2D Uv(std::size_t set, uint32_t ref) const {
        MeshTextureVertex2D uv;
        if (!uvSets[set] || ref >= uvCounts[set])
            return uv;
        if (const float* uvs = uvArrays.empty() ? nullptr : uvArrays[set])
            return MeshTextureVertex2D(uvs[2 * std::size_t(ref)], uvs[2 * std::size_t(ref) + 1]);
        uvSets[set]->VertexAt(ref, uv);
        return uv;
    }
    const uint32_t* UvRefs(uint32_t vertex) const { return vertexUvRefs.data() + vertex * UvSetCount(); }
};

// Vertex `v`'s references as a corner that names its own data gives them.
inline void OwnReferences(MeshBuildData& data, uint32_t v) {
    data.vertexNormalRef[v] = v;
    std::fill_n(data.vertexUvRefs.begin() + std::size_t(v) * data.UvSetCount(), data.UvSetCount(), v);
}

// Where one render-style group's corners end in MeshBuildData::corners, and its style.
struct StyleGroupEnd {
    uint32_t end = 0;
    UTF8String styleId; // empty for the polygons without style
};

} // namespace QVX
