// What the Organic finder adds to its cut: the coarse copy its tips come from, and the cuts out to the
// points a flattening would stretch most.

#include "IslandTestUtil.h"
#include "SelectionTestUtil.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/ConeCuts.h"
#include "ormundlib/selection/DiskCut.h"
#include "ormundlib/selection/IslandProxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// V - E + F of the mesh's triangles.
int EulerCharacteristic(const CMultiMeshUV& m) {
    unsigned edges = 0;
    for (unsigned e = 0; e < m.GetEdgeNB(); ++e)
        edges += m.GetEdge(e).GetTriNB() > 0;
    return int(m.GetVertNB()) - int(edges) + int(m.GetTriNB());
}

// A sphere with bumps of every size: curvature everywhere, as on a scan.
SSoup Bumpy(unsigned n) {
    SSoup s = QuadSphere(n);
    unsigned seed = 11;
    for (CVector3& p : s.positions) {
        seed = seed * 1103515245u + 12345u;
        p = p * (1 + 0.04 * (double((seed >> 8) % 1000) / 1000 - 0.5) +
                 0.2 * std::sin(3 * p.x) * std::cos(2 * p.y));
    }
    return s;
}

} // namespace

TEST(IslandProxy, KeepsTheShapeAndTopologyOfTheIsland) {
    struct SCase {
        const char* name;
        SSoup soup;
        int chi;
    };
    for (const SCase& c : {SCase{"sphere", QuadSphere(20), 2}, SCase{"torus", Torus(60, 30), 0}}) {
        SCOPED_TRACE(c.name);
        CMultiMeshUV m;
        Build(m, c.soup);
        const CSubMesh& island = *m.GetUpdatedIsland(0);
        SIslandProxy proxy;
        ASSERT_TRUE(BuildIslandProxy(island, 300, proxy));
        const CMultiMeshUV& coarse = *proxy.mesh;
        EXPECT_LE(coarse.GetVertNB(), 300u);
        EXPECT_GT(coarse.GetVertNB(), 250u);
        EXPECT_EQ(coarse.GetIslandNB(), 1u);
        EXPECT_EQ(EulerCharacteristic(coarse), c.chi);
        // Its vertices are the island's, where they were.
        for (unsigned v = 0; v < coarse.GetVertNB(); ++v) {
            ASSERT_LT(proxy.islandVert[v], island.GetVertNB());
            EXPECT_LT((coarse.GetVert(v).GetXYZ() - island.GetVert(proxy.islandVert[v]).GetXYZ()).Norm(),
                      1e-6);
        }
        // Every island vertex was folded into a coarse vertex near it (a kept one into itself), and
        // what is spread back from the coarse vertices lies near where the island's vertices are.
        std::vector<CVector3> coarseXYZ(coarse.GetVertNB());
        const CSubMesh& coarseIsland = *proxy.mesh->GetUpdatedIsland(0);
        for (unsigned v = 0; v < coarseIsland.GetVertNB(); ++v)
            coarseXYZ[v] = coarseIsland.GetVert(v).GetXYZ();
        const std::vector<CVector3> spread = SpreadToIsland(proxy, island, coarseXYZ);
        ASSERT_EQ(spread.size(), island.GetVertNB());
        ASSERT_EQ(proxy.coarseVert.size(), island.GetVertNB());
        CVector3 lo = island.GetVert(0).GetXYZ(), hi = lo;
        for (unsigned v = 0; v < island.GetVertNB(); ++v) {
            const CVector3 p = island.GetVert(v).GetXYZ();
            lo = CVector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = CVector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const double size = (hi - lo).Norm();
        double farthest = 0, folded = 0;
        for (unsigned v = 0; v < island.GetVertNB(); ++v) {
            const unsigned c = proxy.coarseVert[v];
            ASSERT_LT(c, coarse.GetVertNB());
            const CVector3 p = island.GetVert(v).GetXYZ();
            if (proxy.islandVert[c] == v) {
                EXPECT_EQ(spread[v], p);
            }
            folded = std::max(folded, (coarse.GetVert(c).GetXYZ() - p).Norm());
            farthest = std::max(farthest, (spread[v] - p).Norm());
        }
        EXPECT_LT(folded, 0.25 * size);
        EXPECT_LT(farthest, 0.05 * size);
        // An island no larger than asked for is left as it is.
        EXPECT_FALSE(BuildIslandProxy(island, island.GetVertNB(), proxy));
    }
}

TEST(ConeCuts, OpenStretchedPiecesAndLeaveFlatOnesAlone) {
    struct SCase {
        const char* name;
        SSoup soup;
        bool cones;
    };
    // A long blob stretches most at its ends, a rough sphere here and there; a flat grid does not
    // stretch.
    SSoup blob = QuadSphere(24);
    for (CVector3& p : blob.positions)
        p.x *= 4;
    const std::vector<SCase> cases = {
        {"long blob", blob, true}, {"bumpy sphere", Bumpy(12), true}, {"flat grid", QuadGrid(8, 8), false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMultiMeshUV m;
        Build(m, c.soup);
        const CSubMesh& island = *m.GetUpdatedIsland(0);
        CSubMesh::IDs cuts;
        CompleteCutToDisks(island, cuts);
        const std::size_t before = cuts.size();
        CProgress progress;
        CutToCones(island, progress, cuts, 0.3, 8);
        EXPECT_EQ(cuts.size() > before, c.cones);
        EXPECT_EQ(CountNonDiskPieces(island, cuts), 0u);
        // No cut ends at a saddle (a full turn or more round the tip: its two sides would overlap
        // when flattened).
        std::vector<unsigned> onCut(island.GetVertNB(), 0);
        for (const unsigned e : std::set<unsigned>(cuts.begin(), cuts.end()))
            for (unsigned k = 0; k < 2; ++k)
                ++onCut[island.GetVertSubID(island.GetEdge(e).GetVert(k).GetID())];
        std::vector<double> defect(island.GetVertNB(), 2 * std::numbers::pi);
        for (unsigned t = 0; t < island.GetTriNB(); ++t)
            for (unsigned k = 0; k < 3; ++k)
                defect[island.GetVertSubID(island.GetTri(t).GetVertID(k))] -=
                    island.GetTri(t).GetAngle(k, true);
        unsigned saddleTips = 0;
        for (unsigned v = 0; v < island.GetVertNB(); ++v)
            saddleTips += onCut[v] == 1 && island.IsVertInterior(v) && defect[v] < -1e-9;
        EXPECT_EQ(saddleTips, 0u);
    }
}
