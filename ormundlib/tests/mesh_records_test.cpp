// The small vector, the element records with their caches and flags, and the mesh's members,
// primitives and copies.

#include "MeshTestUtil.h"

#include <gtest/gtest.h>

using namespace NOMD;
using namespace NOMD::test;
using MeshFlags::kEdgeFrontier;
using MeshFlags::kEdgeOpening;
using MeshFlags::kTriFillIn;

namespace {

// Records every vertex notification.
class CWatchedMesh : public CMeshUV {
public:
    // Ids in the order the notifications arrive, one entry per call, so a test can count repeated
    // changes of the same vertex.
    std::vector<unsigned> uvw, xyz;
    void OnVertUVWChanged(unsigned id) override { uvw.push_back(id); }
    void OnVertXYZChanged(unsigned id) override { xyz.push_back(id); }
};

// Vertices 0..3 of the unit square with its four sides and no triangle.
void AddSquareSides(CMeshUV& m) {
    // On an empty mesh the ids follow the order of insertion, and the tests below write vertices
    // 0..3 as literals.
    for (const CVector3& p : {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0), CVector3(0, 1, 0)})
        m.AddVert(p);
    // Edge i runs from vertex i to the next one, and the modulo closes the loop with edge 3
    // running 3 -> 0. The four sides take ids 0..3, so the first edge a test adds afterwards gets
    // id 4.
    for (unsigned i = 0; i < 4; ++i)
        m.AddEdge(i, (i + 1) % 4, 0);
}

} // namespace

TEST(CMVector, GrowsFillsShrinksAndCopiesDeeply) {
    CMVector<4, unsigned> v;
    v.Resize(2, 7);
    v.Resize(6, 9); // across the inline capacity: every new element takes the fill
    EXPECT_EQ(v.size(), 6u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(v[i], i < 2 ? 7u : 9u) << i;
    for (unsigned i = 0; i < 6; ++i)
        v[i] = 10 + i;
    CMVector<4, unsigned> copy = v;
    copy[5] = 99;
    EXPECT_EQ(v[5], 15u); // the heap part is not shared
    // An index equal to the size is already out of range. Both calls must leave the six elements
    // alone.
    v.RemoveAt(6);
    v.RemoveAt(100);
    EXPECT_EQ(v.size(), 6u);
    // The later elements move down by one: 10 11 12 13 14 15 becomes 10 12 13 14 15.
    v.RemoveAt(1);
    EXPECT_EQ(v.size(), 5u);
    EXPECT_EQ(v[1], 12u);
    EXPECT_EQ(v[4], 15u);
    // Shrinking to the inline capacity must keep the first four elements, 10 12 13 14, wherever
    // they were stored before. Growing again then has to write the fill 3 and not bring back the
    // old 15.
    v.Resize(4, 0);
    EXPECT_EQ(v[3], 14u);
    v.Resize(5, 3);
    EXPECT_EQ(v[4], 3u);
    // The target held six elements and the source has five, so assignment must also shorten it.
    copy = v;
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy[4], 3u);
    CMVector<4, unsigned> big;
    // 70000 lies above 65535, so a size or index kept in 16 bits would wrap and fail here.
    for (unsigned i = 0; i < 70000; ++i)
        big.push_back(i);
    EXPECT_EQ(big[69999], 69999u);
    EXPECT_EQ(big.Find(4), 4u);
    EXPECT_EQ(big.Find(70000), kNoID);
}

TEST(MeshRecords, EdgeFlagsFollowTheTriangles) {
    CMeshUV m;
    AddSquareSides(m);
    // The diagonal takes id 4 and separates triangle 0-1-2, a regular one, from triangle 0-2-3, a
    // fill-in one.
    const unsigned d = m.AddEdge(0, 2, MeshFlags::kEdgeDiagonal);
    const unsigned regular = m.AddTri(0, 1, d, kNoID, 0, false);
    const unsigned fillIn = m.AddTri(d, 2, 3, kNoID, kTriFillIn, false);
    CEdgeUV& diag = m.GetEdge(d);
    // Between a regular and a fill-in triangle the edge is an opening but no frontier. Edge 0 has
    // a single regular triangle and is a plain frontier, while edge 2 has a single fill-in
    // triangle and is both.
    EXPECT_EQ(diag.flags & (kEdgeFrontier | kEdgeOpening), kEdgeOpening);
    EXPECT_EQ(m.GetEdge(0).flags & (kEdgeFrontier | kEdgeOpening), kEdgeFrontier);
    EXPECT_EQ(m.GetEdge(2).flags & (kEdgeFrontier | kEdgeOpening), kEdgeFrontier | kEdgeOpening);
    // Writing the flag straight into the triangle tells its edges nothing. Their own flags stay as
    // they were until an operation on the edge derives them again.
    m.GetTri(regular).flags |= kTriFillIn;
    diag.AddTriID(regular, true); // already listed: the stale flags stay
    EXPECT_TRUE(diag.flags & kEdgeOpening);
    // kNoID is not in the list, so no triangle goes away, but the call still derives the flags
    // again from the two triangles left.
    diag.RemoveTriID(kNoID);
    EXPECT_EQ(diag.flags & (kEdgeFrontier | kEdgeOpening), 0u); // two fill-in triangles
    diag.ClearTris();
    EXPECT_EQ(diag.flags & kEdgeFrontier, kEdgeFrontier);
    // Edge 2 was an opening through its fill-in triangle, and it still carries that flag once its
    // list is empty.
    m.GetEdge(2).ClearTris();
    EXPECT_TRUE(m.GetEdge(2).flags & kEdgeOpening);
    EXPECT_EQ(fillIn, 1u);
}

TEST(MeshRecords, TriangleAndPolygonVertexCaches) {
    CMeshUV m;
    AddSquareSides(m);
    // Running 2 -> 0 makes the three sides head to tail: 0 -> 1, 1 -> 2, 2 -> 0.
    const unsigned d = m.AddEdge(2, 0, MeshFlags::kEdgeDiagonal);
    const unsigned t = m.AddTri(0, 1, d, 0, 0, false);
    CTriUV& tri = m.GetTri(t);
    EXPECT_EQ(tri.verts[0], kNoID); // derived on the first query only
    // Corner i is the vertex shared by edge i and the edge before it. Corner 0 lies between the
    // diagonal (2, 0) and edge 0 (0, 1), which gives vertex 0.
    EXPECT_EQ(tri.GetVertID(0), 0u);
    EXPECT_EQ(tri.GetVertID(1), 1u);
    EXPECT_EQ(tri.GetVertID(2), 2u);
    // Flipping exchanges the first two corners and keeps the third, which reverses the direction
    // of travel. The second flip must restore the edge order as well, hence the check of edges[1].
    tri.Flip();
    EXPECT_EQ(tri.GetVertID(0), 1u);
    EXPECT_EQ(tri.GetVertID(1), 0u);
    EXPECT_EQ(tri.GetVertID(2), 2u);
    tri.Flip();
    EXPECT_EQ(tri.edges[1], 1u);
    EXPECT_EQ(tri.GetVertCtdID(2), 2u);
    EXPECT_THROW(tri.SetEdgeID(0, 99), CCodeEx);
    EXPECT_EQ(CTriUV(tri).verts[0], kNoID); // copies derive again

    // Edges a-b then b-a: the triangle derives b, the polygon a.
    const unsigned back = m.AddEdge(1, 0, 0);
    // Both ends of these two edges match, so the corner between them is ambiguous. With back
    // running 1 -> 0, a is vertex 1 and b is vertex 0. The two classes settle it differently, and
    // code that compares their corners has to allow for that.
    CTriUV pair(&m, 9, back, 0, 1, kNoID, 0);
    EXPECT_EQ(pair.GetVertID(1), 0u);
    CPolyUV loop(&m, 0);
    loop.AddEdgeID(back);
    loop.AddEdgeID(0);
    EXPECT_EQ(loop.GetVertID(1), 1u);

    // Edges 0 and 2 of the square share no vertex.
    CTriUV open(&m, 9, 0, 2, 1, kNoID, 0);
    try {
        // Corner 0 lies between edges 1 and 0, which do share vertex 1. The query throws all the
        // same, because the first one derives all three corners and fails on edges 0 and 2.
        open.GetVertID(0);
        ADD_FAILURE() << "no exception";
    } catch (const CCodeEx& e) {
        EXPECT_EQ(e.message, "Misformed triangle : edges doesn't make a closed loop on triangle");
    }
    // A polygon answers the same gap with kNoID where a triangle throws. Only asking for the
    // vertex itself, or for an index past the two edges, raises an exception.
    CPolyUV gap(&m, 0);
    gap.AddEdgeID(0);
    gap.AddEdgeID(2);
    EXPECT_EQ(gap.GetVertID(1), kNoID);
    EXPECT_THROW(gap.GetVert(1), CCodeEx);
    EXPECT_THROW(gap.GetVertID(2), CCodeEx);
    EXPECT_THROW(gap.GetEdgeID(2), CCodeEx);
    // Fills the vertex cache again, so that the next lines can show ReplaceEdgeID emptying it even
    // when edge 99 is not found and false is returned.
    gap.GetVertID(0);
    EXPECT_FALSE(gap.ReplaceEdgeID(99, 3));
    EXPECT_TRUE(gap.verts.empty());

    // The same three edges starting from another one: the comparison ignores the order. Replacing
    // edge 1 by edge 3 is enough to make it fail.
    CTriUV same(&m, 9, d, 0, 1, kNoID, 0);
    EXPECT_TRUE(same.HasSameEdges(tri));
    EXPECT_FALSE(CTriUV(&m, 9, d, 0, 3, kNoID, 0).HasSameEdges(tri));
}

TEST(MeshRecords, SettersNotifyBeforeAChange) {
    CWatchedMesh m;
    const unsigned v = m.AddVert({1, 2, 3});
    CVertexUV& x = m.GetVert(v);
    // A new vertex has equal UVW and XYZ, here (1, 2, 3). This call and the next four all end on
    // the present value: the same coordinates, a zero move, a weight of 0, and a blend of the
    // value with itself. None of them may notify.
    x.SetUVW(1, 2, 3);
    x.SetW(3);
    x.MoveUVW({0, 0, 0});
    x.LerpUVW(5, 5, 5, 0);
    x.LerpUVW(1, 2, 3, 0.5);
    EXPECT_TRUE(m.uvw.empty());
    // A weight of 1 lands exactly on the target. This is the first notification; the move to (5,
    // 5, 6) and the new W are the second and third.
    x.LerpUVW(4, 5, 6, 1);
    EXPECT_EQ(x.UVW, CVector3(4, 5, 6));
    x.MoveUVW({1, 0, 0});
    x.SetW(0);
    // InitUVW changes the value too but stays silent, so the count remains 3.
    x.InitUVW(0, 0, 0);
    EXPECT_EQ(m.uvw.size(), 3u);
    // XYZ is still (1, 2, 3) after all the UVW changes, so only the second call counts.
    x.SetXYZ({1, 2, 3});
    x.SetXYZ({0, 2, 3});
    EXPECT_EQ(m.xyz, std::vector<unsigned>{v});
    EXPECT_EQ(x.GetPos(true), CVector3(0, 2, 3));
    EXPECT_EQ(x.GetPos(false), CVector3(0, 0, 0));
}

TEST(MeshRecords, DebugTextAndMemory) {
    CMeshUV m;
    EXPECT_EQ(m.GetMemSize(), 0u);
    CVertexUV v;
    v.id = 5;
    // Bits 0 and 3 are set, which the text lists as "0 3".
    v.flags = 0x9;
    v.tris.push_back(1);
    v.tris.push_back(2);
    v.edges.push_back(4);
    v.edges.push_back(5);
    EXPECT_EQ(v.ToString(2), "V 5 Props [0 3 ] Int 1 Tris 1 2 Edges 4 5");
    EXPECT_EQ(v.ToString(0), "V 5");
    // The four ids in the two lists add 4 bytes each to the 133 of the vertex.
    EXPECT_EQ(v.GetMemSize(), 133u + 16u);

    Build(m, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, Loops({{0, 1, 2, 3}})});
    // Side 0 of a built polygon joins its last corner to its first, here 3 -> 0. That is why
    // triangle 0 begins at vertex 3.
    EXPECT_EQ(m.GetEdge(0).ToString(2), "E0 Properties [0 3 ] VA 3 VB 0 Tris 0 ");
    EXPECT_EQ(m.GetTri(1).ToString(1), "T1 Eab 3 Ebc 4 Eca 2");
    EXPECT_EQ(m.GetTri(0).ToString(2), "T0 Properties [0 ] Eab 0 Ebc 1 Eca 2 Va 3 Vb 0 Vc 1");
    m.AddDebugStrings(1);
    EXPECT_EQ(m.GetStrings("EdgeStrings").size(), 5u);
    // Vertices without triangle lists yet (not sorted), 5 edges, 2 triangles, 1 quad.
    std::uint64_t expected = 4 * 133 + 5 * 36 + 2 * 16 + 12 + 4 * 4;
    // Each edge is listed at both of its ends, so five edges give ten ids of 4 bytes. The sum
    // grows from 772 to 812.
    for (unsigned i = 0; i < 4; ++i)
        expected += 4 * m.GetVert(i).GetEdgeNB();
    // Querying one corner fills the quad's whole vertex cache, four ids of 4 bytes, and the total
    // becomes 828.
    m.GetPoly(0).GetVertID(0);
    EXPECT_EQ(m.GetMemSize(), expected + 16);
    // Large meshes need more than 32 bits.
    static_assert(std::is_same_v<decltype(m.GetMemSize()), std::uint64_t>);
}

TEST(CMeshUV, MembersAndDerivedArrays) {
    CMeshUV m;
    const CTable& members = m.GetTable();
    const char* names[] = {"Errors", "PolygonSizes", "PolygonVertIDs", "TriangleVertIDs", "UVCoords"};
    ASSERT_EQ(members.Size(), 5u);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(members.GetNameAt(i), names[i]);
    EXPECT_TRUE(m.GetDoubles("UVCoords").empty());
    EXPECT_THROW(m.GetInts("PolygonSizes"), CVal::CExNotFound); // needs "NonFillInPolysNB"

    Build(m, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}, Loops({{0, 1, 2, 3}, {1, 4, 2}})});
    CMVector<2, unsigned> tris;
    CMVector<6, unsigned> newEdges;
    // The loop is the quad walked backwards, so each existing side is used in the opposite
    // direction. The first flag makes the polygon a fill-in.
    const unsigned fill = m.InsertPolygon(Loop({0, 3, 2, 1}), true, false, tris, newEdges);
    EXPECT_TRUE(m.GetPoly(fill).HasFlags(MeshFlags::kPolyFillIn));
    EXPECT_EQ(newEdges.size(), 1u); // its diagonal; the sides exist
    EXPECT_TRUE(m.GetTri(tris[0]).flags & kTriFillIn);
    EXPECT_TRUE(MeshInvariants(m));
    // A plain mesh lacks this count, so the test supplies it. The arrays cover that many polygons
    // from the start: the quad and the triangle, with 2 + 1 triangles and so 9 vertex ids.
    // UVCoords still holds all five vertices, 15 numbers.
    m.Add("NonFillInPolysNB", CRef(2, none));
    EXPECT_EQ(m.GetInts("PolygonSizes"), (std::vector<int>{4, 3}));
    EXPECT_EQ(m.GetInts("PolygonVertIDs"), (std::vector<int>{0, 1, 2, 3, 1, 4, 2}));
    EXPECT_EQ(m.GetInts("TriangleVertIDs").size(), 9u); // the fill-in triangles are left out
    EXPECT_EQ(m.GetDoubles("UVCoords").size(), 15u);
    // The mesh holds three polygons. A count of 7 must raise an exception instead of being read
    // past the end.
    m.SetInt("NonFillInPolysNB") = 7;
    EXPECT_THROW(m.GetInts("PolygonSizes"), CCodeEx);

    // The topology version moves with every primitive.
    const CVersion before = m.Get("PolygonVertIDs").GetVersion();
    // The new vertex belongs to no polygon, yet the version of the polygon array moves as well.
    m.AddVert({5, 5, 5});
    EXPECT_NE(m.Get("PolygonVertIDs").GetVersion(), before);
}

TEST(CMeshUV, CopiesAreWholeMeshes) {
    CMeshUV m;
    // No polygon uses vertex 1, so the build ends with three vertices and one error. The copies
    // take the elements and added members, but the copy constructor leaves the errors behind.
    Build(m, {{{0, 0, 0}, {9, 9, 9}, {1, 0, 0}, {0, 1, 0}}, Loops({{0, 2, 3}})});
    m.Add("Extra", CRef(42, none));
    ASSERT_EQ(m.GetErrors().ErrorsNB(), 1u);
    // Elements hold a pointer to their mesh. If a copy kept the old pointers, its elements would
    // look up edges and vertices in the source, or in freed memory once the source is gone.
    const auto pointsBack = [](const CMeshUV& c) {
        for (unsigned i = 0; i < c.GetVertNB(); ++i)
            if (c.GetVert(i).mesh != &c)
                return false;
        for (const CEdgeUV& e : c.GetEdges())
            if (e.mesh != &c)
                return false;
        return c.GetTri(0).mesh == &c && c.GetPoly(0).mesh == &c;
    };
    const CMeshUV copy(m);
    EXPECT_EQ(copy.GetVertNB(), 3u);
    EXPECT_TRUE(copy.GetErrors().Empty());
    EXPECT_EQ(copy.GetInt("Extra"), 42);
    EXPECT_TRUE(pointsBack(copy));
    EXPECT_TRUE(MeshInvariants(copy));

    CMeshUV assigned;
    assigned = m;
    EXPECT_EQ(assigned.GetEdgeNB(), 3u);
    EXPECT_TRUE(pointsBack(assigned));
    CVal& asValue = assigned;
    asValue = static_cast<const CVal&>(copy); // through the value interface too
    EXPECT_TRUE(pointsBack(assigned));
    // A value that is no mesh is refused, and the target keeps the triangle it had.
    EXPECT_THROW(asValue = CVal(1, none), CEx);
    EXPECT_EQ(assigned.GetTriNB(), 1u);

    std::unique_ptr<CMeshUV> clone(m.Clone());
    EXPECT_TRUE(pointsBack(*clone));
    EXPECT_EQ(clone->GetTriNB(), 1u);
    // The computed members follow the copy, not the source.
    clone->GetVert(0).InitUVW(7, 7, 7);
    // InitUVW sends no vertex notification, so the coordinate is written before the clone's array
    // is first read.
    EXPECT_EQ(clone->GetDoubles("UVCoords")[0], 7);
    EXPECT_EQ(m.GetDoubles("UVCoords")[0], 0);
}

TEST(CMeshUV, PrimitivesAndSelectionSteps) {
    CMeshUV m;
    const unsigned a = m.AddVert({0, 0, 0});
    // An edge from a vertex to itself is entered once per end, so the vertex lists it twice.
    const unsigned loop = m.AddEdge(a, a, 0);
    EXPECT_EQ(m.GetVert(a).GetEdgeNB(), 2u);
    EXPECT_EQ(m.GetVert(a).GetEdgeID(1), loop);

    // A second triangle running an edge the same way is flipped when asked to fix it.
    CMeshUV f;
    AddSquareSides(f);
    const unsigned d = f.AddEdge(0, 2, MeshFlags::kEdgeDiagonal);
    f.AddTri(0, 1, d, kNoID, 0, true);
    // The first triangle runs the diagonal 2 -> 0 and this one 0 -> 2, so nothing is flipped and
    // edge 2 stays in second place.
    const unsigned keep = f.AddTri(d, 2, 3, kNoID, 0, true);
    EXPECT_EQ(f.GetTri(keep).edges[1], 2u);
    const unsigned x = f.AddEdge(1, 3, 0);
    // As given, the corners are 0, 1, 3. The flip exchanges the second and third edges, so edge 3
    // moves to place 1 and the triangle runs 1 -> 0 -> 3.
    const unsigned flipped = f.AddTri(0, x, 3, kNoID, 0, true); // would run 0 -> 1 like the first
    EXPECT_EQ(f.GetTri(flipped).edges[1], 3u);
    EXPECT_FALSE(f.GetEdge(0).HasOrientConflict());
    EXPECT_FALSE(f.GetEdge(3).HasOrientConflict());
    const unsigned y = f.AddEdge(1, 2, 0);
    // This runs 2 -> 3 just like the triangle kept above. Without the orientation pass the
    // conflict stays on edge 2.
    f.AddTri(y, 2, x, kNoID, 0, false); // left as given
    EXPECT_TRUE(f.GetEdge(2).HasOrientConflict());

    // Grow and shrink steps on a 3 x 1 strip with its middle quad selected.
    CMeshUV g;
    BuildRepaired(g, QuadGrid(3, 1));
    for (unsigned t = 0; t < g.GetTriNB(); ++t)
        if (g.GetTri(t).polyID == 1)
            g.GetTri(t).flags |= MeshFlags::kSelected;
    // The list may name a triangle more than once, and std::unique only drops neighbours, hence
    // the sort. All four triangles of the outer quads are expected, including those that touch the
    // middle quad at a single corner.
    std::vector<unsigned> grow = g.GetGrowTris();
    std::sort(grow.begin(), grow.end());
    grow.erase(std::unique(grow.begin(), grow.end()), grow.end());
    EXPECT_EQ(grow.size(), 4u);
    for (const unsigned t : grow)
        EXPECT_NE(g.GetTri(t).polyID, 1u);
    const std::vector<unsigned> shrink = g.GetShrinkTris();
    // Repeats are kept here: two triangles with two reasons each make four entries.
    EXPECT_EQ(shrink.size(), 4u); // both selected triangles: a border side and an unselected neighbour
}
