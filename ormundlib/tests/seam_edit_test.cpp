// Building the mesh with islands and editing its seams: island state carried across cuts and welds,
// the consistency left by a failed edit, and the thin-triangle perturbation.

#include "IslandTestUtil.h"

#include <gtest/gtest.h>

using namespace NOMD;
using namespace NOMD::test;

namespace {

CProgress gProgress;

// Four quads in a row (the edit region) and, far away, one quad on its own.
CMultiMeshUV StripAndLoner() {
    CMultiMeshUV m;
    Build(m, Join(QuadGrid(4, 1), QuadGrid(1, 1), CVector3(10, 0, 0)));
    return m;
}

// The middle side of the strip, from (2, 0) to (2, 1).
unsigned MiddleEdge(const CMultiMeshUV& m) {
    return m.GetEdgeID(2, 7);
}

TEST(SeamEdits, CutThenWeldRoundTripsTheIslands) {
    CMultiMeshUV m = StripAndLoner();
    ASSERT_EQ(m.GetIslandNB(), 2u);
    Island(m, 0).SetFlags(CSubMesh::kShown | CSubMesh::kSelected);
    Island(m, 0).Add("TopoStable.Pack.Locked", CRef(true, none));
    Island(m, 1).SetFlags(0);
    const unsigned vertNB = m.GetVertNB();
    const unsigned edge = MiddleEdge(m);

    m.CutOrWeldEdges(gProgress, {edge}, true);
    ASSERT_TRUE(IslandInvariants(m));
    ASSERT_EQ(m.GetIslandNB(), 3u);
    EXPECT_EQ(m.GetVertNB(), vertNB + 2);
    unsigned halves = 0;
    for (unsigned i = 0; i < 3; ++i) {
        const CSubMesh& island = Island(m, i);
        if (island.GetVertNB() == 4) {
            EXPECT_EQ(island.GetFlags(), 0u) << "the loner keeps its flags";
            continue;
        }
        ++halves;
        EXPECT_EQ(island.GetFlags(), CSubMesh::kShown | CSubMesh::kSelected | CSubMesh::kTopoChanged);
        EXPECT_TRUE(island.GetBool("TopoStable.Pack.Locked"));
    }
    EXPECT_EQ(halves, 2u);
    // The halves hold copies.
    Island(m, 0).SetBool("TopoStable.Pack.Locked") = false;
    const unsigned other = Island(m, 1).GetVertNB() == 4 ? 2 : 1;
    EXPECT_TRUE(Island(m, other).GetBool("TopoStable.Pack.Locked"));

    m.CutOrWeldEdges(gProgress, {edge}, false);
    ASSERT_TRUE(IslandInvariants(m));
    ASSERT_EQ(m.GetIslandNB(), 2u);
    EXPECT_EQ(m.GetVertNB(), vertNB);
    // The merged island takes the state of the island that held its first triangle.
    EXPECT_FALSE(Island(m, 0).GetBool("TopoStable.Pack.Locked"));
    EXPECT_EQ(Island(m, 0).GetFlags() & CSubMesh::kTopoChanged, CSubMesh::kTopoChanged);
    EXPECT_EQ(Island(m, 1).GetFlags(), 0u);
}

TEST(SeamEdits, WeldAndRebuildKeepsFlagsOnly) {
    CMultiMeshUV m = StripAndLoner();
    const unsigned edge = MiddleEdge(m);
    m.CutOrWeldEdges(gProgress, {edge}, true);
    for (unsigned i = 0; i < m.GetIslandNB(); ++i) {
        Island(m, i).Add("TopoStable.Mark", CRef(int(i), none));
        Island(m, i).SetFlags(CSubMesh::kShown | CSubMesh::kSelected);
    }
    m.WeldEdgesAndRebuild(gProgress, {edge});
    ASSERT_TRUE(IslandInvariants(m));
    ASSERT_EQ(m.GetIslandNB(), 2u);
    EXPECT_TRUE(Island(m, 0).GetTable("TopoStable").IsEmpty());
    EXPECT_EQ(Island(m, 0).GetFlags(), CSubMesh::kShown | CSubMesh::kSelected | CSubMesh::kTopoChanged);
    EXPECT_EQ(Island(m, 1).GetFlags(), CSubMesh::kShown | CSubMesh::kSelected);
}

TEST(SeamEdits, AnEmptyListRemakesTheFillInPolygons) {
    CMultiMeshUV m;
    Build(m, GridWithHole(4, 4, 1, 3, 1, 3));
    ASSERT_EQ(m.GetPolyNB(), 13u);
    m.CutOrWeldEdges(gProgress, {}, true);
    ASSERT_TRUE(IslandInvariants(m));
    EXPECT_EQ(m.GetPolyNB(), 13u);
    EXPECT_TRUE(m.GetPoly(12).HasFlags(MeshFlags::kPolyFillIn));
    EXPECT_EQ(Island(m, 0).GetFlags(), CSubMesh::kShown);
}

TEST(SeamEdits, AFailedEditLeavesIslandsForTheNewTopology) {
    // The weld meets a twin that is no frontier edge; the check after a cut meets an edge without
    // triangle. Either way the islands and maps describe the mesh as the edit left it.
    {
        CMultiMeshUV m;
        Build(m, GridWithHole(4, 4, 1, 3, 1, 3));
        const unsigned border = m.GetEdgeID(0, 1), inner = m.GetEdgeID(1, 6);
        m.GetEdge(border).twinEdgeID = inner;
        EXPECT_THROW(m.CutOrWeldEdges(gProgress, {border}, false), CCodeEx);
        EXPECT_TRUE(IslandInvariants(m));
        ASSERT_EQ(m.GetIslandNB(), 1u);
        EXPECT_EQ(m.GetPolyNB(), 13u); // the hole is filled again
    }
    {
        CMultiMeshUV m = StripAndLoner();
        Island(m, 0).SetFlags(CSubMesh::kShown | CSubMesh::kSelected);
        m.AddEdge(0, 12, 0);
        EXPECT_THROW(m.CutOrWeldEdges(gProgress, {MiddleEdge(m)}, true), CTopoErrors);
        EXPECT_TRUE(IslandInvariants(m));
        ASSERT_EQ(m.GetIslandNB(), 3u);
        EXPECT_TRUE(Island(m, 0).HasFlags(CSubMesh::kSelected | CSubMesh::kTopoChanged));
    }
}

TEST(SeamEdits, AFailedBuildLeavesNoStaleIslands) {
    CMultiMeshUV m = StripAndLoner();
    const std::vector<CVector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_THROW(m.Build(gProgress, positions, Loops({{0, 1, 7}})), CEx);
    EXPECT_EQ(m.GetIslandNB(), 2u); // bad input: nothing changed
    EXPECT_TRUE(IslandInvariants(m));
}

TEST(SeamEdits, ThinTrianglePerturbation) {
    CMultiMeshUV regular;
    Build(regular, QuadGrid(3, 3));
    const SSoup grid = QuadGrid(3, 3);
    for (unsigned v = 0; v < regular.GetVertNB(); ++v) {
        EXPECT_EQ(regular.GetVert(v).XYZ, grid.positions[v]);
        EXPECT_FALSE(regular.GetVert(v).flags & MeshFlags::kVertTouched);
    }

    // Collinear corners at two scales: the push is relative to the triangle's size.
    for (const double scale : {1e-6, 1.0, 1e6}) {
        CMultiMeshUV m;
        Build(m, {{{0, 0, 0}, {scale, 0, 0}, {2 * scale, 0, 0}}, Loops({{0, 1, 2}})});
        ASSERT_EQ(m.GetTriNB(), 1u);
        double smallest = 10;
        for (unsigned c = 0; c < 3; ++c)
            smallest = std::min(smallest, m.GetTri(0).GetAngle(c, true));
        EXPECT_GE(smallest, 1e-5) << scale;
        for (unsigned v = 0; v < 3; ++v) {
            EXPECT_TRUE(m.GetVert(v).flags & MeshFlags::kVertTouched);
            EXPECT_LT(m.GetVert(v).XYZ.Dist(CVector3(scale * v, 0, 0)), 0.2 * 2 * scale) << scale;
        }
    }
}

} // namespace
