/*
 * Joins the seed vertices of an island by a network of cheap seam paths. ComputeSeedPaths weighs
 * the island's edges and searches from each unique seed to the others, JoinSeedsBySeams measures
 * the paths found, BuildSeedGraph turns the lengths into a spanning tree problem, and
 * CollectTreePaths gathers the edges of the chosen pairs. Row and column numbers of the path table
 * serve as the graph's node numbers, so the steps must share one numbering of the seeds.
 */
#include "ormundlib/selection/SeamNetwork.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/IslandStop.h"
#include "ormundlib/selection/CSpanningTree.h"

#include <limits>

namespace NOMD {

namespace {

constexpr double kNoPath = std::numeric_limits<double>::max();

} // namespace

void ComputeSeedPaths(const CSubMesh& island, CProgress& progress, const CSubMesh::IDs& first,
                      const CSubMesh::IDs& second, SeedPaths& paths, const SSeamFactors& factors,
                      const std::string& mapName) {
    const unsigned nv = island.GetVertNB();
    // Seeds out of range are dropped and repeats count once, in order of first appearance.
    std::vector<char> taken(nv, 0);
    CSubMesh::IDs unique;
    for (const CSubMesh::IDs* list : {&first, &second})
        for (const unsigned v : *list)
            if (v < nv && !taken[v]) {
                taken[v] = 1;
                unique.push_back(v);
            }
    if (IslandStopAsked(island))
        return;
    std::vector<double> weights;
    CSubMesh::IDs favoured;
    for (const std::int32_t e : factors.otherIDs)
        if (e >= 0)
            favoured.push_back(unsigned(e));
    island.ComputeSeamWeights(weights, factors.LoopFactor, factors.SharpFactor, factors.SymPlaneFactor, mapName, true,
                              unique, true, true, favoured, 0.9);
    // This must follow ComputeSeamWeights, which fills the array. Negative entries are skipped, as
    // the cast would turn them into huge indices.
    for (const std::int32_t e : factors.cutEdges)
        if (e >= 0 && unsigned(e) < weights.size())
            weights[unsigned(e)] = kNoPath;

    // With seeds {7, 7, 3} as both lists, rows 0 and 1 belong to vertices 7 and 3, and row 2 stays
    // empty.
    paths.assign(first.size(), {});
    // Every unique seed is a group of its own, so group j and row j both stand for unique[j].
    std::vector<CSubMesh::IDs> groups;
    for (const unsigned v : unique)
        groups.push_back({v});
    for (unsigned j = 0; j < unique.size(); ++j) {
        if (IslandStopAsked(island))
            break;
        std::vector<CSubMesh::IDs> row;
        island.FindShortestPathsFromGroup(j, groups, weights, row, true, false, true);
        row.resize(std::max(row.size(), first.size()));
        if (j >= paths.size())
            paths.resize(j + 1);
        paths[j] = std::move(row);
        progress.SetProgress(double(j) / double(unique.size()));
    }

    if (mapName.empty() || !island.Exists(mapName))
        return;
    const std::vector<double> values = island.GetDoubles(mapName);
    // The test below reads the map by vertex SubID, so a map without exactly one value per vertex
    // is not applied.
    if (values.size() != nv)
        return;
    for (auto& row : paths) {
        if (IslandStopAsked(island))
            return;
        for (CSubMesh::IDs& path : row)
            for (const unsigned e : path) {
                const CEdgeUV& edge = island.GetEdge(e);
                const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
                // The mean of the end values decides: 1.0 and 0.92 give 0.96 and drop the whole
                // path, 1.0 and 0.8 give 0.9 and keep it.
                if (a != kNoID && b != kNoID && (values[a] + values[b]) * 0.5 > 0.95) {
                    path.clear();
                    // Clearing the path invalidates the iterators of this loop, so it must be left
                    // at once.
                    break;
                }
            }
    }
}

bool BuildSeedGraph(CSpanningTree& graph, const std::vector<std::vector<double>>& lengths) {
    graph.Clear();
    bool any = false;
    // Each pair is read once, from the row of its lower index. Starting at k = i also enters the
    // zero diagonal, so a seed without any path is still a node.
    for (unsigned i = 0; i < lengths.size(); ++i)
        for (unsigned k = i; k < lengths[i].size(); ++k)
            if (lengths[i][k] != kNoPath) {
                graph.AddEdge(int(i), int(k), lengths[i][k]);
                any = true;
            }
    if (!any)
        return false;
    graph.Compute();
    return true;
}

void CollectTreePaths(const CSpanningTree& graph, const SeedPaths& paths, CSubMesh::IDs& out) {
    out.clear();
    if (graph.GetEdgeNB() == 0)
        return;
    for (const CSpanningTree::SEdge& e : graph.GetResult()) {
        // Repeated seeds and stopped searches leave rows missing or short, so both indices are
        // checked first.
        if (unsigned(e.source) >= paths.size() || unsigned(e.target) >= paths[e.source].size())
            continue;
        const CSubMesh::IDs& path = paths[e.source][e.target];
        out.insert(out.end(), path.begin(), path.end());
    }
}

void JoinSeedsBySeams(const CSubMesh& island, CProgress& progress, const CSubMesh::IDs& seeds, CSubMesh::IDs& out,
                      const SSeamFactors& factors, const std::string& mapName) {
    progress.SetProgress(0);
    SeedPaths paths;
    ComputeSeedPaths(island, progress.SubProgress(0.9), seeds, seeds, paths, factors, mapName);
    progress.SetProgress(0.9);
    std::vector<std::vector<double>> lengths(paths.size());
    for (unsigned n = 0; n < paths.size(); ++n) {
        lengths[n].assign(paths[n].size(), kNoPath);
        for (unsigned k = 0; k < paths[n].size(); ++k) {
            double len = 0;
            for (const unsigned e : paths[n][k])
                len += island.GetEdge(e).GetLength3D();
            // An empty path, whether unreached or dropped for protection, sums to 0 and must not
            // pass for a free connection. Its two seeds can still be joined through a third one.
            lengths[n][k] = n == k ? 0 : len > 0 ? len : kNoPath;
        }
    }
    CSpanningTree graph;
    out.clear();
    if (BuildSeedGraph(graph, lengths))
        CollectTreePaths(graph, paths, out);
    progress.SetProgress(1);
}

} // namespace NOMD
