#pragma once
// Measures of a UV layout: its flipped and degenerate triangles, the border segments of an island that
// cross or touch, the islands that meet one another, and how far its angles and areas are from the
// 3D triangles'. Every defect is decided with exact predicates; the segments and triangles are
// bucketed in a uniform grid, so that a layout of some 10^5 triangles is measured in a fraction of a
// second.

#include "ormundlib/uvsolve_export.h"

#include <cstddef>
#include <string>
#include <vector>

namespace NOMD {

class CMeshUV;

// A triangulated layout: positions and texture coordinates, and per triangle three ids into each.
// Triangles that share a texture vertex are one island; a texture edge of one triangle only (or of
// more than two) is a border segment.
struct UVSOLVE_EXPORT SLayoutMesh {
    std::vector<double> xyz; // 3 per position
    std::vector<double> uv;  // 2 per texture vertex
    std::vector<int> xyzIDs; // 3 per triangle
    std::vector<int> uvIDs;  // 3 per triangle
};

struct UVSOLVE_EXPORT SLayoutMeasures {
    std::size_t triangles = 0;
    std::size_t islands = 0;
    // Triangles whose UV orientation is against the one most triangles have; a wholly mirrored island
    // counts.
    std::size_t flips = 0;
    // Triangles of zero UV area, or with a texture coordinate that is not finite (left out of the
    // other measures).
    std::size_t degenerate = 0;
    // Pairs of border segments of one island that cross, touch or overlap (segments with a common end
    // only when they run back along each other).
    std::size_t crossings = 0;
    // Pairs of islands whose closed UV regions meet.
    std::size_t overlaps = 0;
    // |UV corner angle - 3D corner angle| in radians, mean and largest over the corners of the
    // triangles with a 3D area.
    double angleMean = 0, angleMax = 0;
    // Mean of |share of its island's UV area / share of its island's 3D area - 1| over those
    // triangles: free of each island's scale.
    double areaMean = 0;
};

// Ids outside their lists, or lists whose lengths do not fit, raise std::invalid_argument.
UVSOLVE_EXPORT SLayoutMeasures MeasureLayout(const SLayoutMesh& layout);

// The triangles of a UV mesh (fill-ins left out), each vertex its own position and texture vertex.
UVSOLVE_EXPORT SLayoutMesh LayoutOf(const CMeshUV& mesh);

// The layout of an OBJ file: positions, texture coordinates (u, v) and the faces' corners, polygons
// cut into fans from a corner whose fan keeps the polygon's orientation where one does. Faces without
// texture corners are left out. False, with the reason in error, for a file that cannot be read or
// whose faces name coordinates it does not hold.
UVSOLVE_EXPORT bool ReadObjLayout(const std::string& path, SLayoutMesh& layout, std::string& error);

} // namespace NOMD
