#pragma once
// The building blocks of the local/global distortion solver on one island: each triangle laid out
// isometrically in its own plane, a cotangent-weighted Laplacian of the UV variables, the target
// linear map of every triangle (a blend of the closest similarity and the closest rotation of its
// current map), the right-hand side of the global step, and the island's UV area with its
// gradient. UV vectors hold u at 2k and v at 2k + 1 for island vertex k.

#include "ormundlib/math/CMatrix2.h"
#include "ormundlib/math/CVector2.h"
#include "ormundlib/sparse/CSMatrix.h"

#include <vector>

namespace NOMD {

class CSubMesh;
class CEdgeUV;

class CIsomap {
public:
    struct CGeoTri2 {
        CVector2 P[3];
    };
    static constexpr unsigned kParallelFrom = 4096;

    // geo := T layouts from XYZ (or UVW); with useDensity and a "Density" of one factor per island
    // polygon, each layout scaled by its polygon's factor. Returns false when a "Density" was asked
    // for but does not cover the island's polygons (it is then not used).
    static bool BuildGeoTris(const CSubMesh& island, std::vector<CGeoTri2>& geo, bool fromXYZ,
                             bool useDensity);
    static void BuildLaplacian(const CSubMesh& island, CSMatrix& L, double minAngle);
    static void ComputeLs(const CSubMesh& island, const CFVector& uv, std::vector<CMatrix2>& Ls,
                          const std::vector<CGeoTri2>& geo, double mix, double scale);
    static void ComputeRhs(const CSubMesh& island, const std::vector<CMatrix2>& Ls,
                           const std::vector<CGeoTri2>& geo, CFVector& rhs, double minAngle, double scale);
    // The weighted sides ComputeRhs visits, per island vertex, made once for the iterations of a solve
    // (the weights depend on the 3D angles only).
    struct SFanWeights {
        struct SEntry {
            unsigned other, tri, cornerI, cornerJ;
            double w;
        };
        std::vector<unsigned> starts; // entries of vertex i: [starts[i], starts[i + 1])
        std::vector<SEntry> entries;
    };
    static SFanWeights BuildFanWeights(const CSubMesh& island, double minAngle);
    static void ComputeRhs(const CSubMesh& island, const std::vector<CMatrix2>& Ls,
                           const std::vector<CGeoTri2>& geo, CFVector& rhs, const SFanWeights& weights,
                           double scale);
    static double ComputeSurf(const CSubMesh& island, const CFVector& uv);
    static CFVector ComputeSurfGrad(const CSubMesh& island, const CFVector& uv);

    // The cotangent weight of the triangle (island SubID) for its side at position p; false when the
    // opposite angle is 0 or pi.
    static bool CotWeight(const CSubMesh& island, unsigned triSubID, unsigned side, double minAngle,
                          double& w);
    // Calls visit(edge) for the edges of the vertex's fan, the closing edge that repeats the first
    // one's ends left out.
    template <class Visit>
    static void ForFan(const CSubMesh& island, unsigned vertSubID, Visit visit);
};

} // namespace NOMD
