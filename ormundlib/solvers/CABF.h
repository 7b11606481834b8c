#pragma once
// Angle-based flattening of one island: the interior angles a flat layout of its triangles should
// have (linearised corrections toward the target angles, repeated until the angles meet the
// conditions of a planar triangulation), and the least-squares system that turns those angles into UV
// positions. The engine's fill-in triangles, which close the island's holes, are no part of the
// layout: they carry no conditions and no equations, and the vertices of a hole count as border. Angle
// vectors hold 3 entries per island triangle (corner order of the triangle); island vertex k owns the UV
// variables 2k and 2k + 1.

#include "ormundlib/sparse/CSMatrix.h"

#include <vector>

namespace NOMD {

class CProgress;
class CSubMesh;

class CABF {
public:
    // Loops over triangles run in parallel from this many triangles.
    static constexpr unsigned kParallelFrom = 4096;

    // Passes run until the largest residual of the conditions falls below this, at most kMaxPasses.
    static constexpr double kResidual = 1e-10;
    static constexpr int kMaxPasses = 10;

    // With a progress range, each pass reports its share of kMaxPasses.
    static void ComputeAngles(const CSubMesh& island, double minAngle, CFVector& angles,
                              CProgress* progress = nullptr);
    // The 3D angles, a triangle's angles below minAngle raised at the expense of its others.
    static void InitAngles(const CSubMesh& island, double minAngle, CFVector& angles);
    // Targets rescaled towards 2 pi at interior vertices, clamped to [minAngle, pi - minAngle].
    static void ComputeOptimalAngles(const CSubMesh& island, double minAngle, const CFVector& angles3D,
                                     CFVector& targets);
    // One weighted minimum-norm correction; true when some corrected angle left [0, pi].
    static bool SolvePass(const CSubMesh& island, double minAngle, const CFVector& weights,
                          const CFVector& current, CFVector& result);
    // The interior vertices that carry conditions: interior, and on no fill-in.
    static std::vector<unsigned> ConditionVertices(const CSubMesh& island);
    // Normal equations (2V x 2V) of the per-triangle angle equations; rhs zeros.
    static void BuildUVSystem(const CSubMesh& island, double minSine, const CFVector& angles,
                              CSMatrix& normal, CFVector& rhs);
};

} // namespace NOMD
