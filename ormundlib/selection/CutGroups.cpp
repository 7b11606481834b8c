/*
 * Gathers the island's edges that must be cut, splits them into connected groups, and appends the
 * edges of cheap paths that link those groups. ConnectCutGroups is the entry and picks one of two
 * routes by the number of groups. With few groups, paths between pairs are found by the island and
 * SelectSpanningPaths keeps those of a spanning tree. With many, JoinGroupsThroughRegions grows
 * one search from all groups together. Both routes append to out and leave what it already holds.
 */
#include "ormundlib/selection/CutGroups.h"

#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/NDataSym.h"
#include "ormundlib/selection/CSpanningTree.h"

#include <array>
#include <limits>
#include <map>
#include <queue>

namespace NOMD {

namespace {

// Beyond this many groups the paths between every pair cost too much: the groups are joined through
// the regions their vertices reach first.
constexpr std::size_t kPairwiseGroups = 48;

// The minimum spanning tree over the groups found from one search grown from all of them at once: each
// vertex belongs to the group that reaches it first, every side between two groups' regions offers a
// path between them (the way back from both ends), and the cheapest offers of a spanning tree over the
// groups are kept (the spanning tree of the groups under their cheapest paths, as Mehlhorn showed).
void JoinGroupsThroughRegions(const CSubMesh& island, const std::vector<CSubMesh::IDs>& groups,
                              const SSeamFactors& factors, const std::string& mapName, CSubMesh::IDs& out) {
    const unsigned nv = island.GetVertNB(), ne = island.GetEdgeNB();
    constexpr double kBlocked = std::numeric_limits<double>::max();
    std::vector<unsigned> label(nv, kNoID);
    CSubMesh::IDs seeds;
    // A vertex belongs to the first group that names it and becomes a seed once, so the search
    // starts with one label per vertex.
    for (unsigned g = 0; g < groups.size(); ++g)
        for (const unsigned e : groups[g]) {
            if (e >= ne)
                continue;
            const CEdgeUV& edge = island.GetEdge(e);
            for (const unsigned v : {edge.origin, edge.dest})
                if (const unsigned sub = island.GetVertSubID(v); sub != kNoID && label[sub] == kNoID) {
                    label[sub] = g;
                    seeds.push_back(sub);
                }
        }
    const CSubMesh::IDs favoured(factors.otherIDs.begin(), factors.otherIDs.end());
    std::vector<double> weights;
    island.ComputeSeamWeights(weights, factors.LoopFactor, factors.SharpFactor, factors.SymPlaneFactor,
                              mapName, true, seeds, true, true, favoured, 0.9);
    // Diagonals and blocked edges keep kNoID ends, which is the test the search and the offers
    // below use to pass over them.
    std::vector<std::array<unsigned, 2>> ends(ne, {kNoID, kNoID});
    for (unsigned e = 0; e < ne; ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        if (!(edge.flags & MeshFlags::kEdgeDiagonal) && weights[e] != kBlocked)
            ends[e] = {island.GetVertSubID(edge.origin), island.GetVertSubID(edge.dest)};
    }
    std::vector<double> dist(nv, kBlocked);
    std::vector<unsigned> via(nv, kNoID);
    using Entry = std::pair<double, unsigned>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    for (const unsigned v : seeds) {
        dist[v] = 0;
        heap.push({0, v});
    }
    while (!heap.empty()) {
        const auto [d, x] = heap.top();
        heap.pop();
        // The heap has no decrease-key, so a vertex may be queued several times; an entry dearer
        // than the current distance is out of date.
        if (d > dist[x])
            continue;
        const CVertexUV& vert = island.GetVert(x);
        for (unsigned k = 0; k < vert.GetEdgeNB(); ++k) {
            const unsigned e = island.GetEdgeSubID(vert.edges[k]);
            if (e == kNoID || ends[e][0] == kNoID || ends[e][1] == kNoID)
                continue;
            const unsigned y = ends[e][0] == x ? ends[e][1] : ends[e][0];
            // The label travels with the distance and via: whenever a cheaper way takes over a
            // vertex, its region changes too, so the way back always leads to a seed of the
            // labelled group.
            if (d + weights[e] < dist[y]) {
                dist[y] = d + weights[e];
                via[y] = e;
                label[y] = label[x];
                heap.push({dist[y], y});
            }
        }
    }
    // The cheapest offer of each pair of groups.
    std::map<std::pair<unsigned, unsigned>, std::pair<double, unsigned>> offers;
    for (unsigned e = 0; e < ne; ++e) {
        const auto [a, b] = ends[e];
        if (a == kNoID || b == kNoID || label[a] == kNoID || label[b] == kNoID || label[a] == label[b] ||
            dist[a] == kBlocked || dist[b] == kBlocked)
            continue;
        // With distances 2 and 3 at the ends and a weight of 1.5, the offer costs 6.5, the full
        // price from one group to the other.
        const double cost = dist[a] + weights[e] + dist[b];
        // The smaller label comes first, so a side running from group 7 to group 3 competes with
        // one from 3 to 7 under the single key (3, 7).
        const auto key = std::minmax(label[a], label[b]);
        const auto [it, added] = offers.insert({key, {cost, e}});
        if (!added && cost < it->second.first)
            it->second = {cost, e};
    }
    CSpanningTree tree;
    for (const auto& [pair, offer] : offers)
        tree.AddEdge(int(pair.first), int(pair.second), offer.first);
    if (offers.empty())
        return;
    tree.Compute();
    // Walks from a vertex to its seed, where via is kNoID; a vertex that is itself a seed adds
    // nothing. Two kept offers can share part of a way back, so out may then list an edge more
    // than once.
    const auto back = [&](unsigned v) {
        while (via[v] != kNoID) {
            const unsigned e = via[v];
            out.push_back(e);
            v = ends[e][0] == v ? ends[e][1] : ends[e][0];
        }
    };
    for (const CSpanningTree::SEdge& t : tree.GetResult()) {
        // The keys were added smaller label first and the tree must hand source and target back in
        // that order, since at throws on a missing key.
        const unsigned e = offers.at({unsigned(t.source), unsigned(t.target)}).second;
        back(ends[e][0]);
        out.push_back(e);
        back(ends[e][1]);
    }
}

} // namespace

// A member of the island, defined here because the spanning tree stands above the islands.
void CSubMesh::SelectSpanningPaths(const std::vector<std::vector<IDs>>& paths, IDs& out) const {
    CSpanningTree tree;
    bool any = false;
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = 0; j < paths[i].size(); ++j) {
            // An empty path means no link between the two groups, so it must not enter the tree as
            // one of length 0, which would win over real paths.
            if (paths[i][j].empty())
                continue;
            double length = 0;
            // Paths compete here by their plain 3D length, not by the seam weights; indices
            // outside the island add no length.
            for (const unsigned e : paths[i][j])
                if (e < GetEdgeNB())
                    length += GetEdge(e).GetLength3D();
            tree.AddEdge(int(i), int(j), length);
            any = true;
        }
    if (!any)
        return;
    tree.Compute();
    // Source and target index the table just as i and j did when the edge was added, so the tree
    // has to keep their order.
    for (const CSpanningTree::SEdge& e : tree.GetResult()) {
        const IDs& path = paths[unsigned(e.source)][unsigned(e.target)];
        out.insert(out.end(), path.begin(), path.end());
    }
}

// Only the joining edges go to out; the cut edges that form the groups are not appended, so a
// caller wanting the whole cut must add them itself.
void ConnectCutGroups(const CSubMesh& island, CSubMesh::IDs& out, const SSeamFactors& factors,
                      const std::string& mapName, bool includeSelected, bool includeFrontier,
                      bool includeSeam) {
    using namespace MeshFlags;
    const CDataSym* sym = island.GetEnabledSymMap();
    const unsigned ne = island.GetEdgeNB();
    // A kind that is not asked for contributes no bit. With all three off, only symmetry edges and
    // the caller's edges can form groups.
    const unsigned kinds = (includeFrontier ? kEdgeFrontier : 0u) | (includeSeam ? kEdgeOpening : 0u) |
                           (includeSelected ? kSelected : 0u);
    CSubMesh::IDs cut;
    std::vector<char> marked(ne, 0);
    // The mark keeps an edge that qualifies twice, for example a frontier edge also listed by the
    // caller, from entering the cut twice.
    const auto take = [&](unsigned e) {
        if (e < ne && !marked[e]) {
            marked[e] = 1;
            cut.push_back(e);
        }
    };
    for (unsigned e = 0; e < ne; ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        // An edge that is its own mirror image lies on the symmetry plane, so it is taken whatever
        // its flags.
        if ((edge.flags & kinds) || (sym && NDataSym::GetSymEdgeID(*sym, edge.GetID()) == edge.GetID()))
            take(e);
    }
    for (const std::int32_t e : factors.cutEdges)
        take(unsigned(e));
    std::vector<CSubMesh::IDs> groups;
    island.GroupConnectedEdges(cut, groups);
    // 48 groups still go pair by pair, which is up to 1128 pairs; 49 go through the regions.
    if (groups.size() > kPairwiseGroups) {
        JoinGroupsThroughRegions(island, groups, factors, mapName, out);
        return;
    }
    std::vector<std::vector<CSubMesh::IDs>> paths;
    island.FindPathsBetweenGroups(groups, paths, factors, mapName);
    island.SelectSpanningPaths(paths, out);
}

} // namespace NOMD
