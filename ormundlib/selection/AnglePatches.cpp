/*
 * Splits an island into patches of polygons facing much the same way, and returns the edges
 * between those patches. Patches are grown by flooding across edges, turned into a map from
 * polygon to patch, and thinned by merging small ones into the neighbour with the longest common
 * border; the border edges are then read off the map. Polygons and edges are numbered within the
 * island, and -1 in the map means no patch. Both merging methods record their merges in a union
 * structure and rewrite the map once at the end, so until then the map holds the old patch
 * numbers.
 */
#include "ormundlib/selection/AnglePatches.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/mesh/PolygonMeasures.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/util/CEx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <queue>
#include <unordered_map>

namespace NOMD {

namespace {

// The island-local polygons on both sides of an edge with exactly two triangles; false otherwise.
bool Sides(const CSubMesh& island, const CEdgeUV& e, unsigned& p0, unsigned& p1) {
    // Border edges and edges of three or more triangles have no clear pair of sides. When the
    // result is false, p0 and p1 are left untouched.
    if (e.GetTriNB() != 2)
        return false;
    p0 = island.GetPolySubID(e.GetTri(0).polyID);
    p1 = island.GetPolySubID(e.GetTri(1).polyID);
    return true;
}

// A polygon number beyond the map reads as unassigned, so callers need not test the range first.
std::int32_t PatchOf(const PatchMap& map, unsigned poly) {
    return poly < map.size() ? map[poly] : -1;
}

// Asked at every merge. A stop ends the merging only, and the merges already made are kept.
bool StopAsked(const CSubMesh& island) {
    try {
        return island.GetMesh().GetOwnerOrmund().ShouldStop();
    } catch (const CEx&) {
        return false; // an island outside an engine has no one to ask
    }
}

// One more than the highest patch number, or 0 when nothing is assigned. Numbers without polygons
// are included, so it can size arrays indexed by patch.
unsigned PatchNB(const PatchMap& map) {
    std::uint32_t top = 0;
    for (const std::int32_t p : map)
        if (p >= 0)
            top = std::max(top, std::uint32_t(p) + 1);
    return top;
}

// Passes on only fractions whose thousandths, cut to an integer, are a multiple of 100: 0.3004 is
// reported and 0.35 is not. This spares the progress object a call at every merge.
void ReportTenths(CProgress& progress, double fraction) {
    if (int(fraction * 1000) % 100 == 0)
        progress.SetProgress(fraction);
}

} // namespace

// Floods breadth first from the lowest unassigned polygon, so every polygon ends in exactly one
// patch. With normals turning 0, 10, 20 and 30 degrees along a strip and a limit of 15 degrees,
// comparing with the seed gives two patches of two. Comparing with the neighbour gives a single
// patch, because each step is only 10.
void GrowAnglePatches(const CSubMesh& island, double angle, PatchList& patches, bool compareWithSeed) {
    patches.clear();
    const unsigned n = island.GetPolyNB();
    std::vector<char> unassigned(n, 1);
    for (unsigned seed = 0; seed < n; ++seed) {
        if (!unassigned[seed])
            continue;
        const CVector3 seedNormal = island.GetPoly(seed).GetNormal(true).Normalize();
        patches.emplace_back();
        std::deque<unsigned> queue = {seed};
        while (!queue.empty()) {
            const unsigned w = queue.front();
            queue.pop_front();
            // Queued again by another neighbour before its turn: its neighbours are queued already.
            if (!unassigned[w])
                continue;
            patches.back().insert(w);
            // Marked when taken from the queue rather than when put in, which is why a polygon can
            // be queued twice.
            unassigned[w] = 0;
            const CPolyUV& poly = island.GetPoly(w);
            const unsigned wID = island.GetPolyIDs()[w];
            for (unsigned k = 0; k < poly.edges.size(); ++k) {
                const CEdgeUV& e = island.GetMesh().GetEdge(poly.edges[k]);
                if (e.GetTriNB() != 2)
                    continue;
                // Edges name polygons by mesh-wide ids, so the other side is found with wID and
                // then translated to the island's numbering.
                const unsigned j = e.GetTri(0).polyID == wID ? e.GetTri(1).polyID : e.GetTri(0).polyID;
                const unsigned kk = island.GetPolySubID(j);
                if (kk == kNoID || kk >= n || !unassigned[kk])
                    continue;
                const CVector3 reference = compareWithSeed ? seedNormal : poly.GetNormal(true).Normalize();
                // The comparison is strict: a polygon exactly at the limit stays out of this patch
                // through this edge, but another neighbour may still bring it in.
                if (angle > reference.Angle(island.GetPoly(kk).GetNormal(true).Normalize()))
                    queue.push_back(kk);
            }
        }
    }
}

// Inverts the lists. The polygon numbers must be below the island's polygon count, as they index
// the map directly; a polygon listed twice keeps the later patch.
PatchMap BuildPatchMap(const CSubMesh& island, const PatchList& patches) {
    PatchMap map(island.GetPolyNB(), -1);
    for (std::size_t p = 0; p < patches.size(); ++p)
        for (const unsigned poly : patches[p])
            map[poly] = std::int32_t(p);
    return map;
}

std::vector<unsigned> CountPatchPolys(const CSubMesh&, const PatchMap& map, unsigned patchNB) {
    std::vector<unsigned> counts(patchNB, 0);
    for (const std::int32_t p : map)
        if (p >= 0 && unsigned(p) < patchNB)
            ++counts[unsigned(p)];
    return counts;
}

std::vector<double> SumPatchAreas(const CSubMesh& island, const PatchMap& map, unsigned patchNB) {
    std::vector<double> areas(patchNB, 0);
    for (unsigned poly = 0; poly < map.size(); ++poly)
        if (map[poly] >= 0 && unsigned(map[poly]) < patchNB)
            areas[unsigned(map[poly])] += GetPolygonArea(island.GetPoly(poly), true);
    return areas;
}

// Collects the edges whose two sides lie in different patches, as edge numbers of the island. A
// filter other than -1 keeps only the edges with that patch on one side. An edge between a patch
// and an unassigned polygon counts too, since -1 differs from any patch.
std::vector<unsigned> GetPatchBorderEdges(const CSubMesh& island, const PatchMap& map, bool frontier,
                                          std::int32_t filter) {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < island.GetEdgeNB(); ++i) {
        const CEdgeUV& e = island.GetEdge(i);
        unsigned a = 0, b = 0;
        if (!Sides(island, e, a, b)) {
            // Edges without exactly two triangles are added whatever the filter is.
            if (frontier)
                out.push_back(i);
            continue;
        }
        if (island.GetTriSubID(e.GetTriID(0)) == kNoID || island.GetTriSubID(e.GetTriID(1)) == kNoID)
            continue;
        const std::int32_t p0 = PatchOf(map, a), p1 = PatchOf(map, b);
        if ((filter != -1 && p0 != filter && p1 != filter) || p0 == p1)
            continue;
        out.push_back(i);
    }
    return out;
}

namespace {

// Patches merged so far, each standing for the patch it was merged into; the map is rewritten once,
// at the end, instead of at every merge.
struct SPatchUnion {
    std::vector<unsigned> into;

    explicit SPatchUnion(unsigned n) : into(n) {
        for (unsigned p = 0; p < n; ++p)
            into[p] = p;
    }
    // Follows the links to the patch that still stands for p, halving the path on the way so later
    // lookups stay short.
    unsigned Find(unsigned p) {
        while (into[p] != p)
            p = into[p] = into[into[p]];
        return p;
    }
    // The patch a polygon belongs to now, after all merges so far; an unassigned polygon keeps its
    // negative value.
    std::int32_t Of(const PatchMap& map, unsigned poly) {
        const std::int32_t p = PatchOf(map, poly);
        return p < 0 ? p : std::int32_t(Find(unsigned(p)));
    }
    // The surviving patches keep their numbers, so the map has gaps after a merge.
    void Rewrite(PatchMap& map) {
        for (std::int32_t& p : map)
            if (p >= 0 && unsigned(p) < into.size())
                p = std::int32_t(Find(unsigned(p)));
    }
};

} // namespace

// Takes the patch with the fewest polygons again and again and joins it to the neighbour with the
// longest common border, until every patch has at least minPolys. The loop also ends on a stop
// request or at a smallest patch without a neighbour.
void MergeSmallPatchesByPolyNum(const CSubMesh& island, CProgress& progress, unsigned minPolys,
                                PatchMap& map) {
    progress.SetProgress(0);
    const unsigned n = PatchNB(map);
    std::vector<unsigned> counts = CountPatchPolys(island, map, n);
    // Shared borders per patch: sparse, since most patches touch a few others.
    std::vector<std::unordered_map<unsigned, double>> border(n);
    for (unsigned i = 0; i < island.GetEdgeNB(); ++i) {
        const CEdgeUV& e = island.GetEdge(i);
        unsigned a = 0, b = 0;
        if (!Sides(island, e, a, b) || island.GetTriSubID(e.GetTriID(0)) == kNoID ||
            island.GetTriSubID(e.GetTriID(1)) == kNoID)
            continue;
        const std::int32_t c = PatchOf(map, a), d = PatchOf(map, b);
        if (c < 0 || d < 0 || c == d)
            continue;
        const double length = e.GetVector(true).Norm();
        // Entered from both sides; the merging below relies on border[c][d] and border[d][c] both
        // being present.
        border[unsigned(c)][unsigned(d)] += length;
        border[unsigned(d)][unsigned(c)] += length;
    }
    unsigned small = 0, remaining = 0;
    // The fewest polygons first, the lowest index on a tie; an entry whose count changed is stale.
    using Entry = std::pair<unsigned, unsigned>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> fewest;
    for (unsigned p = 0; p < n; ++p) {
        small += counts[p] < minPolys;
        remaining += counts[p] != 0 && counts[p] < minPolys;
        if (counts[p] != 0)
            fewest.push({counts[p], p});
    }
    SPatchUnion merged(n);
    while (true) {
        // A patch gets a new entry when it grows, and its old ones stay in the queue. They are
        // recognised by a count that no longer matches; a patch merged away has count 0, which no
        // entry carries.
        while (!fewest.empty() && counts[fewest.top().second] != fewest.top().first)
            fewest.pop();
        // The stop tests come first: with no small patch at all the share below has no meaning.
        if (fewest.empty() || StopAsked(island) || fewest.top().first >= minPolys || remaining == 0)
            break;
        const unsigned c = fewest.top().second;
        ReportTenths(progress, small ? double(remaining) / small : 1.0);
        unsigned f = kNoID;
        double longest = 0;
        // On equal lengths the lower patch number wins, so the choice does not depend on the order
        // of the hash map. A border of length 0 is never chosen.
        for (const auto& [k, length] : border[c])
            if (k != c && (length > longest || (length == longest && f != kNoID && k < f && length > 0)))
                f = k, longest = length;
        if (f == kNoID)
            break;
        fewest.pop();
        merged.into[c] = f;
        // The merged patch leaves the small ones, and so does f if it was small; f returns if the
        // sum is still small. With minPolys 5 and two patches of 2, remaining goes 2, 1, 0 and
        // back to 1 for the new patch of 4.
        remaining -= 1;
        remaining -= counts[f] < minPolys;
        counts[f] += counts[c];
        counts[c] = 0;
        remaining += counts[f] < minPolys;
        fewest.push({counts[f], f});
        // Hands the borders of c to f. If c shares 2 with l and f shares 1 with l, f and l share 3
        // afterwards, while the border between c and f is now inside and disappears. Only the maps
        // of other patches change here, so the iteration over border[c] stays valid.
        for (const auto& [l, length] : border[c]) {
            border[l].erase(c);
            if (l == f)
                continue;
            border[f][l] += length;
            border[l][f] += length;
        }
        border[c].clear();
    }
    merged.Rewrite(map);
    progress.SetProgress(1);
}

// Merges the patch of smallest area into the neighbour with the longest common border while its
// area is below minRatio times the largest patch's area. Patches of zero area are not queued, but
// can still take in a neighbour.
void MergeSmallPatchesByRatio(const CSubMesh& island, CProgress& progress, double minRatio, PatchMap& map) {
    progress.SetProgress(0);
    const unsigned n = PatchNB(map);
    std::vector<double> areas = SumPatchAreas(island, map, n);
    // Each patch's border edges with the polygons on their sides; a merged patch takes over the lists
    // of the patch merged into it, and edges that came inside are skipped as they are read.
    std::vector<std::vector<unsigned>> borders(n);
    std::vector<unsigned> edges = GetPatchBorderEdges(island, map, false, -1);
    std::vector<std::array<unsigned, 2>> sides(edges.size());
    std::vector<double> lengths(edges.size());
    for (unsigned k = 0; k < edges.size(); ++k) {
        const CEdgeUV& e = island.GetEdge(edges[k]);
        // The result needs no test: with frontier off, the edges listed all have two triangles.
        Sides(island, e, sides[k][0], sides[k][1]);
        lengths[k] = e.GetVector(true).Norm();
        for (const std::int32_t p : {PatchOf(map, sides[k][0]), PatchOf(map, sides[k][1])})
            if (p >= 0)
                borders[unsigned(p)].push_back(k);
    }
    using Entry = std::pair<double, unsigned>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> smallest;
    // The smallest positive normal double, so the division below never meets a zero.
    double largest = std::numeric_limits<double>::min();
    for (unsigned p = 0; p < n; ++p)
        if (areas[p] != 0) {
            smallest.push({areas[p], p});
            largest = std::max(largest, areas[p]);
        }
    SPatchUnion merged(n);
    std::unordered_map<unsigned, double> shared;
    while (true) {
        while (!smallest.empty() && areas[smallest.top().second] != smallest.top().first)
            smallest.pop();
        if (smallest.empty())
            break;
        const unsigned b = smallest.top().second;
        const double ratio = smallest.top().first / largest;
        // Approaches 1 as the smallest ratio nears minRatio; at a thousandth of minRatio it is 1 -
        // 1/e, about 0.63.
        ReportTenths(progress, 1 - std::exp(-1000 * ratio / minRatio));
        if (StopAsked(island) || !(minRatio > ratio))
            break;
        shared.clear();
        for (const unsigned k : borders[b]) {
            // The sides are the original polygons, so their patches are looked up through the
            // merges. If the first side is b itself, the other is the neighbour; if both are b, an
            // earlier merge has put the edge inside.
            std::int32_t p = merged.Of(map, sides[k][0]);
            if (p == std::int32_t(b))
                p = merged.Of(map, sides[k][1]);
            if (p < 0 || p == std::int32_t(b))
                continue;
            shared[unsigned(p)] += lengths[k];
        }
        unsigned target = kNoID;
        double longest = std::numeric_limits<double>::min();
        for (const auto& [p, length] : shared)
            if (length > longest || (length == longest && target != kNoID && p < target))
                target = p, longest = length;
        if (target == kNoID)
            break;
        smallest.pop();
        merged.into[b] = target;
        areas[target] += areas[b];
        areas[b] = 0;
        // A growing largest patch raises the bar for the rest. With minRatio 0.1 and areas 1, 10
        // and 100, the 10 is just large enough at first; once the 1 has joined the 100, 10 / 101
        // falls below 0.1 and it is merged too.
        largest = std::max(largest, areas[target]);
        smallest.push({areas[target], target});
        std::vector<unsigned>& into = borders[target];
        // The shorter list is appended to the longer one, so an edge is seldom copied again even
        // in a long chain of merges.
        if (into.size() < borders[b].size())
            into.swap(borders[b]);
        into.insert(into.end(), borders[b].begin(), borders[b].end());
        // Swapping with an empty vector releases the memory, which clear would keep.
        std::vector<unsigned>().swap(borders[b]);
    }
    merged.Rewrite(map);
    progress.SetProgress(1);
}

// Compares with the seed's normal, which limits how far a patch can bend in total. The previous
// content of edges is replaced, and the island's own outline is not among the edges returned.
void SegmentPatchesByPolyNum(const CSubMesh& island, CProgress& progress, std::vector<unsigned>& edges,
                             double angle, std::int32_t minPolys) {
    progress.SetProgress(0);
    PatchList patches;
    GrowAnglePatches(island, angle, patches, true);
    progress.SetProgress(0.2);
    PatchMap map = BuildPatchMap(island, patches);
    progress.SetProgress(0.3);
    if (patches.size() >= 2)
        MergeSmallPatchesByPolyNum(island, progress.SubProgress(0.7), std::uint32_t(minPolys), map);
    edges = GetPatchBorderEdges(island, map, false, -1);
    progress.SetProgress(1);
}

// Compares each polygon with the neighbour it is reached from, so a gently curved surface can
// remain one patch however far it bends in total.
void SegmentPatchesByRatio(const CSubMesh& island, CProgress& progress, std::vector<unsigned>& edges,
                           double angle, double minRatio) {
    progress.SetProgress(0);
    PatchList patches;
    GrowAnglePatches(island, angle, patches, false);
    progress.SetProgress(0.2);
    PatchMap map = BuildPatchMap(island, patches);
    progress.SetProgress(0.3);
    MergeSmallPatchesByRatio(island, progress.SubProgress(0.7), minRatio, map);
    edges = GetPatchBorderEdges(island, map, false, -1);
    progress.SetProgress(1);
}

} // namespace NOMD
