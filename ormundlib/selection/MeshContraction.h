#pragma once
// Island contraction: a copy of an island's 3D positions shrunk by repeated weighted Laplacian
// smoothing, pulled back where the surface has already shrunk, until the enclosed volume (holes
// capped) falls to 1e-4 of its start. Limbs become thin and tips sharp; the contracted positions feed
// the extremity finder and the skeleton. The island itself is not changed.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/sparse/CSMatrix.h"

#include <vector>

namespace NOMD {

class CProgress;
class CFVector;
class CSubMesh;

// The signed volume enclosed by the island with its holes capped; from the positions when there is
// one per island vertex, else from the vertices' XYZ.
double ComputeIslandVolume(const CSubMesh& island, const std::vector<CVector3>& positions);

// The progress a contraction reports at a volume ratio: a quarter per decade, 1 from 1e-4 on.
double ContractionProgress(double volumeRatio);

struct SMeshContraction {
    // An unbounded contraction stops after this many iterations: the Laplace weight grows tenfold
    // per iteration and leaves the precision of the solve long before it overflows.
    static constexpr unsigned kMaxIterations = 50;

    // Per island vertex (SubID order), relative to the centre of the island's 3D box.
    std::vector<CVector3> Positions;
    double Epsilon = 1e-6;

    // iterationLimit is compared unsigned (-1: no limit but kMaxIterations). False when the engine
    // asks to stop, a solve fails or gives NaN, or the island encloses no volume to contract (flat
    // or open beyond capping); the positions then hold the last completed iteration.
    bool Contract(const CSubMesh& island, CProgress& progress, int iterationLimit);

    // Tips of the contracted island: interior vertices whose angle defect d = 1 - (angle sum) / 2pi
    // lies in [low, high] (outside (high, low) when low > high); with smart, fallbacks for too few.
    // Mesh vertex ids, appended.
    void FindExtremities(const CSubMesh& island, double low, double high, std::vector<unsigned>& out,
                         bool smart) const;
    // The same as island SubIDs.
    void FindExtremityVerts(const CSubMesh& island, double low, double high, std::vector<unsigned>& out,
                            bool smart) const;

    // Steps of Contract. The weights carried from one iteration to the next.
    struct SState {
        std::vector<double> edgeWeights, startAreas, WH;
        double WL = 0, V0 = 0;
        CSMatrix normal; // kept: its solver keeps the analysis of the unchanging pattern
        CSMatrix laplacian; // kept: its storage serves every iteration
    };
    // Positions centred, weights and start volume; false when there is no volume to contract.
    bool Start(const CSubMesh& island, SState& state);
    // The iteration's least-squares system as normal equations: M = A^T A and, per coordinate, A^T b.
    void BuildNormalEquations(const CSubMesh& island, SState& state, CSMatrix& M, std::vector<CFVector>& r) const;
    // One factorisation and three solves, then the weights of the next iteration and the volume
    // ratio reached; false when the solve fails.
    bool Iterate(const CSubMesh& island, SState& state, double& volumeRatio);
    double GetMeanTriangleArea(const CSubMesh& island) const;
    void GetVertexAreas(const CSubMesh& island, const std::vector<CVector3>& positions,
                        std::vector<double>& areas) const;
    // The cotangent Laplacian scaled by WL.
    void BuildLaplacian(const CSubMesh& island, const std::vector<double>& edgeWeights, double WL, CSMatrix& L) const;
    double GetCotanWeight(const CSubMesh& island, unsigned edgeSubID) const;
};

// The extremity fallbacks' helpers. Lowest and highest projection of the vertices on the mean
// absolute edge vector (SubIDs).
void GetExtremeVerts(const CSubMesh& island, unsigned& lowest, unsigned& highest, bool xyz);
CVector3 GetMeanAbsEdgeVector(const CSubMesh& island, const std::vector<unsigned>& edgeSubIDs, bool xyz);
// 1 - (angle between the first two triangles' normals) / pi; 1 for an edge without two triangles.
double GetEdgeFlatness(const class CEdgeUV& edge, bool xyz);

} // namespace NOMD
