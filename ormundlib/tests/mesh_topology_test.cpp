// Repair and cut of edges and vertices, and the consistency check.

#include "MeshTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace NOMD;
using namespace NOMD::test;

TEST(CutEdges, RepairSeparatesEdgesAndFans) {
    // Two triangles running their shared edge the same way, as given (no orientation pass).
    CMeshUV m;
    for (const CVector3& p :
         {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0.5, 1, 0), CVector3(0.5, -1, 0)})
        m.AddVert(p);
    // The shared edge gets id 0. The other four are created inside the argument lists, whose
    // evaluation order C++ leaves open, so the test must not rely on which of them has which id.
    const unsigned shared = m.AddEdge(0, 1, 0);
    m.AddTri(shared, m.AddEdge(1, 2, 0), m.AddEdge(2, 0, 0), kNoID, 0, false);
    m.AddTri(shared, m.AddEdge(1, 3, 0), m.AddEdge(3, 0, 0), kNoID, 0, false);
    // Repair mode cuts the edge because both triangles run it 0 -> 1. The five edges become six
    // and the new one, id 5, is the twin. Both ends are doubled too, giving 4 + 2 = 6 vertices,
    // three for each separate triangle.
    m.CutEdges(AllEdgeIDs(m), true);
    ASSERT_THAT(ErrorCodes(m), ::testing::ElementsAre(1));
    EXPECT_EQ(m.GetErrors().GetError(0).GetVertIDs(), (std::vector<int>{0, 1}));
    EXPECT_EQ(m.GetEdgeNB(), 6u);
    EXPECT_EQ(m.GetEdge(shared).twinEdgeID, 5u);
    EXPECT_EQ(m.GetVertNB(), 6u);
    EXPECT_TRUE(m.GetVert(0).HasFlags(MeshFlags::kVertTouched));
    EXPECT_EQ(ComponentNB(m), 2u);
    EXPECT_TRUE(MeshInvariants(m));

    // Three quads on one edge: three edges between its ends, none of them twins.
    CMeshUV q;
    BuildRepaired(q,
                  {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0, 1}, {1, -1, 0}, {0, -1, 0}},
                   Loops({{0, 1, 2, 3}, {1, 0, 5, 4}, {0, 1, 6, 7}})});
    unsigned between = 0;
    // The search goes by vertex ids, so it finds only the edge that kept the original ends.
    for (const CEdgeUV& e : q.GetEdges())
        if (e.HasVerts(0, 1)) {
            ++between;
            EXPECT_EQ(e.twinEdgeID, kNoID);
        }
    EXPECT_EQ(between, 1u); // one each, now that both ends are split per quad
    EXPECT_EQ(ComponentNB(q), 3u);
    EXPECT_TRUE(MeshInvariants(q, {.sortedFans = true}));
}

TEST(CutEdges, CutModeAlongChosenEdges) {
    CMeshUV m;
    BuildRepaired(m, QuadGrid(3, 3));
    // Counts before any cut. The grid has four vertices per row, which puts 5 and 6 in the
    // interior.
    const unsigned v = m.GetVertNB(), e = m.GetEdgeNB();
    // Both ends interior: the edge becomes two twins, the ends stay shared, no hole opens.
    const unsigned inner = m.GetEdgeID(5, 6);
    // The cut is a slit: around each end the triangles still hang together on the other side, so
    // no vertex needs splitting and only one edge is added.
    m.CutEdges({inner}, false);
    EXPECT_EQ(m.GetVertNB(), v);
    EXPECT_EQ(m.GetEdgeNB(), e + 1);
    EXPECT_EQ(m.GetEdge(m.GetEdge(inner).twinEdgeID).twinEdgeID, inner);
    EXPECT_TRUE(m.GetEdge(inner).flags & MeshFlags::kEdgeFrontier);
    EXPECT_TRUE(m.GetErrors().Empty());
    // The slit puts a frontier into the fans of both ends, so they are sorted again before their
    // order is checked.
    m.SortVertEdges();
    EXPECT_TRUE(MeshInvariants(m, {.sortedFans = true}));

    // A polygon's diagonal is never cut.
    unsigned diagonal = kNoID;
    for (const CEdgeUV& x : m.GetEdges())
        if (x.flags & MeshFlags::kEdgeDiagonal)
            diagonal = x.id;
    // The count must still be the one left by the first cut.
    m.CutEdges({diagonal}, false);
    EXPECT_EQ(m.GetEdgeNB(), e + 1);
}

TEST(CheckTopology, ReportsEachKindOfInconsistency) {
    struct SCase {
        const char* name;
        // Damages a sound mesh in one way. The lambdas capture nothing and therefore convert to
        // plain function pointers.
        void (*corrupt)(CMeshUV&);
        int code;
        const char* message;
    } cases[] = {
        {"edge without polygon", [](CMeshUV& m) { m.AddEdge(0, 5, 0); }, 6,
         "The edge is not connected to any polygons"},
        {"stale frontier flag",
         [](CMeshUV& m) { m.GetEdge(m.GetEdgeID(0, 1)).flags &= ~MeshFlags::kEdgeFrontier; }, 8,
         "Something goes wrong with mesh topology (ERROR E1)"},
        {"triangle not closed", [](CMeshUV& m) { m.GetTri(0).SetEdgeID(2, m.GetEdgeID(4, 5)); }, 8,
         "Something goes wrong with mesh topology (ERROR T1)"},
        {"polygon not closed",
         [](CMeshUV& m) {
             // Swapping two sides breaks the chain of shared vertices. The cached corners must go
             // as well, since they were derived from the old order and writing to the edges
             // directly does not reset them.
             std::swap(m.GetPoly(0).edges[0], m.GetPoly(0).edges[1]);
             m.GetPoly(0).verts.clear();
         },
         8, "Something goes wrong with mesh topology (ERROR P1) "},
        {"side of another polygon", [](CMeshUV& m) { m.GetPoly(0).edges[1] = m.GetEdgeID(2, 5); }, 8,
         "Something goes wrong with mesh topology (ERROR P2) "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMeshUV m;
        BuildRepaired(m, QuadGrid(2, 1));
        // The mesh has to pass before it is damaged; otherwise the first error read below could
        // come from the build.
        m.CheckTopology();
        ASSERT_TRUE(m.GetErrors().Empty());
        c.corrupt(m);
        m.CheckTopology();
        const CTopoErrors& errors = m.GetErrors();
        ASSERT_FALSE(errors.Empty());
        // Only the first error is compared, which leaves room for one change to cause several.
        EXPECT_EQ(errors.GetError(0).GetType(), c.code);
        // The text must match exactly, including the space that ends both polygon messages.
        EXPECT_EQ(errors.GetError(0).GetString("CustomMsg"), c.message);
        EXPECT_TRUE(errors.HasFatalError());
    }
}
