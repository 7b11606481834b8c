#pragma once
// One run of the triangulation engine over a polygon: planar subdomains first, then each subdomain
// with four or more corners gets its diagonals, from the convex builder when every corner is convex,
// else from the ear clipper, in the subdomain's plane. Parallel selects TBB loops for the inner
// per-corner and per-edge work; every choice is made after those loops and in order, so both variants
// give the same diagonals.

#include "geometry/triangulate_ears.h"
#include "geometry/triangulate_helpers.h"
#include "geometry/triangulation.h"

#include <set>
#include <utility>
#include <vector>
namespace shapecore {

template <bool Parallel>
class TriangulationRun {
public:
    using Polygon = ComputeTriangulation::PolygonDefinition;
    using LogicalType = TriangulationHelpers::LogicalType;
    using AngleType = TriangulationHelpers::AngleType;

    explicit TriangulationRun(ComputeTriangulation& engine) : e_(engine) {}

    // Fills the engine's diagonal list with n - 3 pairs of corner numbers, or leaves it empty. A run
    // may be used again, with the engine's tolerances set anew: it keeps the lists it grew.
    void ComputeDiagonals(const Point3* corners, int n, bool buildForConvex);
    void SetVersion(ZarnSDK::TriangulationVersionType version) { e_.SetVersion(version); }
    // The corners the lists kept between runs may hold without giving their memory back.
    static constexpr int kKeptCorners = 1 << 14;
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
    struct PlanarState {
        std::vector<Point3> edgeVectors;
        std::vector<float> edgeLengths;
        Point3 wholeNormal;
        std::vector<Point3> cornerNormal;
        // |corner normal . whole normal|, or -kHuge where the edges are too close to parallel.
        std::vector<float> alignment;
        std::set<std::pair<int, int>> usedSplits;
        std::vector<std::size_t> queue;
        std::size_t queueHead = 0;
    };

    bool BuildPlanarSubdomains(std::vector<Polygon>& subs, Writer& out);
    // False when the subdomain is planar and stays as it is.
    bool SplitNonPlanar(std::vector<Polygon>& subs, std::size_t index, Writer& out, PlanarState& state);
    void PrepareSubdomain(Polygon& s, std::size_t index, int base);
    // The diagonals of every subdomain that still has four or more corners.
    void FinishSubdomains(const std::vector<Polygon>& subs, Writer& out);
    // The ear clipper's diagonals of a subdomain, from its corners in its plane.
    void ClipEars(const Polygon& s, Writer& out);

    void WriteEngine(Writer& out, int a, int b) const {
        out.Write(e_.m_pointToCorner[a], e_.m_pointToCorner[b]);
    }

    int FindDiagonalDistalVertexFromDirection(Point3& direction, float& length, int corner,
                                              const Point3& searchDir, const std::vector<int>& corners,
                                              const std::vector<int>& edges, const Point3* points,
                                              const std::vector<Point3>& edgeVectors,
                                              const std::vector<float>& edgeLengths,
                                              const Point3& referenceDir, const Point3& normal,
                                              float rayLength, float contactDist, bool sectorTest,
                                              bool stopAtFirst, geo::span<const LogicalType> logicalTypes);
    bool FindPlanarSplitAtCorner(int (&ends)[2], int (&far)[2], Point3 (&directions)[2], float (&lengths)[2],
                                 int c, const std::vector<int>& corners, const std::vector<int>& edges,
                                 const std::vector<Point3>& edgeVectors,
                                 const std::vector<float>& edgeLengths, const Point3& cornerNormal);
    bool IsPlanarLoopClosureVectorValid(Point3& closing, float& length, int start, int count,
                                        const std::vector<int>& corners, const Point3* points,
                                        const Point3& normal, const Point3& planePoint, float planeTol,
                                        float lineTol, bool checkPlaneSides) const;

    ComputeTriangulation& e_;
    float roundingRoom_ = 0; // well above the rounding of a distance between two of the run's points
    struct Ray {
        Point3 dir;
        float len;
    };
    std::vector<Ray> rays_[2];
    std::vector<unsigned> visitedAt_; // corner position -> the last far-corner search that aimed at it
    unsigned visitRound_ = 0;

    // Lists kept from run to run, so that a run seldom asks for memory.
    // The lists of subdomains no longer used, for the next ones: a subdomain copies its lists
    // when it moves.
    struct SpareLists {
        std::vector<int> vertices, edges;
        std::vector<AngleType> angleTypes;
        std::vector<LogicalType> logicalTypes;
        void Swap(Polygon& s);
    };
    // A new empty subdomain at the end of the list, with lists from the spares.
    Polygon& AddSubdomain(std::vector<Polygon>& subs);
    // Empties the list of subdomains, their lists going to the spares, and keeps as many spares as a
    // run over `corners` corners may use.
    void KeepSubdomainLists(std::vector<Polygon>& subs, int corners);
    std::vector<Polygon> subs_;
    std::vector<SpareLists> spare_;
    PlanarState planar_;
    std::vector<int> subBase_;
    EarClipper clipper_;
    std::vector<double> flat_; // a subdomain's corners in its plane, x and y by turns
    std::vector<int> local_;
};

} // namespace shapecore
