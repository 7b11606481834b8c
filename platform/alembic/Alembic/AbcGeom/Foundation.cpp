/*
 * Translates geometry scopes to and from their metadata text and computes the bounding box of a
 * point array. Both scope functions search the one table kScopes, so a scope added there is both
 * written and read back.
 */
#include "Alembic/AbcGeom/Foundation.h"

#include <algorithm>
#include <limits>

namespace Alembic::AbcGeom {

namespace {
struct ScopeName {
    GeometryScope scope;
    const char* name;
};
const ScopeName kScopes[] = {{kConstantScope, "con"},
                             {kUniformScope, "uni"},
                             {kVaryingScope, "var"},
                             {kVertexScope, "vtx"},
                             {kFacevaryingScope, "fvr"}};
} // namespace

// For a scope missing from the table nothing is set, so a "geoScope" already in the metadata stays
// as it was.
void SetGeometryScope(MetaData& ioMetaData, GeometryScope iScope) {
    for (const ScopeName& s : kScopes)
        if (s.scope == iScope)
            ioMetaData.set("geoScope", s.name);
}

GeometryScope GetGeometryScope(const MetaData& iMetaData) {
    const std::string value = iMetaData.get("geoScope");
    if (value.empty())
        return kConstantScope;
    for (const ScopeName& s : kScopes)
        if (value == s.name)
            return s.scope;
    return kUnknownScope;
}

Box3d ComputeBoundsFromPositions(const P3fArraySample& iPositions) {
    Box3d bounds;
    if (!iPositions.valid())
        return bounds;
    // Single precision is exact for minima and maxima. Four points at a time, in twelve lanes,
    // keeps this cheap on large meshes; NaN coordinates are passed over, as by Box::extendBy.
    const float* v = reinterpret_cast<const float*>(iPositions.get());
    const size_t n = iPositions.size() * 3;
    float lo[12], hi[12];
    std::fill(lo, lo + 12, std::numeric_limits<float>::max());
    std::fill(hi, hi + 12, std::numeric_limits<float>::lowest());
    size_t i = 0;
    // Twelve is a multiple of three, so lane k only ever sees coordinate k % 3: x in lanes 0, 3, 6
    // and 9. With five points, 15 floats, this loop takes 12 and the next one the last 3.
    for (; i + 12 <= n; i += 12)
        for (size_t k = 0; k < 12; ++k) {
            lo[k] = v[i + k] < lo[k] ? v[i + k] : lo[k];
            hi[k] = v[i + k] > hi[k] ? v[i + k] : hi[k];
        }
    for (size_t k = 0; i + k < n; ++k) {
        lo[k] = v[i + k] < lo[k] ? v[i + k] : lo[k];
        hi[k] = v[i + k] > hi[k] ? v[i + k] : hi[k];
    }
    for (size_t k = 3; k < 12; ++k) {
        lo[k % 3] = std::min(lo[k % 3], lo[k]);
        hi[k % 3] = std::max(hi[k % 3], hi[k]);
    }
    for (int k = 0; k < 3; ++k) {
        // An axis that met no number still has its starting values, max above lowest, and makes
        // the whole box empty. Points (1, 5, 0) and (3, NaN, 2) give (1, 5, 0) to (3, 5, 2).
        if (lo[k] > hi[k])
            return Box3d(); // no finite point
        bounds.min[k] = lo[k];
        bounds.max[k] = hi[k];
    }
    return bounds;
}

} // namespace Alembic::AbcGeom
