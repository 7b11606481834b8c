#pragma once
// Cuts that open the handles of an island, found by flooding its polygons with growing regions
// (fronts). A front whose boundary pinches into several loops splits into one front per loop;
// fronts that meet leave their shared boundary behind, and what stays on the fronts' boundaries
// when nothing is left to absorb is the cut. A disk or a sphere leaves nothing. All indices are
// island SubIDs.

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/kernels/SelectionGeometry.h"

#include <array>
#include <queue>
#include <unordered_set>
#include <utility>
#include <vector>

namespace NOMD {

class CProgress;

struct SFrontPoly {
    bool absorbed = false;
    int front = -1; // the front that last queued it as a candidate
    double key = 0; // the cost it was last queued under
};

struct SFrontEdge {
    bool touched = false; // a polygon on one of its sides is absorbed
    bool onFront = false; // toggled by each absorption that adds it to or removes it from a boundary
    double weight = 0;
    bool blocked = false; // fronts never grow across it
};

class CFrontCutter {
public:
    using IDs = CSubMesh::IDs;

    explicit CFrontCutter(const CSubMesh& island);

    // Resets the state and starts front 0 at polygon 0.
    void InitFronts(const SSeamFactors& factors);
    void StartFront(unsigned poly);
    // Absorbs the polygon into front r; true when it pinched r's boundary (an edge of it on the
    // boundary whose opposite edge was on it too before the polygon came).
    bool AbsorbPoly(unsigned poly, unsigned r, bool force);
    // Front g (on top of the fronts queue) becomes one front per loop: the first keeps g.
    void SplitFront(unsigned g, const std::vector<IDs>& loops);
    double GetPolyCost(unsigned poly) const;
    double GetFrontWeight(unsigned r) const { return frontWeights[r]; }
    // The edges of front r's boundary, or of every front in front order for -1; ascending per front.
    IDs GetFrontEdges(int r) const;
    bool FrontHasEdge(unsigned r, unsigned e) const { return edgeSets[r].count(e) != 0; }
    // Grows the fronts until nothing is left to absorb or the engine asks to stop; reports the share
    // of polygons absorbed on the progress range when given.
    void Propagate(CProgress* progress = nullptr);
    // The cut: every boundary edge once, frontier and hidden-side edges left out with skipFrontier.
    // With the mesh's symmetry plane, edges off the working side are replaced by their mirrors in
    // the island (dropped when the mirror is elsewhere or missing).
    void CollectFrontEdges(IDs& out, bool skipFrontier) const;

    unsigned GetFrontNB() const { return unsigned(edgeSets.size()); }
    const SFrontPoly& GetPoly(unsigned p) const { return polys[p]; }
    const SFrontEdge& GetEdge(unsigned e) const { return edges[e]; }

private:
    using Candidate = std::pair<double, unsigned>;
    using CandidateQueue = std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>>;

    void Push(unsigned r, double key, unsigned poly);
    void Pop(unsigned r);
    // Front g, on top, goes to the bottom of the fronts queue.
    void Sink(unsigned g);
    void Insert(unsigned r, unsigned e);
    void Erase(unsigned r, unsigned e);
    unsigned PolyAcross(unsigned e, unsigned poly) const;
    // The front's edges in groups that share vertices, as CSubMesh::GroupConnectedEdges makes them.
    void GroupFrontLoops(const IDs& front, std::vector<IDs>& groups);
    // Front r's boundary as loops, split where loops touch at a vertex.
    void SplitBoundaryLoops(unsigned r, std::vector<IDs>& loops) const;
    // The polygon between fan edges k and k + 1 of the vertex is absorbed.
    bool AbsorbedBetween(const CVertexUV& vert, unsigned k) const;

    const CSubMesh& island;
    std::vector<IDs> polyEdges; // per polygon its edge SubIDs in the polygon's order, -1 outside
    // per edge the polygons (SubIDs) of its first and second triangle, -1 where none
    std::vector<std::array<unsigned, 2>> edgePolys;
    std::vector<std::array<unsigned, 2>> edgeEnds; // vertex SubIDs
    std::vector<IDs> vertEdges;                    // per vertex its edge SubIDs in fan order
    std::vector<char> groupMarks;
    std::vector<SFrontPoly> polys;
    std::vector<SFrontEdge> edges;
    std::priority_queue<std::pair<double, int>> fronts;
    std::vector<CandidateQueue> candidates;
    std::vector<std::unordered_set<unsigned>> edgeSets;
    std::vector<double> frontWeights; // each set's weight, kept as edges come and go
    std::vector<unsigned> visits;
    std::vector<char> pinched;
    std::size_t pending = 0; // candidates in all queues
    unsigned absorbedNB = 0;
};

// Replaces out by the island's handle cut.
void CutHandles(const CSubMesh& island, CSubMesh::IDs& out, const SSeamFactors& factors,
                CProgress* progress = nullptr);

} // namespace NOMD
