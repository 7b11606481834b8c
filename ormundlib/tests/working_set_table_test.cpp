// The finders' working table by primitive type, with and without the symmetry plane, and the
// finder steps of the working-set builders.

#include "IslandTestUtil.h"
#include "ormundlib/islands/CSubMeshPropSet.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/selection/SeamFinders.h"
#include "ormundlib/selection/WorkingSetTable.h"
#include "ormundlib/selection/WorkingSets.h"

#include <gtest/gtest.h>

using namespace NOMD;
using namespace NOMD::test;
using namespace NOMD::MeshFlags;

namespace {

// Two 2 x 2 grids side by side: islands 0 and 1.
struct STwoIslands {
    CMultiMeshUV m;
    STwoIslands() { Build(m, Join(QuadGrid(2, 2), QuadGrid(2, 2), CVector3(5, 0, 0))); }
    unsigned Entries(const CRef& table) const { return unsigned(table->GetTable().Size()); }
    const CSubMesh& Entry(const CRef& table, unsigned k) const {
        return dynamic_cast<const CSubMesh&>(*table->GetTable().GetAt(k));
    }
    void SelectPoly(unsigned p) {
        std::vector<unsigned> tris;
        m.GetPoly(p).GetTriIDs(tris);
        for (const unsigned t : tris)
            m.GetTri(t).flags |= kSelected;
        for (unsigned k = 0; k < m.GetPoly(p).edges.size(); ++k) {
            m.GetEdge(m.GetPoly(p).edges[k]).flags |= kSelected;
            m.GetVert(m.GetPoly(p).GetVertID(k)).flags |= kSelected;
        }
    }
};

} // namespace

TEST(WorkingSetTable, IslandsSharedWithTheMesh) {
    STwoIslands s;
    ASSERT_EQ(s.m.GetIslandNB(), 2u);
    // No island selected: every shown island, the mesh's own island objects.
    CRef all = CreateWorkingSetTable(s.m, PRIM_ISLAND, false);
    ASSERT_EQ(s.Entries(all), 2u);
    EXPECT_EQ(&s.Entry(all, 1), s.m.GetIsland(1));
    EXPECT_EQ(all->GetTable().GetNameAt(1), "1");
    // The selected one alone; a hidden one never.
    Island(s.m, 1).SetFlags(CSubMesh::kShown | CSubMesh::kSelected);
    CRef selected = CreateWorkingSetTable(s.m, PRIM_ISLAND, false);
    ASSERT_EQ(s.Entries(selected), 1u);
    EXPECT_EQ(&s.Entry(selected, 0), s.m.GetIsland(1));
    Island(s.m, 1).SetFlags(0);
    CRef shown = CreateWorkingSetTable(s.m, PRIM_ISLAND, false);
    ASSERT_EQ(s.Entries(shown), 1u);
    EXPECT_EQ(&s.Entry(shown, 0), s.m.GetIsland(0));
    // Default and polygon types gather no triangle: every shown island.
    EXPECT_EQ(s.Entries(CreateWorkingSetTable(s.m, PRIM_DEFAULT, true)), 1u);
}

TEST(WorkingSetTable, PartsOfIslandsBySelection) {
    STwoIslands s; // polygons 0..3 in island 0, 4..7 in island 1
    s.SelectPoly(0);
    s.SelectPoly(3); // touches polygon 0 at a corner only: a group of its own
    s.SelectPoly(5);
    for (const PRIMTYPES type : {PRIM_TRIANGLE, PRIM_EDGE, PRIM_VERTEX}) {
        CRef table = CreateWorkingSetTable(s.m, type, false);
        ASSERT_EQ(s.Entries(table), 3u) << PrimTypeName(type);
        for (unsigned k = 0; k < 3; ++k) {
            const auto& part = dynamic_cast<const CSubMeshPropSet&>(s.Entry(table, k));
            EXPECT_EQ(part.GetTriNB(), 2u) << PrimTypeName(type);
            EXPECT_FALSE(part.IsWholeIsland());
        }
    }
    // A polygon with one unselected edge is not the edge type's.
    s.m.GetEdge(s.m.GetPoly(5).edges[0]).flags &= ~kSelected;
    EXPECT_EQ(s.Entries(CreateWorkingSetTable(s.m, PRIM_EDGE, false)), 2u);
    // Triangles selected but hidden do not count; nothing left falls back to the shown islands.
    for (unsigned t = 0; t < s.m.GetTriNB(); ++t)
        s.m.GetTri(t).flags &= ~kVisible;
    CRef none = CreateWorkingSetTable(s.m, PRIM_TRIANGLE, false);
    ASSERT_EQ(s.Entries(none), 2u);
    EXPECT_TRUE(s.Entry(none, 0).IsWholeIsland());
}

TEST(WorkingSetTable, WorkingSideOfTheSymmetryPlane) {
    STwoIslands s;
    // Island 1's triangles on the working side, island 0's on the other.
    for (unsigned t = 0; t < s.m.GetTriNB(); ++t)
        if (s.m.GetTriIslandMap()[t].island == 1)
            s.m.GetTri(t).flags |= kTriSymNormalSide;
    s.m.SetBool("SymPlane.Enabled") = false;
    EXPECT_EQ(s.Entries(CreateWorkingSetTable(s.m, PRIM_ISLAND, true)), 2u) << "plane off: whole islands";
    s.m.SetBool("SymPlane.Enabled") = true;
    EXPECT_TRUE(s.Entry(CreateWorkingSetTable(s.m, PRIM_ISLAND, false), 0).IsWholeIsland());
    CRef half = CreateWorkingSetTable(s.m, PRIM_ISLAND, true);
    ASSERT_EQ(s.Entries(half), 1u);
    EXPECT_EQ(s.Entry(half, 0).GetTriNB(), 8u);
    EXPECT_EQ(&s.Entry(half, 0).GetRealSubMesh(), s.m.GetIsland(1));
    // Selected triangles only on the other side: none left, every shown island.
    s.SelectPoly(0);
    EXPECT_EQ(s.Entries(CreateWorkingSetTable(s.m, PRIM_TRIANGLE, true)), 2u);
}

TEST(WorkingSetTable, FinderStepsComeLastAndInOrder) {
    std::vector<std::string> names;
    for (const SFinderStep& step : EdgeFinderSteps())
        names.push_back(step.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Organic", "Baking", "Manufactured", "Network", "HandlesCutter",
                                               "PipesCutter", "Segmentation", "SharpestEdges", "TreeSegmentation",
                                               "HardSurfCutter", "DevTest"}));
    for (const SFinderStep& step : EdgeFinderSteps()) {
        const std::string n = step.name;
        EXPECT_EQ(step.symmetric, n == "Segmentation" || n == "SharpestEdges" || n == "TreeSegmentation" ||
                                      n == "HardSurfCutter" || n == "DevTest")
            << n;
        EXPECT_EQ(step.protect, n == "Organic" || n == "Baking" || n == "Manufactured") << n;
    }
    ASSERT_EQ(VertexFinderSteps().size(), 1u);
    EXPECT_STREQ(VertexFinderSteps()[0].name, "ExtremitiesFinder");

    STwoIslands s;
    CRef r(VT_TABLE, none);
    r->Add("HandlesCutter", CRef(VT_TABLE, none));
    r->Add("UnGrow", CRef(true, none));
    const CTaskSelectParams shrink(*r);
    // A mode before the finders wins without asking them.
    EXPECT_TRUE(GetEdgeWorkingSet(s.m, shrink, {}, {}).empty());
    CProgress progress;
    std::vector<unsigned> out;
    CRef plain(VT_TABLE, none);
    EXPECT_FALSE(RunFinderStep(EdgeFinderSteps(), out, progress, s.m, CTaskSelectParams(*plain)));
}
