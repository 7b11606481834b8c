// Seam weights and shortest seam paths on grid islands, checked against Boost.Graph's Dijkstra on the
// same weights; blocked edges, the border-only retry and the path of the Select task.

#include "IslandTestUtil.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/selection/EdgeWalks.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace NOMD;
using namespace NOMD::test;

namespace {

constexpr double kBlocked = std::numeric_limits<double>::max();

// Boost's distance from start to target over the island's sides with the given weights.
double BoostDistance(const CSubMesh& island, const std::vector<double>& w, unsigned start, unsigned target) {
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, double>>;
    Graph g(island.GetVertNB());
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        if (!(edge.flags & MeshFlags::kEdgeDiagonal) && w[e] != kBlocked)
            boost::add_edge(island.GetVertSubID(edge.origin), island.GetVertSubID(edge.dest), w[e], g);
    }
    std::vector<double> dist(island.GetVertNB());
    boost::dijkstra_shortest_paths(g, start, boost::distance_map(dist.data()));
    return dist[target];
}

double PathCost(const CSubMesh::IDs& edges, const std::vector<double>& w) {
    double sum = 0;
    for (const unsigned e : edges)
        sum += w[e];
    return sum;
}

// The edge path joins start to target, one edge after the other.
bool Joins(const CSubMesh& island, const CSubMesh::IDs& edges, unsigned start, unsigned target) {
    unsigned at = island.GetVertIDs()[start];
    for (const unsigned e : edges) {
        const CEdgeUV& edge = island.GetEdge(e);
        if (edge.origin != at && edge.dest != at)
            return false;
        at = edge.GetOtherVertID(at);
    }
    return at == island.GetVertIDs()[target];
}

} // namespace

TEST(SeamPaths, CostWhatBoostDijkstraFinds) {
    CMultiMeshUV m;
    Build(m, QuadGrid(12, 9));
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    std::mt19937 rng(3);
    // Weights spread wide, so that a vertex's first tentative distance is often improved later.
    std::uniform_real_distribution<double> spread(0, 1);
    for (int round = 0; round < 40; ++round) {
        std::vector<double> w(island.GetEdgeNB());
        for (double& x : w)
            x = std::pow(10.0, 4 * spread(rng));
        const unsigned s = unsigned(rng() % island.GetVertNB()), t = unsigned(rng() % island.GetVertNB());
        CSubMesh::IDs edges, verts;
        island.FindShortestPath(s, t, w, edges, true, false);
        island.FindShortestPath(s, t, w, verts, false, false);
        if (s == t) {
            EXPECT_TRUE(edges.empty());
            EXPECT_EQ(verts, CSubMesh::IDs{s});
            continue;
        }
        ASSERT_TRUE(Joins(island, edges, s, t)) << "round " << round;
        EXPECT_EQ(verts.front(), t) << "vertex paths run target first";
        EXPECT_EQ(verts.back(), s);
        EXPECT_EQ(verts.size(), edges.size() + 1);
        EXPECT_NEAR(PathCost(edges, w), BoostDistance(island, w, s, t), 1e-9 * PathCost(edges, w)) << "round " << round;
    }
    // Weights that do not fit the island give nothing.
    CSubMesh::IDs none;
    island.FindShortestPath(0, 5, std::vector<double>(3, 1.0), none, true, false);
    EXPECT_TRUE(none.empty());
}

TEST(SeamPaths, GroupSearchReachesEachGroupByItsCheapestPath) {
    CMultiMeshUV m;
    Build(m, QuadGrid(8, 6)); // vertex (i, j) is 9 j + i
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    const auto sub = [&](unsigned v) { return island.GetVertSubID(v); };
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> spread(0, 1);
    std::vector<double> w(island.GetEdgeNB());
    for (double& x : w)
        x = std::pow(10.0, 3 * spread(rng));
    const std::vector<CSubMesh::IDs> groups = {{sub(0)}, {sub(62), sub(61)}, {sub(8)}, {sub(30)}};
    std::vector<CSubMesh::IDs> edges, verts;
    island.FindShortestPathsFromGroup(0, groups, w, edges, true, false, false);
    island.FindShortestPathsFromGroup(0, groups, w, verts, false, false, false);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_TRUE(edges[0].empty() && verts[0].empty()) << "the source's own path";
    for (unsigned g = 1; g < 4; ++g) {
        ASSERT_FALSE(verts[g].empty()) << g;
        const unsigned target = verts[g].front();
        EXPECT_EQ(verts[g].back(), sub(0));
        EXPECT_TRUE(Joins(island, edges[g], sub(0), target)) << g;
        EXPECT_NEAR(PathCost(edges[g], w), BoostDistance(island, w, sub(0), target), 1e-9 * PathCost(edges[g], w));
        // The group's nearest vertex, not the first one a relaxation touched.
        double nearest = std::numeric_limits<double>::max();
        for (const unsigned v : groups[g])
            nearest = std::min(nearest, BoostDistance(island, w, sub(0), v));
        EXPECT_NEAR(PathCost(edges[g], w), nearest, 1e-9 * nearest) << g;
    }
    // One group only: nothing to reach.
    island.FindShortestPathsFromGroup(0, {{sub(0)}}, w, edges, true, false, false);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_TRUE(edges[0].empty());
}

TEST(SeamPaths, BlockedEdgesProtectMapAndBorderOnly) {
    CMultiMeshUV m;
    Build(m, QuadGrid(4, 4)); // vertex (i, j) is 5 j + i
    CSubMesh& island = *m.GetUpdatedIsland(0);
    const auto sub = [&](unsigned v) { return island.GetVertSubID(v); };
    // A wall of blocked edges across x = 2 except at its top: the path goes round it.
    std::vector<double> w;
    island.ComputeSeamWeights(w, 0, 0, 0, "", false, {}, true, true, {}, 0);
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        const CVector3 a = m.GetVert(edge.origin).GetXYZ(), b = m.GetVert(edge.dest).GetXYZ();
        if ((a.x < 2) != (b.x < 2) && std::max(a.y, b.y) < 4)
            w[e] = kBlocked;
    }
    CSubMesh::IDs path;
    island.FindShortestPath(sub(0), sub(4), w, path, true, false);
    ASSERT_FALSE(path.empty());
    for (const unsigned e : path)
        EXPECT_NE(w[e], kBlocked);
    EXPECT_GE(path.size(), 12u);

    // A protect map above 0.98 on the middle column blocks every edge between its vertices; a map
    // of the wrong length, or no name, changes nothing.
    std::vector<double> protect(island.GetVertNB(), 0.0);
    for (unsigned j = 0; j <= 4; ++j)
        protect[sub(5 * j + 2)] = 1.0;
    island.Add("Protect", CRef(protect, none));
    island.ComputeSeamWeights(w, 0, 0, 0, "Protect", false, {}, true, true, {}, 0);
    const unsigned column = island.GetEdgeSubID(m.GetEdgeID(7, 12));
    EXPECT_EQ(w[column], kBlocked);
    path.clear();
    island.FindShortestPath(sub(2), sub(22), w, path, true, false);
    for (const unsigned e : path)
        EXPECT_NE(w[e], kBlocked);
    island.Set("Protect") = CVal(std::vector<double>{1.0, 1.0}, none);
    island.ComputeSeamWeights(w, 0, 0, 0, "Protect", false, {}, true, true, {}, 0);
    EXPECT_EQ(w[column], 1.0);

    // Factors above 1 floor at 0 instead of going negative; loop factor 1 frees the seed's loops.
    island.ComputeSeamWeights(w, 1.5, 0, 0, "", true, {sub(12)}, true, true, {}, 0);
    for (const double x : w)
        EXPECT_GE(x, 0.0);
    EXPECT_EQ(w[island.GetEdgeSubID(m.GetEdgeID(10, 11))], 0.0);
    EXPECT_EQ(w[island.GetEdgeSubID(m.GetEdgeID(12, 17))], 0.0);

    // Border only: a start without border edges reaches nothing; along the border it walks round.
    island.ComputeSeamWeights(w, 0, 0, 0, "", true, {}, true, true, {}, 0);
    path.clear();
    island.FindShortestPath(sub(12), sub(0), w, path, true, true);
    EXPECT_TRUE(path.empty());
    island.FindShortestPath(sub(0), sub(24), w, path, true, true);
    EXPECT_EQ(path.size(), 8u);
    for (const unsigned e : path)
        EXPECT_TRUE(island.GetEdge(e).flags & MeshFlags::kEdgeFrontierLike);
}

TEST(SeamPaths, SelectShortestPathOfVerticesAndEdges) {
    CMultiMeshUV m;
    Build(m, Join(QuadGrid(4, 4), QuadGrid(1, 1), {10, 0, 0}));
    CRef request(VT_TABLE, none);
    request->Add("PrimType", CRef(std::string("Vertex"), none));
    // Along the bottom border: the vertices in between, then both ends once more.
    std::vector<unsigned> path = GetShortestPath(m, *request, 0, 4);
    EXPECT_EQ(std::set<unsigned>(path.begin(), path.end()), (std::set<unsigned>{0, 1, 2, 3, 4}));
    EXPECT_EQ(path.size(), 7u);
    EXPECT_EQ(GetShortestPath(m, *request, 3, 3), (std::vector<unsigned>{3}));
    EXPECT_TRUE(GetShortestPath(m, *request, 0, 26).empty()) << "two islands";
    EXPECT_EQ(GetShortestPath(m, *request, 0, kNoID), (std::vector<unsigned>{0}));
    EXPECT_EQ(GetShortestPath(m, *request, kNoID, 2), (std::vector<unsigned>{2}));

    // Two border edges: the path keeps to the border, from the first edge's origin to the second's.
    request->Set("PrimType") = CVal(std::string("Edge"), none);
    const unsigned a = m.GetEdgeID(0, 1), b = m.GetEdgeID(20, 21);
    path = GetShortestPath(m, *request, a, b);
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path[path.size() - 2], a);
    EXPECT_EQ(path.back(), b);
    for (std::size_t k = 0; k + 2 < path.size(); ++k)
        EXPECT_TRUE(m.GetEdge(path[k]).flags & MeshFlags::kEdgeFrontierLike) << path[k];
    // From a border edge to an inner one: no border-only path is needed.
    const unsigned inner = m.GetEdgeID(12, 13);
    path = GetShortestPath(m, *request, a, inner);
    EXPECT_GE(path.size(), 3u);
    request->Set("PrimType") = CVal(std::string("Polygon"), none);
    EXPECT_EQ(GetShortestPath(m, *request, 0, 5), (std::vector<unsigned>{0, 5}));
}
