// Angle patches on the CGAL demo's quad cube, a box of two-quad faces and flat grids.

#include "IslandTestUtil.h"
#include "SelectionTestUtil.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/mesh/PolygonMeasures.h"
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

namespace {

// The merges as their rules read, walking every patch and every edge at each step.
PatchMap ReferenceMerge(const CSubMesh& island, PatchMap map, bool ratio, double minimum) {
    const unsigned n = unsigned(*std::max_element(map.begin(), map.end()) + 1);
    const auto sides = [&](unsigned e, std::int32_t& a, std::int32_t& b) {
        const CEdgeUV& edge = island.GetEdge(e);
        if (edge.GetTriNB() != 2)
            return false;
        a = map[island.GetPolySubID(edge.GetTri(0).polyID)];
        b = map[island.GetPolySubID(edge.GetTri(1).polyID)];
        return a != b;
    };
    std::vector<double> size(n, 0);
    for (unsigned p = 0; p < map.size(); ++p)
        size[unsigned(map[p])] += ratio ? GetPolygonArea(island.GetPoly(p), true) : 1;
    for (;;) {
        unsigned small = kNoID;
        double largest = 0;
        for (unsigned p = 0; p < n; ++p)
            if (size[p] > 0) {
                if (small == kNoID || size[p] < size[small])
                    small = p;
                largest = std::max(largest, size[p]);
            }
        if (small == kNoID || (ratio ? !(minimum > size[small] / largest) : size[small] >= minimum))
            break;
        std::vector<double> shared(n, 0);
        for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
            std::int32_t a, b;
            if (sides(e, a, b) && (a == std::int32_t(small) || b == std::int32_t(small)))
                shared[unsigned(a == std::int32_t(small) ? b : a)] += island.GetEdge(e).GetLength3D();
        }
        unsigned into = kNoID;
        for (unsigned p = 0; p < n; ++p)
            if (shared[p] > 0 && (into == kNoID || shared[p] > shared[into] * (1 + 1e-12)))
                into = p;
        if (into == kNoID)
            break;
        for (std::int32_t& p : map)
            if (p == std::int32_t(small))
                p = std::int32_t(into);
        size[into] += size[small];
        size[small] = 0;
    }
    return map;
}

} // namespace

TEST(AnglePatches, MergesMatchTheirRulesOnManySmallPatches) {
    // A rough sphere: the angle patches are many and small, as on a scan.
    SSoup rough = QuadSphere(12);
    unsigned seed = 7;
    for (CVector3& p : rough.positions) {
        seed = seed * 1103515245u + 12345u;
        p = p * (1 + 0.03 * (double((seed >> 8) % 1000) / 1000 - 0.5));
    }
    CMultiMeshUV m;
    Build(m, rough);
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    for (const bool ratio : {false, true}) {
        SCOPED_TRACE(ratio ? "by ratio" : "by count");
        PatchList patches;
        GrowAnglePatches(island, 8.0 / 180 * std::numbers::pi, patches, !ratio);
        ASSERT_GT(patches.size(), 100u);
        const PatchMap start = BuildPatchMap(island, patches);
        for (const double minimum : ratio ? std::vector<double>{0.01, 0.1, 0.5} : std::vector<double>{2, 8, 40}) {
            PatchMap map = start;
            CProgress progress;
            if (ratio)
                MergeSmallPatchesByRatio(island, progress, minimum, map);
            else
                MergeSmallPatchesByPolyNum(island, progress, unsigned(minimum), map);
            EXPECT_EQ(map, ReferenceMerge(island, start, ratio, minimum)) << minimum;
        }
    }
}
