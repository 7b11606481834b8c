// Cut groups: edges grouped by shared vertices, and the seam paths of a spanning tree that join
// an island's borders and holes.

#include "IslandTestUtil.h"
#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/selection/CutGroups.h"

#include <gtest/gtest.h>

#include <set>

using namespace NOMD;
using namespace NOMD::test;
using namespace NOMD::MeshFlags;

namespace {

const SSeamFactors kNoFactors(0, 0, 0, {}, {});

// A grid of nx x ny quads without the quads listed by their lower corners; vertex (i, j) is
// (nx + 1) j + i.
struct SHoledGrid {
    CMultiMeshUV m;
    unsigned nx;
    SHoledGrid(unsigned nx_, unsigned ny, const std::set<std::pair<unsigned, unsigned>>& holes) : nx(nx_) {
        const SSoup grid = QuadGrid(nx, ny);
        SSoup s{grid.positions, {}};
        for (unsigned j = 0; j < ny; ++j)
            for (unsigned i = 0; i < nx; ++i)
                if (!holes.count({i, j}))
                    s.polygons.push_back(grid.polygons[j * nx + i]);
        Build(m, s);
    }
    const CSubMesh& island() { return Island(m, 0); }
    unsigned V(unsigned i, unsigned j) const { return (nx + 1) * j + i; }
    // SubID of the edge between two grid points.
    unsigned E(std::pair<unsigned, unsigned> a, std::pair<unsigned, unsigned> b) {
        return island().GetEdgeSubID(m.GetEdgeID(V(a.first, a.second), V(b.first, b.second)));
    }
    std::set<unsigned> Touching(const CSubMesh::IDs& edges, unsigned v) {
        std::set<unsigned> out;
        for (const unsigned e : edges)
            if (island().GetEdge(e).origin == v || island().GetEdge(e).dest == v)
                out.insert(e);
        return out;
    }
};

} // namespace

TEST(CutGroups, GroupsBySharedVertices) {
    SHoledGrid g(4, 4, {});
    const CSubMesh& island = g.island();
    const unsigned a = g.E({0, 0}, {1, 0}), b = g.E({1, 0}, {2, 0}), c = g.E({2, 0}, {2, 1});
    const unsigned far = g.E({3, 4}, {4, 4}), kNone = island.GetEdgeNB();
    struct SCase {
        const char* name;
        CSubMesh::IDs edges;
        std::vector<CSubMesh::IDs> groups;
    };
    const std::vector<SCase> cases = {
        {"nothing listed", {}, {}},
        {"a chain in depth-first order, a far edge apart", {far, c, a, b}, {{far}, {c, b, a}}},
        {"repeats and ids outside the island once or never", {a, kNone, a, far}, {{a}, {far}}},
    };
    for (const SCase& t : cases) {
        std::vector<CSubMesh::IDs> groups;
        island.GroupConnectedEdges(t.edges, groups);
        EXPECT_EQ(groups, t.groups) << t.name;
    }
}

TEST(CutGroups, PathsJoinTheBorderAndTheHoles) {
    // Two holes one edge away from the outer border and three edges from each other.
    SHoledGrid g(7, 3, {{1, 1}, {5, 1}});
    CSubMesh::IDs out;
    ConnectCutGroups(g.island(), out, kNoFactors, "", false, true, true);
    // Each hole joined to the outer border by one edge: the spanning tree never takes the path of
    // three edges between the holes.
    ASSERT_EQ(out.size(), 2u);
    const auto onBorder = [&](unsigned v) {
        const CVector3 p = g.m.GetVert(v).GetXYZ();
        return p.x == 0 || p.x == 7 || p.y == 0 || p.y == 3;
    };
    std::set<unsigned> holes;
    for (const unsigned e : out) {
        const CEdgeUV& edge = g.island().GetEdge(e);
        EXPECT_NE(onBorder(edge.origin), onBorder(edge.dest));
        holes.insert(unsigned(g.m.GetVert(onBorder(edge.origin) ? edge.dest : edge.origin).GetXYZ().x > 3));
    }
    EXPECT_EQ(holes.size(), 2u) << "one join per hole";

    // Without the holes' edges only the border is a group: nothing to join.
    out.clear();
    ConnectCutGroups(g.island(), out, kNoFactors, "", false, true, false);
    EXPECT_TRUE(out.empty());
    SHoledGrid plain(3, 3, {});
    ConnectCutGroups(plain.island(), out, kNoFactors, "", true, true, true);
    EXPECT_TRUE(out.empty()) << "one border loop";
}

TEST(CutGroups, CallersEdgesAndFavouredEdges) {
    // A hole at quad (2, 2) of a 5 x 5 grid: two edges from the bottom border straight down.
    SHoledGrid g(5, 5, {{2, 2}});
    const std::vector<std::int32_t> detour = {
        std::int32_t(g.E({2, 2}, {1, 2})), std::int32_t(g.E({1, 2}, {1, 1})), std::int32_t(g.E({1, 1}, {1, 0}))};
    CSubMesh::IDs out;
    ConnectCutGroups(g.island(), out, SSeamFactors(0, 0, 0, {}, detour), "", false, true, true);
    EXPECT_EQ(std::set<unsigned>(out.begin(), out.end()), std::set<unsigned>(detour.begin(), detour.end()))
        << "three favoured edges are cheaper than two plain ones";

    // The caller's edge, also a hole edge by its flags, is one cut edge: a chain from the hole to
    // the border's corner side makes the hole's group reach the border, nothing is left to join.
    out.clear();
    const std::vector<std::int32_t> chain = {std::int32_t(g.E({2, 2}, {2, 3})), std::int32_t(g.E({2, 2}, {2, 1})),
                                             std::int32_t(g.E({2, 1}, {2, 0}))};
    ConnectCutGroups(g.island(), out, SSeamFactors(0, 0, 0, chain, {}), "", false, true, true);
    EXPECT_TRUE(out.empty());
}

TEST(CutGroups, SymmetryPlaneEdgesAreAlwaysCut) {
    // A 6 x 2 grid symmetric about x = 3: the plane's two edges and one caller's edge far from it
    // are two groups, joined whatever the include options.
    SHoledGrid g(6, 2, {});
    g.m.SetVector3D("SymPlane.Point") = CVector3(3, 0, 0);
    g.m.SetVector3D("SymPlane.Normal") = CVector3(1, 0, 0);
    g.m.SetDouble("SymPlane.Threshold") = 0.01;
    const std::vector<std::int32_t> far = {std::int32_t(g.E({0, 1}, {1, 1}))};
    CSubMesh::IDs out;
    g.m.SetBool("SymPlane.Enabled") = false;
    ConnectCutGroups(g.island(), out, SSeamFactors(0, 0, 0, far, {}), "", false, false, false);
    EXPECT_TRUE(out.empty()) << "one group without the plane";
    g.m.SetBool("SymPlane.Enabled") = true;
    dynamic_cast<CDataSym&>(g.m.Set("DataSym")).Update();
    ConnectCutGroups(g.island(), out, SSeamFactors(0, 0, 0, far, {}), "", false, false, false);
    // From (1, 1) to the plane at (3, 1): two edges.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::set<unsigned>(out.begin(), out.end()),
              (std::set<unsigned>{g.E({1, 1}, {2, 1}), g.E({2, 1}, {3, 1})}));
}

TEST(CutGroups, ManyGroupsAreJoinedByASpanningTreeAsShortAsThePairwiseOne) {
    // 64 short cuts scattered over a grid, more groups than the paths between every pair are worth:
    // the joins connect them all, with the length of the spanning tree over the pairwise paths.
    SHoledGrid g(40, 40, {});
    const CSubMesh& island = g.island();
    std::vector<std::int32_t> given;
    for (unsigned k = 0; k < 64; ++k) {
        const unsigned i = 3 + 4 * (k % 8) + k % 2, j = 3 + 4 * (k / 8) + k % 3;
        given.push_back(std::int32_t(g.E({i, j}, {i + 1, j})));
    }
    const SSeamFactors factors(0, 0, 0, given, {});
    CSubMesh::IDs joins;
    ConnectCutGroups(island, joins, factors, "", false, false, false);
    // All given cuts and the joins form one connected set.
    CSubMesh::IDs all(given.begin(), given.end());
    all.insert(all.end(), joins.begin(), joins.end());
    std::vector<CSubMesh::IDs> groups;
    island.GroupConnectedEdges(all, groups);
    EXPECT_EQ(groups.size(), 1u);
    // The pairwise paths' spanning tree weighs the same.
    std::vector<CSubMesh::IDs> cuts;
    island.GroupConnectedEdges(CSubMesh::IDs(given.begin(), given.end()), cuts);
    ASSERT_EQ(cuts.size(), 64u);
    std::vector<std::vector<CSubMesh::IDs>> paths;
    island.FindPathsBetweenGroups(cuts, paths, factors, "");
    CSubMesh::IDs pairwise;
    island.SelectSpanningPaths(paths, pairwise);
    const auto length = [&](const CSubMesh::IDs& edges) {
        double sum = 0;
        for (const unsigned e : edges)
            sum += island.GetEdge(e).GetLength3D();
        return sum;
    };
    EXPECT_NEAR(length(joins), length(pairwise), 1e-9);
}
