#pragma once
// Angle-based flattening of one island: the interior angles a flat layout of its triangles should
// have (a linearised flattening repeated while a correction leaves [0, pi]), and the least-squares
// system that turns those angles into UV positions. Angle vectors hold 3 entries per island
// triangle (corner order of the triangle); island vertex k owns the UV variables 2k and 2k + 1.

#include "ormundlib/sparse/CSMatrix.h"

namespace NOMD {

class CSubMesh;

class CABF {
public:
    // Loops over triangles run in parallel from this many triangles.
    static constexpr unsigned kParallelFrom = 4096;

    static void ComputeAngles(const CSubMesh& island, double minAngle, CFVector& angles);
    // The 3D angles, a triangle's angles below minAngle raised at the expense of its others.
    static void InitAngles(const CSubMesh& island, double minAngle, CFVector& angles);
    // Targets rescaled towards 2 pi at interior vertices, clamped to [minAngle, pi - minAngle].
    static void ComputeOptimalAngles(const CSubMesh& island, double minAngle, const CFVector& angles3D,
                                     CFVector& targets);
    // One weighted minimum-norm correction; true when some corrected angle left [0, pi].
    static bool SolvePass(const CSubMesh& island, double minAngle, const CFVector& weights,
                          const CFVector& current, CFVector& result);
    // Normal equations (2V x 2V) of the per-triangle angle equations; rhs zeros.
    static void BuildUVSystem(const CSubMesh& island, double minSine, const CFVector& angles, CSMatrix& normal,
                              CFVector& rhs);
};

} // namespace NOMD
