#pragma once
// One run of the triangulation engine over a polygon: planar subdomains first, then sub-faces cut at
// reflex and flat corners, then diagonals from non-convex corners, and the single-polygon builders
// for what is left. Parallel selects TBB loops for the inner per-corner and per-edge work; every
// choice is made after those loops and in order, so both variants give the same diagonals. Large
// polygons keep their edges in a grid, so that a search tests only the edges near its segment.

#include "geometry/triangulate_grid.h"
#include "geometry/triangulate_helpers.h"
#include "geometry/triangulate_slots.h"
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

    // A subdomain while sub-faces are cut from it: its corners as a ring that a cut unlinks in
    // constant time. Slot k holds the corner that was at position k when the cuts began, so slots
    // follow the order of positions; the head is the corner at position 0.
    struct CornerRing {
        std::vector<int> vertex, edge, prev, next;
        std::vector<AngleType> type;
        std::vector<LogicalType> logical;
        std::vector<char> alive;
        int head = 0, count = 0;
        int sub = 0;   // the subdomain's position in the list
        Point3 normal; // of the subdomain's plane
        // The corner classification's view of the ring.
        int Count() const { return count; }
        int Prev(int k) const { return prev[k]; }
        int Next(int k) const { return next[k]; }
        int Edge(int k) const { return edge[k]; }
        int Step(int k, int steps) const;
    };
    // Why a corner's sub-face search failed, so that a later cut tells whether it may succeed now:
    // the flat corners passed on each side, and the corner whose edge crossed each side's closing
    // diagonal (-1 for a side refused by its own corners).
    struct SubfaceTrial {
        int flats[2] = {0, 0};
        int crossing[2] = {-1, -1};
    };

    bool BuildPlanarSubdomains(std::vector<Polygon>& subs, Writer& out);
    // False when the subdomain is planar and stays as it is.
    bool SplitNonPlanar(std::vector<Polygon>& subs, std::size_t index, Writer& out, PlanarState& state);
    void PrepareSubdomain(Polygon& s, std::size_t index, int base);
    void CutSubfacesAtCorners(Polygon& s, Writer& out);
    // Cuts sub-faces at the corners of one class while any has one.
    void CutSubfacesOfClass(CornerRing& ring, AngleType cls, Writer& out);
    // Cuts the sub-faces found at v; `changed` receives v, the far corners and the corners cut off.
    void CutSubfacesAt(CornerRing& ring, int v, const int (&counts)[2], const Point3 (&dirs)[2],
                       const float (&lens)[2], Writer& out, std::vector<int>& changed);
    void BuildEdgeGrid(const std::vector<Polygon>& subs);
    void InsertEdge(int edge);
    // Engine edge -> its position in its subdomain, for the grid's candidates. A removal of corners from the
    // subdomain is kept as a shift of the positions behind it, so that a split need not number all edges
    // again.
    void IndexEdgePositions(const Polygon& s);
    void RecordRemoval(int start, int count, int corners);
    int PositionOf(int edge) const;
    void SplitAtNonConvexCorners(std::vector<Polygon>& subs, Writer& out);
    // What a far-corner search read, ray by ray, so that a later cut tells whether a failed search may
    // succeed now: a box holding every point at which an edge could be hit no later than the ray's
    // nearest hit; the stretch of the ray from `from` to `to`, within `band` of which an edge outside
    // the parallel tolerance is met, and the ray's origin and direction; that hit's edge, and the
    // engine point at the end of it whose corner the hit read (-1 for a hit inside the edge, which
    // reads only the edge and the points at its ends).
    struct RayRecord {
        Point3 lo, hi;
        Point3 from, to, origin, dir;
        float band = 0;
        int hitEdge = -1;
        int readEnd = -1;
    };
    // A corner's failed search in SplitAtNonConvexCorners: its engine point, its rays in the log and
    // the box around all of theirs.
    struct FailedSearch {
        int point;
        std::size_t first, count;
        Point3 lo, hi;
        int edge; // the subdomain's edge leaving the corner, which keeps it while the search stands
    };
    // The failed searches of one subdomain, found by what a split may change of them: the edges
    // their rays hit, the engine points at those edges' ends and at the corner searched from, and
    // the boxes of the rays.
    struct Failures {
        std::vector<FailedSearch> list;
        std::vector<RayRecord> log;
        std::vector<int> latest;    // engine point -> its latest failed search in the list
        std::vector<unsigned> seen; // failed search -> the last split that looked at it
        unsigned split = 0;
        int uAxis = 0, vAxis = 1; // the coordinates the boxes are kept by
        BoxGrid::Lists byEdge, byPoint;
        BoxGrid boxes;
        void Clear();
        void Add(const FailedSearch& f);
    };
    // Lets the corners of subdomain `sub` whose failed searches the split at its positions pj and pd
    // may have changed be searched again; `moved` holds the edges that left the subdomain.
    // Returns the lowest position among the corners let go.
    int ForgetChangedFailures(Failures& failures, std::vector<int>& failedIn, const Polygon& s, int pj,
                              int pd, int sub, const std::vector<int>& moved);
    void FinishWithBuilders(const std::vector<Polygon>& subs, Writer& out);

    // A new engine edge from the engine point `start`, held by the subdomain `owner`, in the grid
    // unless `toGrid` is false.
    int AppendEdge(int start, const Point3& direction, const Point3& normal, float length, int owner,
                   bool toGrid = true);
    void Reclassify(Polygon& s, int pos, const Point3& normal, bool flatBecomesConvex);
    void Reclassify(CornerRing& ring, int slot);
    void WriteEngine(Writer& out, int a, int b) const {
        out.Write(e_.m_pointToCorner[a], e_.m_pointToCorner[b]);
    }

    bool FindTriangularSubfaceDiagonalsAtVertex(int (&counts)[2], Point3 (&directions)[2],
                                                float (&lengths)[2], const CornerRing& ring, int v,
                                                SubfaceTrial& trial);
    // A slot of the ring whose edge crosses the closing diagonal from v, among all edges but the
    // forward run of slots from `first` to `last`; -1 when none does.
    int FindCrossingEdge(const CornerRing& ring, int v, const Point3& direction, float length, int first,
                         int last, int tests);
    int FindDiagonalAtCorner(Point3& direction, float& length, const Polygon& s, int j);
    int FindDiagonalDistalVertexFromDirection(
        Point3& direction, float& length, int corner, const Point3& searchDir,
        const std::vector<int>& corners, const std::vector<int>& edges, const Point3* points,
        const std::vector<Point3>& edgeVectors, const std::vector<float>& edgeLengths,
        const Point3& referenceDir, const Point3& normal, float rayLength, float contactDist, bool sectorTest,
        bool stopAtFirst, geo::span<const LogicalType> logicalTypes, bool useGrid = false);
    void LogRay(const Point3& origin, const Point3& dir, float reach, float contactDist, float nearest,
                int hitPos, int readPos, const std::vector<int>& corners, const std::vector<int>& edges);
    bool FindPlanarSplitAtCorner(int (&ends)[2], int (&far)[2], Point3 (&directions)[2], float (&lengths)[2],
                                 int c, const std::vector<int>& corners, const std::vector<int>& edges,
                                 const std::vector<Point3>& edgeVectors,
                                 const std::vector<float>& edgeLengths, const Point3& cornerNormal);
    bool IsPlanarLoopClosureVectorValid(Point3& closing, float& length, int start, int count,
                                        const std::vector<int>& corners, const Point3* points,
                                        const Point3& normal, const Point3& planePoint, float planeTol,
                                        float lineTol, bool checkPlaneSides) const;

    ComputeTriangulation& e_;
    EdgeGrid grid_;
    std::vector<int> edgeStart_; // engine edge -> the engine point it starts at
    // Engine edge -> the subdomain that holds it (-1 once none does) and its position there, or its
    // slot in the ring of sub-face cuts. The grid lets go of the edges of subdomains before liveFrom_,
    // which no search asks about again.
    struct EdgeHolder {
        int sub = -1;
        int place = 0;
        int since = 0; // the removals after which `place` holds
    };
    std::vector<EdgeHolder> edgeHolder_;
    struct Removal {
        int start, count;
    };
    std::vector<Removal> removals_;
    int searchSub_ = -1; // the subdomain whose edges a far-corner search reads from the grid
    int liveFrom_ = 0;
    float longestEdge_ = 0;
    float roundingRoom_ = 0; // well above the rounding of a distance between two engine points
    struct Ray {
        Point3 dir;
        float len;
    };
    std::vector<Ray> rays_[2];
    std::vector<unsigned> visitedAt_; // corner position -> the last far-corner search that aimed at it
    unsigned visitRound_ = 0;
    std::vector<RayRecord>* rayLog_ = nullptr; // set while the searches' rays are wanted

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
    CornerRing ring_;
    struct ClassCuts {
        SlotSet pending;
        std::vector<int> crossedHead;
        std::vector<std::pair<int, int>> crossedBy;
        std::vector<int> changed;
    } classCuts_;
    Failures failures_;
    std::vector<int> failedIn_, moved_, closing_, local_;
};

} // namespace shapecore
