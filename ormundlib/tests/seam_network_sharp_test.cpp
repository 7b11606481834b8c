// Seed seam networks on grids and sharpest edges against CGAL's sharp-edge detection.

#include "SeamTestUtil.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/SeamNetwork.h"
#include "ormundlib/selection/SharpestEdges.h"

#include <CGAL/Polygon_mesh_processing/detect_features.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <set>

using namespace NOMD;
using namespace NOMD::test;

namespace {

SSeamFactors NoFactors(std::vector<std::int32_t> cut = {}) { return SSeamFactors(0, 0, 0, std::move(cut), {}); }

std::multiset<unsigned> Sorted(const CSubMesh::IDs& ids) { return {ids.begin(), ids.end()}; }

} // namespace

TEST(SeamNetwork, TwoSeedsGiveExactlyTheCheapestPath) {
    CMultiMeshUV m;
    Build(m, QuadGrid(6, 5));
    CSubMesh& island = *m.GetUpdatedIsland(0);
    const auto sub = [&](unsigned i, unsigned j) { return island.GetVertSubID(j * 7 + i); };
    const CSubMesh::IDs seeds = {sub(1, 1), sub(5, 4)};
    CProgress progress;
    CSubMesh::IDs network;
    JoinSeedsBySeams(island, progress, seeds, network, NoFactors(), "");
    std::vector<double> w;
    island.ComputeSeamWeights(w, 0, 0, 0, "", true, seeds, true, true, {}, 0.9);
    CSubMesh::IDs path;
    island.FindShortestPath(seeds[0], seeds[1], w, path, true, false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(Sorted(network), Sorted(path));
    double len = 0;
    for (const unsigned e : network)
        len += island.GetEdge(e).GetLength3D();
    EXPECT_DOUBLE_EQ(len, 7.0);

    // One seed, or the same seed twice: nothing to join.
    for (const CSubMesh::IDs& one : {CSubMesh::IDs{seeds[0]}, CSubMesh::IDs{seeds[0], seeds[0]}}) {
        network = {99};
        JoinSeedsBySeams(island, progress, one, network, NoFactors(), "");
        EXPECT_TRUE(network.empty());
    }
    // Three seeds on a line: two paths, no edge twice.
    JoinSeedsBySeams(island, progress, {sub(0, 2), sub(3, 2), sub(6, 2)}, network, NoFactors(), "");
    EXPECT_EQ(network.size(), 6u);
    EXPECT_EQ(std::set<unsigned>(network.begin(), network.end()).size(), 6u);
}

TEST(SeamNetwork, NeverCrossesProtectedVerticesOrCutEdges) {
    CMultiMeshUV m;
    Build(m, QuadGrid(6, 6));
    CSubMesh& island = *m.GetUpdatedIsland(0);
    const auto sub = [&](unsigned i, unsigned j) { return island.GetVertSubID(j * 7 + i); };
    // A protected wall two columns wide (x = 3 and 4) up to y = 5: the way round is over the top.
    std::vector<double> protect(island.GetVertNB(), 0.0);
    for (unsigned j = 0; j <= 5; ++j)
        protect[sub(3, j)] = protect[sub(4, j)] = 1.0;
    island.Add("Protect", CRef(protect, none));
    CProgress progress;
    CSubMesh::IDs network;
    JoinSeedsBySeams(island, progress, {sub(1, 1), sub(6, 1)}, network, NoFactors(), "Protect");
    ASSERT_FALSE(network.empty());
    for (const unsigned e : network) {
        const CEdgeUV& edge = island.GetEdge(e);
        const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
        EXPECT_LT(protect[a] + protect[b], 1.9) << "edge " << e << " crosses the wall";
    }
    // The edges of the column x = 2 cut: the seeds on either side stay apart.
    std::vector<std::int32_t> cut;
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        const double xa = m.GetVert(edge.origin).GetXYZ().x, xb = m.GetVert(edge.dest).GetXYZ().x;
        if ((xa < 2.5) != (xb < 2.5))
            cut.push_back(std::int32_t(e));
    }
    JoinSeedsBySeams(island, progress, {sub(1, 1), sub(5, 1)}, network, NoFactors(cut), "");
    EXPECT_TRUE(network.empty());
}

TEST(SharpestEdges, LevelZeroMatchesCgalOnFandisk) {
    const SSoup soup = ReadOffSoup(DemoMesh("fandisk.off"));
    ASSERT_FALSE(soup.polygons.empty());
    CMultiMeshUV m;
    Build(m, soup);
    ASSERT_EQ(m.GetIslandNB(), 1u);
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    for (const double degrees : {30.0, 60.0}) {
        CgalMesh cgal = ToCgal(soup);
        auto sharp = cgal.add_property_map<CgalMesh::Edge_index, bool>("e:sharp", false).first;
        CGAL::Polygon_mesh_processing::detect_sharp_edges(cgal, degrees, sharp);
        std::set<std::pair<unsigned, unsigned>> expected, got;
        for (const auto e : cgal.edges())
            if (sharp[e]) {
                const unsigned a = cgal.vertex(e, 0), b = cgal.vertex(e, 1);
                expected.insert({std::min(a, b), std::max(a, b)});
            }
        CSubMesh::IDs edges;
        FindSharpestEdges(island, edges, 0, degrees * std::numbers::pi / 180, true);
        for (const unsigned e : edges) {
            const unsigned a = island.GetEdge(e).origin, b = island.GetEdge(e).dest;
            got.insert({std::min(a, b), std::max(a, b)});
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(got, expected) << degrees << " degrees";
    }
}

TEST(SharpestEdges, NeighbourhoodRaisesEdgesStandingOut) {
    // A cube of 2 x 2 quads per face: the box edges fold by pi/2, the others not at all.
    SSoup box = QuadSphere(2);
    for (CVector3& p : box.positions)
        p = p * (1 / std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
    CMultiMeshUV m;
    Build(m, box);
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    CSubMesh::IDs level0, level1, around;
    FindSharpestEdges(island, level0, 0, 1.0, true);
    EXPECT_EQ(level0.size(), 24u) << "12 box edges of two segments";
    // Level 1 reaches only collinear and perpendicular edges, which add nothing; level 2 reaches
    // the parallel flat edges beside each box edge, which add pi/2 each.
    FindSharpestEdges(island, level1, 1, 2.0, true);
    EXPECT_TRUE(level1.empty());
    FindSharpestEdges(island, level1, 2, 2.0, true);
    EXPECT_EQ(Sorted(level1), Sorted(level0));
    // The neighbourhood of level 0 is empty; level 1 holds the edges sharing a vertex, not the start.
    GetEdgeNeighbourhood(island, level0[0], around, 0);
    EXPECT_TRUE(around.empty());
    GetEdgeNeighbourhood(island, level0[0], around, 1);
    EXPECT_FALSE(around.empty());
    EXPECT_EQ(std::count(around.begin(), around.end(), level0[0]), 0);
}
