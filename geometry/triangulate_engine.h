#pragma once
// One run of the triangulation engine over a polygon: planar subdomains first, then sub-faces cut at
// reflex and flat corners, then diagonals from non-convex corners, and the single-polygon builders
// for what is left. Parallel selects TBB loops for the inner per-corner and per-edge work; every
// choice is made after those loops and in order, so both variants give the same diagonals.

#include "geometry/triangulate_helpers.h"
#include "geometry/triangulation.h"

#include <vector>

namespace shapecore {

template <bool Parallel>
class TriangulationRun {
public:
    using Polygon = ComputeTriangulation::PolygonDefinition;
    using LogicalType = TriangulationHelpers::LogicalType;

    explicit TriangulationRun(ComputeTriangulation& engine) : e_(engine) {}

    // Fills the engine's diagonal list with n - 3 pairs of corner numbers, or leaves it empty.
    void ComputeDiagonals(const Point3* corners, int n, bool buildForConvex);
    static const std::vector<int>& Diagonals(const ComputeTriangulation& engine) {
        return engine.m_diagonals;
    }

private:
    // Diagonals go to the engine's list in input corner numbers; never past its n - 3 pairs.
    struct Writer {
        std::vector<int>& out;
        int count = 0;
        void Write(int a, int b) {
            if (2 * count + 1 < static_cast<int>(out.size())) {
                out[2 * count] = a;
                out[2 * count + 1] = b;
                ++count;
            }
        }
    };

    // Working edges, per-corner normals and the used diagonals of BuildPlanarSubdomains.
    struct PlanarState;

    bool BuildPlanarSubdomains(std::vector<Polygon>& subs, Writer& out);
    // False when the subdomain is planar and stays as it is.
    bool SplitNonPlanar(std::vector<Polygon>& subs, std::size_t index, Writer& out, PlanarState& state);
    void PrepareSubdomain(Polygon& s, std::size_t index, int base);
    void CutSubfacesAtCorners(Polygon& s, Writer& out);
    void SplitAtNonConvexCorners(std::vector<Polygon>& subs, Writer& out);
    void FinishWithBuilders(const std::vector<Polygon>& subs, Writer& out);

    int AppendEdge(const Point3& direction, const Point3& normal, float length);
    void Reclassify(Polygon& s, int pos, const Point3& normal, bool flatBecomesConvex);
    void WriteEngine(Writer& out, int a, int b) const {
        out.Write(e_.m_pointToCorner[a], e_.m_pointToCorner[b]);
    }

    bool FindTriangularSubfaceDiagonalsAtVertex(int (&counts)[2], Point3 (&directions)[2],
                                                float (&lengths)[2], const Polygon& s, int v) const;
    int FindDiagonalAtCorner(Point3& direction, float& length, const Polygon& s, int j) const;
    int FindDiagonalDistalVertexFromDirection(
        Point3& direction, float& length, int corner, const Point3& searchDir,
        const std::vector<int>& corners, const std::vector<int>& edges, const Point3* points,
        const std::vector<Point3>& edgeVectors, const std::vector<float>& edgeLengths,
        const Point3& referenceDir, const Point3& normal, float rayLength, float contactDist, bool sectorTest,
        bool stopAtFirst, geo::span<const LogicalType> logicalTypes) const;
    bool FindPlanarSplitAtCorner(int (&ends)[2], int (&far)[2], Point3 (&directions)[2], float (&lengths)[2],
                                 int c, const std::vector<int>& corners, const std::vector<int>& edges,
                                 const std::vector<Point3>& edgeVectors,
                                 const std::vector<float>& edgeLengths, const Point3& cornerNormal) const;
    bool IsPlanarLoopClosureVectorValid(Point3& closing, float& length, int start, int count,
                                        const std::vector<int>& corners, const Point3* points,
                                        const Point3& normal, const Point3& planePoint, float planeTol,
                                        float lineTol, bool checkPlaneSides) const;

    ComputeTriangulation& e_;
};

} // namespace shapecore
