// Edge collapse, deletions that keep the arrays compact, and welding cut edges back together. The
// record invariants are checked after every edit.

#include "MeshTestUtil.h"
#include "ormundlib/math/MathConst.h"
#include "ormundlib/mesh/IDebugDataSink.h"

#include <gtest/gtest.h>

using namespace NOMD;
using namespace NOMD::test;

namespace {

struct SLive {
    unsigned verts = 0, edges = 0, tris = 0;
};

SLive Live(const CMeshUV& m) {
    SLive n;
    for (unsigned i = 0; i < m.GetVertNB(); ++i)
        n.verts += m.GetVert(i).id != kNoID;
    for (const CEdgeUV& e : m.GetEdges())
        n.edges += e.id != kNoID;
    for (unsigned i = 0; i < m.GetTriNB(); ++i)
        n.tris += m.GetTri(i).id != kNoID;
    return n;
}

// A hexagonal disk of six triangles around vertex 0, closed by an outer ring of six more, so that
// both the centre and the first ring are interior.
SSoup Disk() {
    SSoup s;
    s.positions.emplace_back(0, 0, 0);
    for (unsigned r = 1; r <= 2; ++r)
        for (unsigned i = 0; i < 6; ++i)
            s.positions.emplace_back(r * std::cos(kPi * i / 3), r * std::sin(kPi * i / 3), 0);
    for (unsigned i = 0; i < 6; ++i) {
        const unsigned a = 1 + i, b = 1 + (i + 1) % 6, A = 7 + i, B = 7 + (i + 1) % 6;
        s.polygons.push_back(Loop({0, a, b}));
        s.polygons.push_back(Loop({a, A, B, b}));
    }
    return s;
}

class CSink : public CVal, public IDebugDataSink {
public:
    CSink() : CVal(VT_TABLE, none) {}
    std::vector<std::pair<std::string, CRef>> calls;
    void CallDebugCallback(const std::string& name, const CRef& data) override {
        calls.emplace_back(name, data);
    }
};

} // namespace

TEST(CollapseEdge, InteriorFrontierAndDoubledEdges) {
    CMeshUV m;
    BuildRepaired(m, Disk());
    const SLive before = Live(m);
    const unsigned e = m.GetEdgeID(0, 1);
    ASSERT_EQ(m.GetEdge(e).GetTriNB(), 2u);
    EXPECT_TRUE(m.CollapseEdge(e, 0, false));
    SLive after = Live(m);
    EXPECT_EQ(before.verts - after.verts, 1u);
    EXPECT_EQ(before.edges - after.edges, 3u);
    EXPECT_EQ(before.tris - after.tris, 2u);
    EXPECT_EQ(m.GetVert(0).id, kNoID);
    EXPECT_TRUE(MeshInvariants(m, {.allowDead = true}));
    // The triangles beyond the removed sides now use the sides at the kept vertex.
    for (unsigned t = 0; t < m.GetTriNB(); ++t) {
        if (m.GetTri(t).id != kNoID) {
            EXPECT_EQ(m.GetTri(t).GetVertCtdID(0), kNoID);
        }
    }

    // A frontier edge: one triangle, one vertex and two edges go.
    CMeshUV f;
    BuildRepaired(f, QuadGrid(2, 2));
    const SLive fb = Live(f);
    const unsigned border = f.GetEdgeID(0, 1);
    ASSERT_EQ(f.GetEdge(border).GetTriNB(), 1u);
    f.CollapseEdge(border, 1, false);
    const SLive fa = Live(f);
    EXPECT_EQ(fb.verts - fa.verts, 1u);
    EXPECT_EQ(fb.edges - fa.edges, 2u);
    EXPECT_EQ(fb.tris - fa.tris, 1u);
    EXPECT_TRUE(MeshInvariants(f, {.allowDead = true}));

    // A cut between two interior vertices leaves two edges joining them: collapsing one makes the other
    // a loop at the kept vertex, which goes too.
    CMeshUV d;
    BuildRepaired(d, Disk());
    const unsigned cut = d.GetEdgeID(0, 1);
    d.CutEdges({cut}, false);
    ASSERT_EQ(d.GetEdge(d.GetEdge(cut).twinEdgeID).HasVerts(0, 1), true);
    const SLive db = Live(d);
    d.CollapseEdge(cut, 1, false);
    EXPECT_TRUE(MeshInvariants(d, {.allowDead = true}));
    EXPECT_EQ(db.edges - Live(d).edges, 4u); // both edges and the two sides at the removed vertex
    for (const CEdgeUV& x : d.GetEdges())
        EXPECT_TRUE(x.id == kNoID || x.origin != x.dest) << x.ToString(1);
}

TEST(CollapseEdge, RefusalsAndTheDebugReport) {
    CMeshUV m;
    BuildRepaired(m, QuadGrid(2, 2));
    const unsigned e = m.GetEdgeID(4, 5);
    try {
        m.CollapseEdge(e, 0, false);
        ADD_FAILURE() << "no exception";
    } catch (const CCodeEx& x) {
        EXPECT_EQ(x.message, "The edge to collapse its not connected to the vertex to remove.");
    }
    EXPECT_TRUE(MeshInvariants(m));
    m.CollapseEdge(e, 5, false);
    try {
        m.CollapseEdge(e, 4, false);
        ADD_FAILURE() << "no exception";
    } catch (const CCodeEx& x) {
        EXPECT_EQ(x.message,
                  "The edge to collapse is not valid. Its internal edge ID is dererenced (CEdge::ID == -1).");
    }

    // A side of a triangle of the edge is already dead: the engine that owns the mesh gets a copy.
    CSink engine;
    CMeshUV owned;
    owned.SetParent(&engine);
    BuildRepaired(owned, QuadGrid(2, 2));
    const unsigned f = owned.GetEdgeID(4, 5);
    const CTriUV& t = owned.GetEdge(f).GetTri(0);
    const unsigned side = t.edges[(t.GetEdgeCtdID(f) + 1) % 3];
    owned.GetEdge(side).id = kNoID;
    try {
        owned.CollapseEdge(f, 5, false);
        ADD_FAILURE() << "no exception";
    } catch (const CEx& x) {
        EXPECT_EQ(std::string(x.what()).rfind(owned.GetEdge(f).ToString(1) + "\n", 0), 0u);
    }
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].first, "MeshReduction");
    EXPECT_TRUE(engine.calls[0].second->Exists("EdgeStrings"));
    EXPECT_EQ(Live(owned).edges, owned.GetEdgeNB() - 1); // nothing else changed
}

TEST(DelEdge, LastOtherAndLoopEdges) {
    CMeshUV m;
    BuildRepaired(m, QuadGrid(2, 1));
    const unsigned loose = m.AddEdge(0, 5, 0);
    EXPECT_EQ(m.DelEdge(loose, false), kNoID);
    EXPECT_THROW(m.DelEdge(0, false), CCodeEx);
    EXPECT_TRUE(MeshInvariants(m));

    // Deleting a middle edge moves the last one, a cut edge with a twin, into the freed slot.
    const unsigned middle = m.AddEdge(0, 5, 0);
    m.CutEdges({m.GetEdgeID(1, 4)}, false);
    const unsigned last = m.GetEdgeNB() - 1;
    const unsigned twin = m.GetEdge(last).twinEdgeID;
    ASSERT_NE(twin, kNoID);
    EXPECT_EQ(m.DelEdge(middle, false), last);
    EXPECT_EQ(m.GetEdge(middle).twinEdgeID, twin);
    EXPECT_EQ(m.GetEdge(twin).twinEdgeID, middle);
    EXPECT_TRUE(MeshInvariants(m));

    // A loop edge on a vertex that only it uses: that vertex goes, and only that one, even though
    // the vertex moved into its slot has no edge either.
    CMeshUV l;
    l.AddVert({0, 0, 0});
    l.AddVert({1, 0, 0});
    l.AddVert({2, 0, 0});
    l.AddEdge(1, 1, 0);
    const unsigned kept = l.AddEdge(0, 1, 0);
    l.DelEdge(kept, false);
    const unsigned loop = 0;
    l.DelEdge(loop, true);
    EXPECT_EQ(l.GetVertNB(), 2u);
    EXPECT_EQ(l.GetVert(1).XYZ, CVector3(2, 0, 0));
    EXPECT_TRUE(MeshInvariants(l));
}

TEST(DelVert, MovesEveryEndOfTheLastVertex) {
    CMeshUV m;
    m.AddVert({0, 0, 0});
    m.AddVert({1, 0, 0});
    const unsigned last = m.AddVert({2, 0, 0});
    m.AddEdge(1, last, 0);
    const unsigned loop = m.AddEdge(last, last, 0);
    EXPECT_THROW(m.DelVert(1), CCodeEx);
    m.DelVert(0);
    EXPECT_EQ(m.GetVertNB(), 2u);
    EXPECT_EQ(m.GetEdge(loop).origin, 0u);
    EXPECT_EQ(m.GetEdge(loop).dest, 0u);
    EXPECT_EQ(m.GetEdge(0).dest, 0u);
    EXPECT_TRUE(MeshInvariants(m));
}

TEST(DelTriAndPoly, CompactArraysFollowTheMoves) {
    // An isolated triangle first, a grid after it: deleting the triangle moves the grid's last records.
    CMeshUV m;
    BuildRepaired(m, Join({{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, Loops({{0, 1, 2}})}, QuadGrid(2, 2), {}));
    const unsigned v = m.GetVertNB(), e = m.GetEdgeNB(), t = m.GetTriNB();
    EXPECT_EQ(m.DelTri(0, true, true), t - 1);
    EXPECT_EQ(m.GetVertNB(), v - 3);
    EXPECT_EQ(m.GetEdgeNB(), e - 3);
    EXPECT_EQ(m.GetTriNB(), t - 1);
    m.GetPoly(0).edges.clear(); // the emptied polygon of the deleted triangle
    EXPECT_TRUE(MeshInvariants(m));

    // A fill-in cap over the border of a strip, then a cut: deleting the cap deletes its triangles (the
    // last one among them) and diagonals and moves the cut's twin edge.
    CMeshUV s;
    BuildRepaired(s, QuadGrid(3, 1));
    CMVector<2, unsigned> tris;
    CMVector<6, unsigned> newEdges;
    const unsigned cap = s.InsertPolygon(Loop({0, 4, 5, 6, 7, 3, 2, 1}), true, false, tris, newEdges);
    ASSERT_NE(cap, kNoID);
    EXPECT_EQ(newEdges.size(), 5u);
    EXPECT_TRUE(MeshInvariants(s));
    const unsigned polys = s.GetPolyNB(), triNB = s.GetTriNB();
    s.CutEdges({s.GetEdgeID(1, 5)}, false);
    const unsigned edgeNB = s.GetEdgeNB();
    EXPECT_TRUE(MeshInvariants(s));
    s.DelPoly(cap);
    EXPECT_EQ(s.GetPolyNB(), polys - 1);
    EXPECT_EQ(s.GetTriNB(), triNB - 6);
    EXPECT_EQ(s.GetEdgeNB(), edgeNB - 5);
    EXPECT_TRUE(MeshInvariants(s));
    for (const CEdgeUV& x : s.GetEdges())
        EXPECT_FALSE(x.flags & MeshFlags::kEdgeOpening);
}

TEST(WeldEdges, UndoesACut) {
    CMeshUV m;
    BuildRepaired(m, QuadGrid(2, 1));
    const unsigned v = m.GetVertNB(), e = m.GetEdgeNB();
    const unsigned seam = m.GetEdgeID(1, 4);
    m.CutEdges({seam}, false);
    m.SortVertEdges();
    EXPECT_EQ(m.GetVertNB(), v + 2); // both ends were border vertices: each splits
    EXPECT_EQ(m.GetEdgeNB(), e + 1);
    EXPECT_EQ(ComponentNB(m), 2u);
    EXPECT_TRUE(MeshInvariants(m, {.sortedFans = true}));
    m.WeldEdges({seam});
    m.SortVertEdges();
    EXPECT_EQ(m.GetVertNB(), v);
    EXPECT_EQ(m.GetEdgeNB(), e);
    EXPECT_EQ(ComponentNB(m), 1u);
    EXPECT_TRUE(MeshInvariants(m, {.sortedFans = true}));
    m.CheckTopology();
    EXPECT_TRUE(m.GetErrors().Empty()) << m.GetErrors().Msg();
}
