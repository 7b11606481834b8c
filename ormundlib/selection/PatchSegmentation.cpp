/*
 * Divides an island's polygons into connected-growing patches and returns the edges between them.
 * One region starts at each seed polygon, and the region with the lowest accumulated cost takes
 * its cheapest neighbouring polygon, step after step, until the candidate heaps are empty. The
 * seeds then move to a polygon deep inside their patch and the growth starts afresh, until enough
 * seeds stay put or the passes run out. Costs combine curvature, shared edge length and centroid
 * distance, lowered by an optional protection map. Curvature and protection must be filled in
 * before the first pass, and the borders are read from the regions of the last one.
 */
#include "ormundlib/selection/PatchSegmentation.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/mesh/PolygonMeasures.h"

#include <cmath>
#include <limits>
#include <utility>

namespace NOMD {

namespace {

// Serves as the key of a region with nothing left to take, which sends it behind the others, and
// as the distance of a polygon not reached yet.
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr unsigned kFrontierOrSeam = MeshFlags::kEdgeFrontier | MeshFlags::kEdgeOpening;

// Orders the regions by what they have absorbed so far, smallest first. This keeps the patches
// growing side by side instead of one running ahead.
struct SRegionKey {
    double Cost;
    unsigned Region;
    bool operator>(const SRegionKey& o) const { return Cost > o.Cost; }
};
using RegionQueue = std::priority_queue<SRegionKey, std::vector<SRegionKey>, std::greater<SRegionKey>>;

// The state of one segmentation.
struct SSegmenter {
    // The island, the parameters and the regions are references, so they must outlive the
    // segmenter; growth writes straight into the caller's regions.
    const CSubMesh& island;
    const SSegmentationParams& params;
    // Both are indexed by island polygon SubID and stay fixed during the passes.
    std::vector<double> curvature, protection;
    std::vector<SPatchRegion>& regions;
    RegionQueue global;

    // The island polygon of the edge's triangle at position t, or -1.
    unsigned PolyOf(const CEdgeUV& edge, unsigned t) const {
        return t < edge.GetTriNB() ? island.GetPolySubID(edge.GetTri(t).polyID) : kNoID;
    }
    unsigned EdgeSub(const CPolyUV& poly, unsigned i) const { return island.GetEdgeSubID(poly.GetEdgeID(i)); }

    // Splits the outline of q into the length lying on R's boundary and the rest. A unit square
    // touching R along one side gives 1 and 3. An edge outside the island counts as rest.
    std::pair<double, double> SplitPolyEdgeLength(const SPatchRegion& R, unsigned q) const {
        double in = 0, out = 0;
        const CPolyUV& poly = island.GetPoly(q);
        for (unsigned i = 0; i < poly.GetVertNB(); ++i) {
            const double len = poly.GetEdge(i).GetLength3D();
            const unsigned e = EdgeSub(poly, i);
            (e != kNoID && R.BoundaryEdges.count(e) ? in : out) += len;
        }
        return {in, out};
    }

    // Terms with a zero weight add nothing, whatever their ratio.
    double PatchCandidateCost(const SPatchRegion& R, unsigned f, unsigned q) const {
        const auto [in, out] = SplitPolyEdgeLength(R, q);
        double c = params.GaussWeight != 0 ? params.GaussWeight * curvature[q] : 0;
        if (params.EdgeLoWeight != 0)
            c += params.EdgeLoWeight * out / in;
        if (params.DistWeight != 0)
            c += params.DistWeight * GetPolygonArea(island.GetPoly(q), true) /
                 (in * GetPolygonCentroidDistance(island.GetPoly(f), island.GetPoly(q), true));
        return c * (1 - protection[q]);
    }

    // Answers with the lowest region number when several regions have the polygon as a candidate.
    int FindCandidateRegion(unsigned poly) const {
        for (unsigned r = 0; r < regions.size(); ++r)
            if (regions[r].Candidates.count(poly))
                return int(r);
        return -1;
    }
    bool AllCandidateQueuesEmpty() const {
        for (const SPatchRegion& r : regions)
            if (!r.CandidateHeap.empty())
                return false;
        return true;
    }
    // Replaces the key of the region on top, so a region stays in the queue exactly once. Nothing
    // may be pushed to the queue between reading the top and this call, or another region could be
    // rekeyed.
    void RekeyTopRegion(double cost) {
        const unsigned r = global.top().Region;
        global.pop();
        global.push({cost, r});
    }
    // A cost that is not a number never enters a heap: it would break the heap's order.
    static void AddCandidate(SPatchRegion& R, unsigned w, double cost) {
        if (!std::isfinite(cost))
            return;
        R.Candidates.insert(w);
        R.CandidateHeap.push({cost, w});
        R.CandidateCost[w] = cost;
    }

    // Starts from nothing on each pass: the regions of the pass before are dropped. A polygon may
    // become a candidate of several regions here; the first to take it wins, as growth checks for
    // an owner.
    void InitPatchRegions(const CSubMesh::IDs& seeds) {
        regions.clear();
        global = {};
        for (const unsigned s : seeds) {
            SPatchRegion R;
            R.Polys.insert(s);
            R.Seed = s;
            const CPolyUV& poly = island.GetPoly(s);
            for (unsigned i = 0; i < poly.GetVertNB(); ++i)
                if (const unsigned e = EdgeSub(poly, i); e != kNoID && !(island.GetEdge(e).flags & MeshFlags::kEdgeDiagonal))
                    R.BoundaryEdges.insert(e);
            // The boundary has to be complete before this loop, because the candidate costs
            // measure the length shared with it.
            for (const unsigned e : R.BoundaryEdges) {
                const CEdgeUV& edge = island.GetEdge(e);
                if (edge.GetTriNB() < 2 || (edge.flags & MeshFlags::kEdgeOpening))
                    continue;
                unsigned w = PolyOf(edge, 0);
                if (w == s)
                    w = PolyOf(edge, 1);
                if (w == kNoID)
                    continue;
                AddCandidate(R, w, PatchCandidateCost(R, s, w));
            }
            regions.push_back(std::move(R));
            global.push({0, unsigned(regions.size() - 1)});
        }
    }

    // Lets the region with the lowest key take one polygon, or tidies its heap and returns. A
    // return without a new key leaves the region on top for the next step.
    void GrowPatchStep() {
        const SRegionKey top = global.top();
        SPatchRegion& R = regions[top.Region];
        if (R.CandidateHeap.empty()) {
            RekeyTopRegion(kLargest);
            return;
        }
        for (;;) {
            const SPatchRegion::SEntry entry = R.CandidateHeap.top();
            const auto rec = R.CandidateCost.find(entry.Poly);
            // Entries are not updated in place, so one that differs from the recorded cost is
            // outdated and is thrown away.
            if (entry.Cost == (rec == R.CandidateCost.end() ? 0 : rec->second))
                break;
            R.CandidateHeap.pop();
            if (R.CandidateHeap.empty())
                return;
        }
        const unsigned q = R.CandidateHeap.top().Poly;
        // Another region may have taken q since it was queued. The entry of a polygon this region
        // took itself also ends here, since it is not popped when the polygon is taken.
        if (FindPolyOwner(regions, q) != -1) {
            R.CandidateHeap.pop();
            R.Candidates.erase(q);
            return;
        }
        R.Polys.insert(q);
        R.Candidates.erase(q);
        const CPolyUV& poly = island.GetPoly(q);
        CSubMesh::IDs remembered;
        for (unsigned i = 0; i < poly.GetVertNB(); ++i) {
            const unsigned le = EdgeSub(poly, i);
            if (le == kNoID)
                continue;
            const CEdgeUV& edge = island.GetEdge(le);
            if (edge.flags & MeshFlags::kEdgeDiagonal)
                continue;
            if (edge.flags & kFrontierOrSeam) {
                R.BoundaryEdges.insert(le);
            } else if (R.HasPoly(PolyOf(edge, 0)) && R.HasPoly(PolyOf(edge, 1))) {
                R.BoundaryEdges.erase(le);
            } else {
                R.BoundaryEdges.insert(le);
                remembered.push_back(le);
            }
        }
        // The new neighbours are costed in a second loop, after the boundary is final; costs taken
        // during the first would depend on the order of q's edges.
        const unsigned self = top.Region;
        for (const unsigned le : remembered) {
            const CEdgeUV& edge = island.GetEdge(le);
            unsigned w = PolyOf(edge, 0), f = PolyOf(edge, 1);
            if (w == kNoID || f == kNoID)
                continue;
            // After this f is the polygon inside the region and w the one outside it.
            if (R.HasPoly(w))
                std::swap(w, f);
            if (FindPolyOwner(regions, w) != -1) {
                R.Candidates.erase(w);
                continue;
            }
            const int other = FindCandidateRegion(w);
            if (other == int(self)) {
                // A candidate reached over a further edge becomes ten times cheaper, 3 turning
                // into 0.3, which fills notches early.
                const double c = R.SetCandidateCost(w, 0.1, true);
                if (!std::isfinite(c))
                    R.Candidates.erase(w);
            } else if (other == -1) {
                AddCandidate(R, w, PatchCandidateCost(R, f, w));
            } else {
                // For a polygon another region already waits for, that region's cost is first
                // scaled by its own edge ratio: a cost of 2 with lengths 3 and 1 becomes 6. This
                // region joins in only if it is cheaper or the scaled cost is not finite. The
                // other region keeps its candidate, so the two compete.
                SPatchRegion& O = regions[unsigned(other)];
                const auto [in, out] = SplitPolyEdgeLength(O, w);
                const double E = O.SetCandidateCost(w, out / in, true);
                const double G = PatchCandidateCost(R, f, w);
                if (E > G || !std::isfinite(E))
                    AddCandidate(R, w, G);
            }
        }
        // The key grows by the price of q: 2.5 plus a cost of 0.5 gives 3, and regions below 3 go
        // first.
        const auto rec = R.CandidateCost.find(q);
        RekeyTopRegion(top.Cost + (rec == R.CandidateCost.end() ? 0 : rec->second));
    }

    void GrowPatchRegions(const CSubMesh::IDs& seeds) {
        InitPatchRegions(seeds);
        while (!AllCandidateQueuesEmpty())
            GrowPatchStep();
    }

    // Alternates growth and moving of the seeds. The similarity is the whole percentage of seeds
    // unchanged since the pass before, so 7 of 9 give 77; the first pass compares with -1 and
    // gives 0. The test comes before the seeds move, so on return the regions match the seeds. The
    // seed list must not be empty.
    void RunPatchIterations(CSubMesh::IDs& seeds) {
        std::vector<unsigned> prev(seeds.size(), kNoID);
        // A budget of 0 or less is one pass: as an unsigned budget it could run for ever.
        const unsigned budget = params.Iterations < 1 ? 1u : unsigned(params.Iterations);
        for (unsigned pass = 1;; ++pass) {
            GrowPatchRegions(seeds);
            unsigned same = 0;
            for (unsigned j = 0; j < seeds.size(); ++j)
                same += seeds[j] == prev[j];
            const unsigned similarity = unsigned(double(same) / double(seeds.size()) * 100);
            if (similarity >= params.SimilarityMin || pass >= budget)
                return;
            prev = seeds;
            for (unsigned j = 0; j < regions.size(); ++j)
                if (!regions[j].Polys.empty())
                    if (const unsigned c = PatchCentrePolygon(island, regions, j); c != kNoID)
                        seeds[j] = c;
        }
    }
};

} // namespace

// Records the new cost and pushes a matching entry, which outdates the older ones. A missing cost
// counts as 0 when multiplying. A result that is not finite is returned but not stored, so the
// former cost stays in force.
double SPatchRegion::SetCandidateCost(unsigned poly, double value, bool multiply) {
    const auto rec = CandidateCost.find(poly);
    const double c = multiply ? value * (rec == CandidateCost.end() ? 0 : rec->second) : value;
    if (!std::isfinite(c))
        return c;
    CandidateCost[poly] = c;
    CandidateHeap.push({c, poly});
    return c;
}

// Spreads the seeds by rounding (P - 1) k / K down: 101 polygons and 4 patches give 0, 25, 50 and
// 75. polyNB must be at least 1, which the caller's check of the patch count ensures.
CSubMesh::IDs EvenPatchSeeds(unsigned polyNB, unsigned patchNB) {
    CSubMesh::IDs seeds;
    for (std::uint32_t k = 0; k < patchNB; ++k) // 64 bits: (P - 1) k overflows 32
        seeds.push_back(unsigned(std::uint64_t(polyNB - 1) * k / patchNB));
    return seeds;
}

int FindPolyOwner(const std::vector<SPatchRegion>& regions, unsigned poly) {
    for (unsigned r = 0; r < regions.size(); ++r)
        if (regions[r].HasPoly(poly))
            return int(r);
    return -1;
}

// Looks for a polygon far from the patch's border by walking inward from the polygons along it. In
// a 3 x 3 patch of squares the eight outer ones are marked, the middle one is alone in the heap
// and is returned at once.
unsigned PatchCentrePolygon(const CSubMesh& island, const std::vector<SPatchRegion>& regions, unsigned region) {
    const SPatchRegion& R = regions[region];
    if (R.Polys.size() == 1)
        return *R.Polys.begin();
    const unsigned np = island.GetPolyNB();
    const auto polyOf = [&](const CEdgeUV& edge, unsigned t) {
        return t < edge.GetTriNB() ? island.GetPolySubID(edge.GetTri(t).polyID) : kNoID;
    };
    // A marked polygon is not entered again, so the border polygons act as a wall that keeps the
    // walk inside the patch.
    std::vector<char> marked(np, 0);
    for (const unsigned e : R.BoundaryEdges) {
        const CEdgeUV& edge = island.GetEdge(e);
        const unsigned first = polyOf(edge, 0);
        const unsigned p = (edge.flags & kFrontierOrSeam) || R.HasPoly(first) ? first : polyOf(edge, 1);
        if (p != kNoID)
            marked[p] = 1;
    }
    using Entry = std::pair<double, unsigned>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    std::vector<double> dist(np, kLargest);
    unsigned lowestMarked = kNoID;
    for (unsigned b = 0; b < np; ++b) {
        if (!marked[b])
            continue;
        if (lowestMarked == kNoID)
            lowestMarked = b;
        const CPolyUV& poly = island.GetPoly(b);
        for (unsigned i = 0; i < poly.GetVertNB(); ++i) {
            const unsigned nid = poly.GetNeighbourPolyID(i);
            const unsigned n = nid == kNoID ? kNoID : island.GetPolySubID(nid);
            if (n == kNoID || marked[n] || !R.HasPoly(n))
                continue;
            const double d = GetPolygonCentroidDistance(poly, island.GetPoly(n), true);
            if (d < dist[n]) {
                dist[n] = d;
                heap.push({d, n});
            }
        }
    }
    // A patch whose polygons all touch its border has no inside; the lowest of them then stands
    // in, or -1 if none was marked, which the caller tests for.
    if (heap.empty())
        return lowestMarked;
    unsigned last = heap.top().second;
    // Takes the nearest entry and pushes its unmarked neighbours with the distance added up. A
    // polygon can be queued more than once, and later copies are skipped by the mark. The last
    // entry left is the farthest one still waiting, and that is the answer.
    while (heap.size() > 1) {
        const auto [x, e] = heap.top();
        heap.pop();
        last = e;
        if (heap.size() == 1)
            break;
        if (x == 0 || marked[e])
            continue;
        // Distances in 3D: the UVs may be collapsed.
        const CPolyUV& poly = island.GetPoly(e);
        for (unsigned i = 0; i < poly.GetVertNB(); ++i) {
            const unsigned le = island.GetEdgeSubID(poly.GetEdgeID(i));
            if (le == kNoID || island.IsFrontierEdge(le) || island.IsOpeningEdge(le))
                continue;
            const CEdgeUV& edge = island.GetEdge(le);
            unsigned nb = polyOf(edge, 0);
            if (nb == e)
                nb = polyOf(edge, 1);
            if (nb == kNoID || marked[nb])
                continue;
            heap.push({x + GetPolygonCentroidDistance(poly, island.GetPoly(nb), true), nb});
        }
        marked[e] = 1;
    }
    return heap.empty() ? last : heap.top().second;
}

// Appends SubIDs in ascending order. A polygon without a region counts as owner -1, so its edge
// towards a patch is a border too. Between regions 2 and 5 an edge passes with filter 5 or -1, but
// not with 3.
void ExtractPatchBorders(const CSubMesh& island, const std::vector<SPatchRegion>& regions, CSubMesh::IDs& out,
                         int filter) {
    for (unsigned i = 0; i < island.GetEdgeNB(); ++i) {
        const CEdgeUV& edge = island.GetEdge(i);
        if (edge.GetTriNB() < 2 || island.IsOpeningEdge(i))
            continue;
        const auto owner = [&](unsigned t) {
            const unsigned p = island.GetPolySubID(edge.GetTri(t).polyID);
            return p == kNoID ? -1 : FindPolyOwner(regions, p);
        };
        const int o0 = owner(0), o1 = owner(1);
        if (o0 != o1 && (filter == -1 || filter == o0 || filter == o1))
            out.push_back(i);
    }
}

void SegmentIslandPatches(std::vector<SPatchRegion>& regions, const CSubMesh& island, CProgress&,
                          CSubMesh::IDs& out, const SSegmentationParams& params, CSubMesh::IDs seeds) {
    const std::uint32_t K = params.PatchNum, P = island.GetPolyNB();
    // An impossible patch count leaves both outputs as they were. The check also guarantees at
    // least one polygon and one seed for the steps below.
    if (K < 1 || K > P)
        return;
    if (seeds.empty())
        seeds = EvenPatchSeeds(P, K);
    // The seeds given by a caller set the number of regions, even if it differs from K. They were
    // passed by value, so moving them does not reach the caller's list.
    SSegmenter s{island, params, std::vector<double>(P, 0.0), std::vector<double>(P, 0.0), regions, {}};
    std::vector<unsigned> tris;
    for (unsigned p = 0; p < P; ++p) {
        island.GetPoly(p).GetTriIDs(tris);
        for (const unsigned t : tris)
            if (island.GetTriSubID(t) != kNoID)
                s.curvature[p] += island.GetMesh().GetTri(t).GetNormalSolidAngle(false);
    }
    if (!params.ProtectMapName.empty() && island.Exists(params.ProtectMapName)) {
        const std::vector<double> values = island.GetDoubles(params.ProtectMapName);
        // A map of another size is ignored and the protection stays 0. Otherwise a polygon gets
        // the mean over its corners in the island: values 1, 1, 0, 0 give 0.5 and halve its cost.
        if (values.size() == island.GetVertNB())
            for (unsigned p = 0; p < P; ++p) {
                const CPolyUV& poly = island.GetPoly(p);
                double sum = 0;
                unsigned n = 0;
                for (unsigned k = 0; k < poly.GetVertNB(); ++k)
                    if (const unsigned id = poly.GetVertID(k); id != kNoID)
                        if (const unsigned v = island.GetVertSubID(id); v != kNoID)
                            sum += values[v], ++n;
                s.protection[p] = n ? sum / n : 0;
            }
    }
    s.RunPatchIterations(seeds);
    ExtractPatchBorders(island, regions, out, -1);
}

} // namespace NOMD
