// Completing cuts to disks: closed surfaces, handles, tubes and holes, each piece a disk after it.

#include "IslandTestUtil.h"
#include "SelectionTestUtil.h"
#include "ormundlib/selection/DiskCut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// An open tube of nu by nv quads round the z axis.
SSoup Tube(unsigned nu, unsigned nv) {
    SSoup s;
    const double pi = 3.14159265358979323846;
    for (unsigned j = 0; j <= nv; ++j)
        for (unsigned i = 0; i < nu; ++i)
            s.positions.emplace_back(std::cos(2 * pi * i / nu), std::sin(2 * pi * i / nu), double(j) / nv);
    for (unsigned j = 0; j < nv; ++j)
        for (unsigned i = 0; i < nu; ++i)
            s.polygons.push_back(
                Loop({j * nu + i, j * nu + (i + 1) % nu, (j + 1) * nu + (i + 1) % nu, (j + 1) * nu + i}));
    return s;
}

// The island's edges (SubIDs) whose midpoints pass the test.
CSubMesh::IDs EdgesWhere(const CSubMesh& island, const std::function<bool(const CVector3&)>& test) {
    CSubMesh::IDs out;
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        if (!(edge.flags & MeshFlags::kEdgeDiagonal) &&
            test((edge.GetVert(0).GetXYZ() + edge.GetVert(1).GetXYZ()) * 0.5))
            out.push_back(e);
    }
    return out;
}

} // namespace

TEST(DiskCut, EveryPieceEndsADisk) {
    struct SCase {
        const char* name;
        SSoup soup;
        std::function<bool(const CVector3&)> given; // the edges cut before the completion
        unsigned nonDisksBefore;
        bool adds;
    };
    const auto none = [](const CVector3&) { return false; };
    const std::vector<SCase> cases = {
        {"closed sphere", QuadSphere(4), none, 1, true},
        {"torus", Torus(12, 8), none, 1, true},
        {"open tube", Tube(12, 4), none, 1, true},
        {"grid with a hole", GridWithHole(6, 6, 2, 4, 2, 4), none, 1, true},
        {"flat grid", QuadGrid(4, 4), none, 0, false},
        {"sphere cut round its equator", QuadSphere(4),
         [](const CVector3& p) { return std::fabs(p.z) < 1e-9; }, 0, false},
        // A slit inside a disk is a second border: it is joined to the rim.
        {"grid with a slit", QuadGrid(6, 6),
         [](const CVector3& p) { return std::fabs(p.y - 3) < 1e-9 && p.x > 1.5 && p.x < 4.5; }, 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMultiMeshUV m;
        Build(m, c.soup);
        ASSERT_EQ(m.GetIslandNB(), 1u);
        const CSubMesh& island = *m.GetUpdatedIsland(0);
        CSubMesh::IDs cuts = EdgesWhere(island, c.given);
        const std::size_t given = cuts.size();
        EXPECT_EQ(CountNonDiskPieces(island, cuts), c.nonDisksBefore);
        CompleteCutToDisks(island, cuts);
        EXPECT_EQ(CountNonDiskPieces(island, cuts), 0u);
        EXPECT_EQ(cuts.size() > given, c.adds);
        // Once complete, a second pass has nothing to add.
        const std::size_t complete = cuts.size();
        CompleteCutToDisks(island, cuts);
        EXPECT_EQ(cuts.size(), complete);
    }
}

TEST(DiskCut, AClosedPieceIsOpenedOutToItsTips) {
    // A blob four times longer than wide (its middle within |x| < 2.31): the cut runs from one end cap
    // to the other.
    SSoup blob = QuadSphere(6);
    for (CVector3& p : blob.positions)
        p.x *= 4;
    CMultiMeshUV m;
    Build(m, blob);
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    CSubMesh::IDs cuts;
    CompleteCutToDisks(island, cuts);
    double lo = 0, hi = 0;
    for (const unsigned e : cuts)
        for (unsigned k = 0; k < 2; ++k) {
            lo = std::min(lo, island.GetEdge(e).GetVert(k).GetXYZ().x);
            hi = std::max(hi, island.GetEdge(e).GetVert(k).GetXYZ().x);
        }
    EXPECT_LT(lo, -2.5);
    EXPECT_GT(hi, 2.5);
    EXPECT_EQ(CountNonDiskPieces(island, cuts), 0u);
}

TEST(DiskCut, APartOfAnIslandEndsADiskOfItsOwn) {
    // The band of a sphere round its equator, as the working part of the island: a tube whose rims
    // are sides shared with the rest of the island. It is joined from rim to rim, within the band.
    CMultiMeshUV m;
    Build(m, QuadSphere(6));
    CMultiMeshUV::TriSet band;
    for (unsigned t = 0; t < m.GetTriNB(); ++t)
        if (std::fabs(m.GetTri(t).GetCenter(true).z) < 0.5)
            band.insert(t);
    CRef parts = m.CreatePropSetTable(band);
    ASSERT_EQ(parts->GetTable().Size(), 1u);
    const CSubMesh& part = dynamic_cast<const CSubMesh&>(*parts->GetTable().GetAt(0));
    ASSERT_FALSE(part.IsWholeIsland());
    CSubMesh::IDs cuts;
    EXPECT_EQ(CountNonDiskPieces(part, cuts), 1u);
    CompleteCutToDisks(part, cuts);
    ASSERT_FALSE(cuts.empty());
    EXPECT_EQ(CountNonDiskPieces(part, cuts), 0u);
    for (const unsigned e : cuts)
        for (unsigned k = 0; k < 2; ++k)
            EXPECT_LT(std::fabs(part.GetEdge(e).GetVert(k).GetXYZ().z), 0.75);
}
