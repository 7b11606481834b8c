// Cut edges grouped by shared vertices, and the cheapest seam paths between the groups.

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/EdgeGroups.h"
#include "ormundlib/kernels/SelectionGeometry.h"

#include <array>

namespace NOMD {

namespace {

// The distinct end vertices (SubIDs) of the edges, origin before destination; seen marks them
// across calls.
void AppendEndVerts(const CSubMesh& island, const CSubMesh::IDs& edges, std::vector<char>& seen,
                    CSubMesh::IDs& out) {
    for (const unsigned e : edges) {
        if (e >= island.GetEdgeNB())
            continue;
        const CEdgeUV& edge = island.GetEdge(e);
        for (const unsigned v : {edge.origin, edge.dest}) {
            const unsigned sub = island.GetVertSubID(v);
            if (sub != kNoID && !seen[sub]) {
                seen[sub] = 1;
                out.push_back(sub);
            }
        }
    }
}

} // namespace

void CSubMesh::GroupConnectedEdges(const IDs& edges, std::vector<IDs>& groups) const {
    // The marks are kept between calls: a call costs what it is given, not the island's size (the
    // handle cuts check their fronts far more often than the fronts are large).
    thread_local std::vector<char> marks;
    if (marks.size() < GetEdgeNB())
        marks.resize(GetEdgeNB(), 0);
    const auto ends = [&](unsigned e) {
        const CEdgeUV& edge = GetEdge(e);
        return std::array<unsigned, 2>{edge.origin, edge.dest};
    };
    const auto around = [&](unsigned v, const auto& visit) {
        const CVertexUV& vert = GetMesh().GetVert(v);
        for (unsigned k = 0; k < vert.GetEdgeNB(); ++k)
            if (const unsigned sub = GetEdgeSubID(vert.edges[k]); sub != kNoID)
                visit(sub);
    };
    GroupEdgesBySharedVerts(edges, GetEdgeNB(), marks, ends, around, groups);
}

void CSubMesh::FindPathsFromEdgeGroup(unsigned sourceGroup, const std::vector<IDs>& groups,
                                      const std::vector<double>& weights, std::vector<IDs>& paths) const {
    std::vector<IDs> vertGroups(groups.size());
    std::vector<char> seen(GetVertNB(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        AppendEndVerts(*this, groups[g], seen, vertGroups[g]);
        for (const unsigned v : vertGroups[g])
            seen[v] = 0;
    }
    FindShortestPathsFromGroup(sourceGroup, vertGroups, weights, paths, true, false, false);
}

void CSubMesh::FindPathsBetweenGroups(const std::vector<IDs>& groups, std::vector<std::vector<IDs>>& paths,
                                      const SSeamFactors& factors, const std::string& mapName) const {
    IDs seeds;
    std::vector<char> seen(GetVertNB(), 0);
    for (const IDs& group : groups)
        AppendEndVerts(*this, group, seen, seeds);
    const IDs favoured(factors.otherIDs.begin(), factors.otherIDs.end());
    std::vector<double> weights;
    ComputeSeamWeights(weights, factors.LoopFactor, factors.SharpFactor, factors.SymPlaneFactor, mapName, true, seeds,
                       true, true, favoured, 0.9);
    paths.assign(groups.size(), {});
    for (unsigned i = 0; i < groups.size(); ++i)
        FindPathsFromEdgeGroup(i, groups, weights, paths[i]);
}

} // namespace NOMD
