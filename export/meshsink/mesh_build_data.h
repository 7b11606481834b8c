#pragma once
// A polygon mesh as the intake reads it, in double precision, before it becomes vertex streams.

#include "platform/qvx/api/geometry_math.h"
#include "platform/qvx/api/utf_strings.h"

#include <cstdint>
#include <vector>

namespace QVX {

struct MeshBuildData {
    std::vector<PolygonVertex> positions;  // the mesh's vertices, then the vertices split off them
    std::vector<Normal> normals;           // the mesh's normals, normalised, then the computed ones
    std::vector<uint32_t> vertexNormalRef; // per vertex, an index into normals
    std::vector<std::vector<MeshTextureVertex2D>> uvSets; // per texture vertex set
    std::vector<uint32_t> vertexUvRefs; // per vertex, one index into each texture vertex set
    std::vector<uint32_t> corners;      // the vertex of every triangle corner, three per triangle

    std::size_t UvSetCount() const { return uvSets.size(); }
    // Whether the mesh has texture coordinates: a first texture vertex set that is not empty.
    bool HasUv() const { return !uvSets.empty() && !uvSets.front().empty(); }
    // The coordinate at `ref` of set `set`; (0, 0) for a reference the set does not hold.
    MeshTextureVertex2D Uv(std::size_t set, uint32_t ref) const {
        const auto& coordinates = uvSets[set];
        return ref < coordinates.size() ? coordinates[ref] : MeshTextureVertex2D();
    }
    const uint32_t* UvRefs(uint32_t vertex) const { return vertexUvRefs.data() + vertex * UvSetCount(); }
};

// Where one render-style group's corners end in MeshBuildData::corners, and its style.
struct StyleGroupEnd {
    uint32_t end = 0;
    UTF8String styleId; // empty for the polygons without style
};

} // namespace QVX
