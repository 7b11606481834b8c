// Patch segmentation by competing region growth on a quad sphere and grids.

#include "SeamTestUtil.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/PatchSegmentation.h"

#include <gtest/gtest.h>

#include <deque>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// Every polygon of the region reached from its seed through polygons of the region.
bool Connected(const CSubMesh& island, const SPatchRegion& region) {
    // An empty region counts as connected here, so callers that need polygons in it must check for
    // that separately.
    if (region.Polys.empty())
        return true;
    // Any polygon can start the flood, because a connected region is reached in full from each of
    // its members.
    std::unordered_set<unsigned> reached{*region.Polys.begin()};
    std::deque<unsigned> queue{*region.Polys.begin()};
    while (!queue.empty()) {
        const CPolyUV& poly = island.GetPoly(queue.front());
        queue.pop_front();
        for (unsigned i = 0; i < poly.GetVertNB(); ++i) {
            const unsigned id = poly.GetNeighbourPolyID(i);
            // The outer side of a mesh border has no neighbour and gives kNoID, which must be kept
            // away from the sub id lookup.
            const unsigned n = id == kNoID ? kNoID : island.GetPolySubID(id);
            // The insert succeeds only on the first visit, so each polygon is queued once and the
            // loop ends even where neighbours form cycles.
            if (n != kNoID && region.HasPoly(n) && reached.insert(n).second)
                queue.push_back(n);
        }
    }
    // Only polygons of the region enter the reached set, so equal sizes mean that none was left
    // out.
    return reached.size() == region.Polys.size();
}

} // namespace

TEST(PatchSegmentation, EvenSeedsAndInvalidCounts) {
    // Seed k of N over P polygons is (P - 1) k / N rounded down: for P = 10 and N = 5, k = 3 gives
    // 27 / 5, hence 5.
    EXPECT_EQ(EvenPatchSeeds(10, 5), (CSubMesh::IDs{0, 1, 3, 5, 7}));
    // Seeds can coincide when polygons are few: k = 1 gives 1 / 2, which rounds down to 0 again.
    EXPECT_EQ(EvenPatchSeeds(2, 2), (CSubMesh::IDs{0, 0}));
    // Far beyond 32 bits in (P - 1) k.
    EXPECT_EQ(EvenPatchSeeds(4000000000u, 4)[3], 2999999999u);

    CMultiMeshUV m;
    Build(m, QuadGrid(3, 3));
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    CProgress progress;
    // The grid has 9 polygons, so 0 and 10 lie just outside the usable patch counts of 1 to 9.
    for (const unsigned k : {0u, 10u}) {
        std::vector<SPatchRegion> regions;
        CSubMesh::IDs out;
        SSegmentationParams params;
        params.PatchNum = k;
        SegmentIslandPatches(regions, island, progress, out, params);
        EXPECT_TRUE(out.empty()) << k;
        EXPECT_TRUE(regions.empty()) << k;
    }
}

TEST(PatchSegmentation, SpherePatchesAreConnectedAndCoverIt) {
    CMultiMeshUV m;
    Build(m, QuadSphere(4));
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    CProgress progress;
    for (const int iterations : {1, 10, -1}) {
        SSegmentationParams params;
        params.PatchNum = 6;
        params.Iterations = iterations;
        params.DistWeight = 1;
        std::vector<SPatchRegion> regions;
        CSubMesh::IDs borders;
        SegmentIslandPatches(regions, island, progress, borders, params);
        ASSERT_EQ(regions.size(), 6u);
        std::size_t covered = 0;
        for (const SPatchRegion& r : regions) {
            EXPECT_TRUE(Connected(island, r)) << iterations;
            EXPECT_FALSE(r.Polys.empty());
            covered += r.Polys.size();
        }
        EXPECT_EQ(covered, island.GetPolyNB()) << "every polygon taken once";
        EXPECT_FALSE(borders.empty());
        // A border edge lies between two regions.
        for (const unsigned e : borders) {
            // The sphere is closed, so each edge has two triangles and reading both is valid; an
            // edge on an open mesh's border would have only one.
            const CEdgeUV& edge = island.GetEdge(e);
            EXPECT_NE(FindPolyOwner(regions, island.GetPolySubID(edge.GetTri(0).polyID)),
                      FindPolyOwner(regions, island.GetPolySubID(edge.GetTri(1).polyID)));
        }
    }
}

TEST(PatchSegmentation, FullyProtectedPolygonsCostNothing) {
    // On a flat grid the curvature cost is zero everywhere: with a protection of 1 and the
    // distance term on, the protected half is taken before anything else costs.
    CMultiMeshUV m;
    Build(m, QuadGrid(6, 2));
    CSubMesh& island = *m.GetUpdatedIsland(0);
    // Every vertex gets 1, so the protection covers all 12 quads.
    std::vector<double> protect(island.GetVertNB(), 1.0);
    island.Add("Protect", CRef(protect, none));
    SSegmentationParams params;
    params.PatchNum = 2;
    params.Iterations = 1;
    params.DistWeight = 1;
    params.ProtectMapName = "Protect";
    std::vector<SPatchRegion> regions;
    CSubMesh::IDs borders;
    CProgress progress;
    // The explicit seeds are the first and last of the 12 quads, one for each of the two patches.
    SegmentIslandPatches(regions, island, progress, borders, params, {0, 11});
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].Polys.size() + regions[1].Polys.size(), 12u);
    EXPECT_FALSE(borders.empty());
}
