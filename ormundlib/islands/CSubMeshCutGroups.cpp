// Cut edges grouped by shared vertices, and the cheapest seam paths between the groups.

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/kernels/SelectionGeometry.h"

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
    const unsigned ne = GetEdgeNB();
    std::vector<char> marked(ne, 0);
    for (const unsigned e : edges)
        if (e < ne)
            marked[e] = 1;
    IDs stack;
    for (const unsigned start : edges) {
        if (start >= ne || !marked[start])
            continue;
        marked[start] = 0;
        stack.push_back(start);
        IDs& group = groups.emplace_back();
        while (!stack.empty()) {
            const unsigned e = stack.back();
            stack.pop_back();
            group.push_back(e);
            const CEdgeUV& edge = GetEdge(e);
            for (const unsigned v : {edge.origin, edge.dest}) {
                const CVertexUV& vert = GetMesh().GetVert(v);
                for (unsigned k = 0; k < vert.GetEdgeNB(); ++k) {
                    const unsigned sub = GetEdgeSubID(vert.edges[k]);
                    if (sub != kNoID && sub != e && marked[sub]) {
                        marked[sub] = 0;
                        stack.push_back(sub);
                    }
                }
            }
        }
    }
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
