// Angle patches on the CGAL demo's quad cube, a box of two-quad faces and flat grids.

#include "IslandTestUtil.h"
#include "SelectionTestUtil.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/AnglePatches.h"

#include <gtest/gtest.h>

#include <numbers>
#include <set>

using namespace NOMD;
using namespace NOMD::test;

namespace {

constexpr double kDeg45 = std::numbers::pi / 4;

// A box of 2 x 2 quads per face.
SSoup SplitBox() {
    SSoup s = QuadSphere(2);
    for (CVector3& p : s.positions) // back from the sphere onto the cube
        p = p * (1 / std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
    return s;
}

unsigned BoxEdgeNB(const CSubMesh& island, const std::vector<unsigned>& edges) {
    unsigned n = 0;
    for (const unsigned e : edges) {
        const CEdgeUV& edge = island.GetEdge(e);
        const CVector3 a = island.GetMesh().GetVert(edge.origin).GetXYZ();
        const CVector3 b = island.GetMesh().GetVert(edge.dest).GetXYZ();
        // Both ends on two faces of the cube at once.
        const auto onEdge = [](const CVector3& p) {
            return (std::fabs(std::fabs(p.x) - 1) < 1e-9) + (std::fabs(std::fabs(p.y) - 1) < 1e-9) +
                       (std::fabs(std::fabs(p.z) - 1) < 1e-9) >=
                   2;
        };
        n += onEdge(a) && onEdge(b);
    }
    return n;
}

} // namespace

TEST(AnglePatches, CubeQuadGivesSixPatchesAndTwelveEdges) {
    const SSoup cube = ReadOffSoup(std::string(CGAL_MESH_DIR) + "/cube_quad.off");
    ASSERT_EQ(cube.polygons.size(), 6u);
    CMultiMeshUV m;
    Build(m, cube);
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    PatchList patches;
    GrowAnglePatches(island, kDeg45, patches, true);
    EXPECT_EQ(patches.size(), 6u);
    CProgress progress;
    for (const bool ratio : {false, true}) {
        std::vector<unsigned> edges;
        if (ratio)
            SegmentPatchesByRatio(island, progress, edges, kDeg45, 0.01);
        else
            SegmentPatchesByPolyNum(island, progress, edges, kDeg45, 1);
        EXPECT_EQ(edges.size(), 12u) << "no diagonal, no frontier";
        for (const unsigned e : edges)
            EXPECT_FALSE(island.GetEdge(e).flags & MeshFlags::kEdgeDiagonal);
    }
}

TEST(AnglePatches, MergesByCountAndByRatio) {
    // Flat: one patch, no edge, no merge.
    CMultiMeshUV flat;
    Build(flat, QuadGrid(4, 3));
    CProgress progress;
    std::vector<unsigned> edges = {7};
    SegmentPatchesByPolyNum(*flat.GetUpdatedIsland(0), progress, edges, kDeg45, 5);
    EXPECT_TRUE(edges.empty());

    // A box of four quads per face: six patches of four; a minimum up to 4 merges nothing, 5 merges
    // until no patch is below it, -1 (every patch small) until nothing borders anything.
    CMultiMeshUV box;
    Build(box, SplitBox());
    const CSubMesh& island = *box.GetUpdatedIsland(0);
    ASSERT_EQ(island.GetPolyNB(), 24u);
    PatchList patches;
    GrowAnglePatches(island, kDeg45, patches, true);
    ASSERT_EQ(patches.size(), 6u);
    struct SCase {
        std::int32_t minPolys;
        unsigned patchesLeft; // 0: not fixed, only that no patch is below the minimum
    };
    for (const SCase c : {SCase{0, 6}, SCase{2, 6}, SCase{4, 6}, SCase{5, 0}, SCase{-1, 1}}) {
        PatchMap map = BuildPatchMap(island, patches);
        MergeSmallPatchesByPolyNum(island, progress, std::uint32_t(c.minPolys), map);
        const std::set<std::int32_t> left(map.begin(), map.end());
        if (c.patchesLeft) {
            EXPECT_EQ(left.size(), c.patchesLeft) << "minimum " << c.minPolys;
        } else {
            EXPECT_LT(left.size(), 6u);
            for (const unsigned n : CountPatchPolys(island, map, 6))
                EXPECT_TRUE(n == 0 || n >= unsigned(c.minPolys)) << n;
        }
        EXPECT_EQ(BoxEdgeNB(island, GetPatchBorderEdges(island, map, false, -1)),
                  GetPatchBorderEdges(island, map, false, -1).size());
    }

    // By ratio: equal patches and a ratio of 1.5 merge the lowest-index patch first; a ratio above
    // 1 on one patch stops at once.
    PatchMap map = BuildPatchMap(island, patches);
    MergeSmallPatchesByRatio(island, progress, 1.5, map);
    EXPECT_EQ(std::set<std::int32_t>(map.begin(), map.end()).size(), 1u);
    PatchMap two = BuildPatchMap(island, patches);
    for (std::int32_t& p : two)
        p = p < 3 ? 0 : 1; // make two patches of equal area
    MergeSmallPatchesByRatio(island, progress, 0.5, two);
    EXPECT_EQ(std::set<std::int32_t>(two.begin(), two.end()).size(), 2u) << "equal areas, ratio 1 is not below 0.5";
}
