#include "ormundlib/selection/CutGroups.h"

#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/NDataSym.h"
#include "ormundlib/selection/CSpanningTree.h"

namespace NOMD {

// A member of the island, defined here because the spanning tree stands above the islands.
void CSubMesh::SelectSpanningPaths(const std::vector<std::vector<IDs>>& paths, IDs& out) const {
    CSpanningTree tree;
    bool any = false;
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = 0; j < paths[i].size(); ++j) {
            if (paths[i][j].empty())
                continue;
            double length = 0;
            for (const unsigned e : paths[i][j])
                if (e < GetEdgeNB())
                    length += GetEdge(e).GetLength3D();
            tree.AddEdge(int(i), int(j), length);
            any = true;
        }
    if (!any)
        return;
    tree.Compute();
    for (const CSpanningTree::SEdge& e : tree.GetResult()) {
        const IDs& path = paths[unsigned(e.source)][unsigned(e.target)];
        out.insert(out.end(), path.begin(), path.end());
    }
}

void ConnectCutGroups(const CSubMesh& island, CSubMesh::IDs& out, const SSeamFactors& factors,
                      const std::string& mapName, bool includeSelected, bool includeFrontier, bool includeSeam) {
    using namespace MeshFlags;
    const CDataSym* sym = island.GetEnabledSymMap();
    const unsigned ne = island.GetEdgeNB();
    const unsigned kinds = (includeFrontier ? kEdgeFrontier : 0u) | (includeSeam ? kEdgeOpening : 0u) |
                           (includeSelected ? kSelected : 0u);
    CSubMesh::IDs cut;
    std::vector<char> marked(ne, 0);
    const auto take = [&](unsigned e) {
        if (e < ne && !marked[e]) {
            marked[e] = 1;
            cut.push_back(e);
        }
    };
    for (unsigned e = 0; e < ne; ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        if ((edge.flags & kinds) || (sym && NDataSym::GetSymEdgeID(*sym, edge.GetID()) == edge.GetID()))
            take(e);
    }
    for (const std::int32_t e : factors.cutEdges)
        take(unsigned(e));
    std::vector<CSubMesh::IDs> groups;
    island.GroupConnectedEdges(cut, groups);
    std::vector<std::vector<CSubMesh::IDs>> paths;
    island.FindPathsBetweenGroups(groups, paths, factors, mapName);
    island.SelectSpanningPaths(paths, out);
}

} // namespace NOMD
