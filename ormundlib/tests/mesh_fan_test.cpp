// Fan order around vertices, frontier walks, neighbours, edge-loop steps and the records' measures.

#include "MeshTestUtil.h"
#include "ormundlib/math/MathConst.h"
#include "ormundlib/mesh/PolygonMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// Fan of valence n around vertex 0 of a flat, counter-clockwise disk (closed) or half disk (open).
SSoup Fan(unsigned n, bool closed) {
    // A closed fan wraps the rim, so n triangles need n rim vertices. An open one needs n + 1, and
    // there the modulo below never wraps. Fan(2, false) puts the rim at angles 0, pi/2 and pi and
    // gives the triangles 0 1 2 and 0 2 3.
    SSoup s;
    s.positions.emplace_back(0, 0, 0);
    const unsigned rim = closed ? n : n + 1;
    for (unsigned i = 0; i < rim; ++i) {
        const double a = (closed ? 2 * kPi : kPi) * i / n;
        s.positions.emplace_back(std::cos(a), std::sin(a), 0);
    }
    for (unsigned i = 0; i < n; ++i)
        s.polygons.push_back(Loop({0, 1 + i, 1 + (i + 1) % rim}));
    return s;
}

// The edges of vertex 0 in list order, as the other ends' ids.
std::vector<unsigned> Neighbours(const CMeshUV& m, unsigned v) {
    // Works for whichever vertex v is passed. Entry i belongs to edges[i], so comparing two
    // results compares the order of the lists as well as their content.
    std::vector<unsigned> out;
    for (unsigned i = 0; i < m.GetVert(v).GetEdgeNB(); ++i)
        out.push_back(m.GetVert(v).GetVertID(i));
    return out;
}

} // namespace

// Three sorts: a scrambled closed fan, a reversed open fan, and a closed fan with an extra edge
// that no triangle uses. The triangle list is rebuilt after the sort, because its expected order
// follows the edge order.
TEST(FanOrder, ClosedAndOpenFans) {
    CMeshUV m;
    Build(m, Fan(6, true));
    CVertexUV& v = m.GetVert(0);
    // Scramble the list: the sort keeps the first edge first and turns counter-clockwise.
    std::swap(v.edges[1], v.edges[4]);
    // Read after the swap, which leaves slot 0 alone, so this is the edge the sort must keep in
    // front.
    const unsigned first = v.GetVertID(0);
    v.SortEdges();
    EXPECT_TRUE(v.IsInterior());
    std::vector<unsigned> ring = Neighbours(m, 0);
    ASSERT_EQ(ring.size(), 6u);
    EXPECT_EQ(ring[0], first);
    // Rim ids run from 1 to 6, so they are shifted to 0 to 5 for the modulo and back. After 2
    // comes 3, and after 6 comes 1 + 6 % 6 = 1.
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(ring[(i + 1) % 6], 1 + (ring[i] - 1 + 1) % 6) << i;
    v.RebuildTriList();
    ASSERT_EQ(v.GetTriNB(), 6u);
    // Triangle i must lie between edges i and i + 1, so both edges have to list it. The last
    // triangle closes the ring between edges 5 and 0.
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_TRUE(v.GetEdge(i).tris.Contains(v.tris[i]));
        EXPECT_TRUE(m.GetEdge(v.edges[(i + 1) % 6]).tris.Contains(v.tris[i]));
    }

    // A border vertex starts at the border edge leaving along its triangle, ends at the arriving one.
    CMeshUV b;
    Build(b, Fan(2, false));
    CVertexUV& w = b.GetVert(0);
    // Vertex 0 of this half disk has exactly three spokes. Reversing them puts the wrong border
    // edge in front, so the sort has to find the starting edge itself.
    std::reverse(&w.edges[0], &w.edges[0] + 3);
    w.SortEdges();
    EXPECT_FALSE(w.IsInterior());
    // Triangle 0 1 2 leaves vertex 0 along the edge to 1, and triangle 0 2 3 comes back along the
    // edge to 3, hence the order 1, 2, 3.
    EXPECT_EQ(Neighbours(b, 0), (std::vector<unsigned>{1, 2, 3}));
    w.RebuildTriList();
    // An open fan has one triangle fewer than it has edges.
    EXPECT_EQ(w.GetTriNB(), 2u);

    // An edge without triangle leaves the order alone and clears the interior flag.
    v.flags |= MeshFlags::kVertInterior;
    const unsigned dangling = m.AddEdge(0, 3, 0);
    // Taken after the edge was added, so a difference found below can come only from SortEdges.
    const auto before = Neighbours(m, 0);
    m.GetVert(0).SortEdges();
    EXPECT_EQ(Neighbours(m, 0), before);
    EXPECT_FALSE(m.GetVert(0).IsInterior());
    EXPECT_EQ(m.DelEdge(dangling, false), kNoID);
}

// Each soup breaks the single fan around vertex 0 in its own way: two closed rings of three
// spokes, four spokes with one triangle each, and an edge 0-1 used by three triangles. The sort
// must throw the matching message and leave the vertex as it was.
TEST(FanOrder, NonManifoldVerticesRaise) {
    struct SCase {
        const char* name;
        SSoup soup;
        const char* message;
    } cases[] = {
        // Two closed fans (two double cones) sharing their apex 0.
        {"two closed fans",
         {{{0, 0, 0},
           {1, 0, 1},
           {-1, 1, 1},
           {-1, -1, 1},
           {1, 0, -1},
           {-1, 1, -1},
           {-1, -1, -1},
           {0, 0, 2},
           {0, 0, -2}},
          Loops({{0, 1, 2},
                 {0, 2, 3},
                 {0, 3, 1},
                 {7, 2, 1},
                 {7, 3, 2},
                 {7, 1, 3},
                 {0, 5, 4},
                 {0, 6, 5},
                 {0, 4, 6},
                 {8, 4, 5},
                 {8, 5, 6},
                 {8, 6, 4}})},
         "Non manifold vertex, Bad mesh input ?"},
        {"four border edges",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, Loops({{0, 1, 2}, {0, 3, 4}})},
         "Non manifold vertex, Bad mesh input ?"},
        {"three triangles on an edge",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, Loops({{0, 1, 2}, {1, 0, 3}, {0, 1, 4}})},
         "Non manifold edge in CVertex::SortEdges, bad mesh input ?"},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMeshUV m;
        // Plain Build rather than BuildRepaired, since the vertex has to reach the sort with its
        // fans still joined.
        Build(m, c.soup);
        // A copy, not a reference, so it still shows the old order after the failed sort.
        const CVertexUV::IDs before = m.GetVert(0).edges;
        // Caught by hand instead of with EXPECT_THROW, because the message has to be compared too.
        try {
            m.GetVert(0).SortEdges();
            ADD_FAILURE() << "no exception";
        } catch (const CCodeEx& e) {
            EXPECT_EQ(e.message, c.message);
        }
        // A sort that throws must not leave a half reordered list behind.
        for (unsigned i = 0; i < before.size(); ++i)
            EXPECT_EQ(m.GetVert(0).edges[i], before[i]);
        // This also holds for the two closed fans, where no edge at the vertex is a border edge
        // and yet the vertex is not interior.
        EXPECT_FALSE(m.GetVert(0).IsInterior());
    }
}

// An edge takes its direction from the triangle beside it, not from its stored origin and dest.
// The walks follow GetNextID with a bound on the steps, so a broken link makes the test fail
// instead of running forever.
TEST(Frontier, DirectionAndBoundedWalks) {
    // A single triangle: its frontier runs along it and comes back after three steps.
    CMeshUV t;
    Build(t, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Loops({{0, 1, 2}})});
    t.SortVertEdges();
    unsigned e = 0;
    std::vector<unsigned> seen;
    for (unsigned step = 0; step < t.GetEdgeNB(); ++step) {
        seen.push_back(e);
        // Successive frontier edges must join head to tail: where one ends, the next begins.
        EXPECT_EQ(t.GetEdge(t.GetEdge(e).GetNextID()).GetOrigID(), t.GetEdge(e).GetDestID());
        e = t.GetEdge(e).GetNextID();
    }
    EXPECT_EQ(e, 0u);
    // Sorted because the walk may visit the three edges in either order. What counts is that each
    // was met once.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<unsigned>{0, 1, 2}));

    // Running an edge backwards: the frontier goes from its destination to its origin.
    CEdgeUV& first = t.GetEdge(0);
    std::swap(first.origin, first.dest);
    // Reset after the swap, so that nothing the triangle keeps about its corners dates from before
    // it.
    t.GetTri(0).ResetVertCache();
    EXPECT_EQ(first.GetOrigID(), first.origin == t.GetTri(0).GetVertID(0) ? first.origin : first.dest);
    EXPECT_NE(first.GetOrigID(), first.GetDestID());
    // A triangle's own edge slots are 0 to 2. A value of 3 or more tells that the edge is stored
    // against the triangle's direction.
    EXPECT_GE(first.GetOrientedCtdID(0), 3u);
    // The stored dest is now the origin along the triangle, so the swap of the fields did not turn
    // the frontier.
    EXPECT_EQ(first.GetOrigID(), first.dest);

    // The border of a 4 x 3 grid is one loop of 14 edges, walked within the edge count.
    CMeshUV g;
    BuildRepaired(g, QuadGrid(4, 3));
    // The loop does not stop at the first hit, so start ends up as the last border edge in the
    // list. Which one it is does not matter, since the border is a single loop.
    unsigned start = kNoID;
    for (const CEdgeUV& x : g.GetEdges())
        if (x.tris.size() == 1)
            start = x.id;
    unsigned steps = 0;
    for (unsigned x = start;; ++steps) {
        // Checked before each step, so a walk that never returns to start ends here after at most
        // as many steps as there are edges.
        ASSERT_LT(steps, g.GetEdgeNB());
        x = g.GetEdge(x).GetNextID();
        if (x == start)
            break;
    }
    // The break skips the increment, so the step that closes the loop is added here: steps stops
    // at 13 for the 2 * (4 + 3) = 14 border edges.
    EXPECT_EQ(steps + 1, 14u);

    // A regular and a fill-in triangle: the regular one gives the direction wherever it is listed.
    CMeshUV f;
    Build(f, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, Loops({{0, 1, 2, 3}})});
    CMVector<2, unsigned> tris;
    CMVector<6, unsigned> edges;
    // The same four corners in reverse order, so each side of the quad gets a second triangle
    // running the other way.
    f.InsertPolygon(Loop({0, 3, 2, 1}), true, false, tris, edges);
    const unsigned side = f.GetEdgeID(0, 1);
    CEdgeUV& s = f.GetEdge(side);
    ASSERT_EQ(s.GetTriNB(), 2u);
    EXPECT_TRUE(s.flags & MeshFlags::kEdgeOpening);
    // The regular quad runs from 0 to 1 along this side and the inserted one from 1 to 0, so an
    // answer of 0 means that the regular triangle decided.
    EXPECT_EQ(s.GetOrigID(), 0u);
    std::swap(s.tris[0], s.tris[1]);
    EXPECT_EQ(s.GetOrigID(), 0u);
    // With both triangles marked as fill-in there is no regular one left to give the direction,
    // and the call must throw rather than pick one.
    f.GetTri(s.tris[0]).flags |= MeshFlags::kTriFillIn;
    f.GetTri(s.tris[1]).flags |= MeshFlags::kTriFillIn;
    EXPECT_THROW(s.GetOrigID(), CCodeEx);
    // A third entry in the list, with both flags still set, must make GetNextID throw as well.
    s.tris.push_back(0);
    EXPECT_THROW(s.GetNextID(), CCodeEx);
}

// Moves between polygons, their triangles and the polygons across a side. Sides are addressed by
// their index within the polygon or triangle, so mesh edge ids go through GetEdgeCtdID first.
TEST(Neighbours, PolygonTrianglesAndOppositeSides) {
    CMeshUV m;
    const SSoup hexagon = {
        {{2, 0, 0}, {1, 1.7, 0}, {-1, 1.7, 0}, {-2, 0, 0}, {-1, -1.7, 0}, {1, -1.7, 0}, {3, 0, 0}},
        Loops({{0, 1, 2, 3, 4, 5}, {0, 5, 6}})};
    Build(m, hexagon);
    std::vector<unsigned> ids;
    m.GetPoly(0).GetTriIDs(ids);
    // Six corners give 6 - 2 = 4 triangles, and polygon 0 is built first, so they are triangles 0
    // to 3.
    EXPECT_EQ(ids, (std::vector<unsigned>{0, 1, 2, 3}));
    std::unordered_set<unsigned> set;
    m.GetPoly(0).GetTriIDs(set);
    EXPECT_EQ(set.size(), 4u);
    // A hexagon and a triangle have no opposite side in the sense of a quad, and the answer for
    // both is kNoID.
    EXPECT_EQ(m.GetPoly(0).GetOppositeEdgeID(m.GetPoly(0).edges[0]), kNoID);
    EXPECT_EQ(m.GetPoly(1).GetOppositeEdgeID(m.GetPoly(1).edges[0]), kNoID);
    // Side 5-0 is the one the hexagon shares with triangle 0 5 6. Side 0 of the hexagon lies on
    // the border, so asking across it gives a null pointer.
    const unsigned shared = m.GetPoly(0).GetEdgeCtdID(m.GetEdgeID(5, 0));
    EXPECT_EQ(m.GetPoly(0).GetNeighbourPolyID(shared), 1u);
    EXPECT_EQ(m.GetPoly(0).GetNeighbourPoly(0), nullptr);

    CMeshUV q;
    Build(q, QuadGrid(2, 1));
    const CPolyUV& quad = q.GetPoly(0);
    // ids still holds the hexagon's four triangles here, so the size of two below also shows that
    // the call replaces the old content.
    q.GetPoly(0).GetTriIDs(ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], quad.GetEdgeTriID(0));
    // The opposite side of a quad is two places further round, here from side 1 to side 3.
    EXPECT_EQ(quad.GetOppositeEdgeID(quad.edges[1]), quad.edges[3]);
    const CTriUV& atSide = q.GetTri(quad.GetEdgeTriID(1)); // side 1 is the shared 1-4
    EXPECT_EQ(atSide.GetNeighbourTri(atSide.GetEdgeCtdID(q.GetEdgeID(1, 4)))->polyID, 1u);
}

// Two ways to continue through a vertex: GetLoopNextEdgeID, which can refuse by returning kNoID,
// and GetStraightestEdgeID. On a regular grid they must agree, inside and on the border.
TEST(EdgeLoops, RegularQuadVertexAndStraightestEdge) {
    CMeshUV m;
    BuildRepaired(m, QuadGrid(2, 2));
    // The 2 x 2 grid has 3 x 3 vertices numbered row by row, so the middle one is 1 * 3 + 1 = 4,
    // with 5 and 3 beside it and 7 and 1 above and below.
    const unsigned centre = 4;
    const unsigned east = m.GetEdgeID(centre, 5), west = m.GetEdgeID(centre, 3);
    const unsigned north = m.GetEdgeID(centre, 7), south = m.GetEdgeID(centre, 1);
    const CVertexUV& v = m.GetVert(centre);
    EXPECT_EQ(v.GetLoopNextEdgeID(east), west);
    EXPECT_EQ(v.GetLoopNextEdgeID(north), south);
    EXPECT_EQ(v.GetStraightestEdgeID(east, true), west);
    EXPECT_EQ(v.GetStraightestEdgeID(south, true), north);
    // A border vertex of the grid continues along the border.
    const unsigned b = 1;
    EXPECT_EQ(m.GetVert(b).GetLoopNextEdgeID(m.GetEdgeID(b, 0)), m.GetEdgeID(b, 2));
    EXPECT_EQ(m.GetVert(b).GetStraightestEdgeID(m.GetEdgeID(b, 0), true), m.GetEdgeID(b, 2));

    // Five usable edges: no topological continuation. Two edges: no answer at all.
    CMeshUV fan;
    Build(fan, Fan(5, true));
    // Build is followed by an explicit sort here, so the edges stand in fan order before a
    // continuation is asked for.
    fan.SortVertEdges();
    EXPECT_EQ(fan.GetVert(0).GetLoopNextEdgeID(fan.GetVert(0).edges[0]), kNoID);
    CMeshUV strip;
    Build(strip, {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, Loops({{0, 1, 3}, {1, 2, 3}})});
    strip.SortVertEdges();
    // Vertex 0 belongs to triangle 0 1 3 alone, so its two edges go to 1 and 3.
    EXPECT_EQ(strip.GetVert(0).GetStraightestEdgeID(strip.GetVert(0).edges[0], true), kNoID);
}

// Hand-computed values for a right triangle with legs of 2, then the values chosen for degenerate
// triangles, then vertex normals and solid angles. Positions are overwritten in place between the
// steps, so the order of the blocks matters.
TEST(Measures, TrianglesPolygonsAndVertices) {
    CMeshUV m;
    Build(m, {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, Loops({{0, 1, 2}})});
    const CTriUV& t = m.GetTri(0);
    EXPECT_EQ(t.GetNormal(true, false), CVector3(0, 0, 1));
    EXPECT_DOUBLE_EQ(t.GetArea(true), 2);
    // GetVertCtdID turns the mesh vertex id into a corner index, so the test does not depend on
    // which corner the triangle lists first.
    EXPECT_DOUBLE_EQ(t.GetAngle(t.GetVertCtdID(0), true), kPi / 2);
    // Index 3 is past the last corner. The result is a fixed pi / 3, which is none of this
    // triangle's angles of 90, 45 and 45 degrees.
    EXPECT_DOUBLE_EQ(t.GetAngle(3, true), kPi / 3);
    EXPECT_EQ(t.GetCenter(true), CVector3(2.0 / 3, 2.0 / 3, 0));
    double a, b, c;
    // Lays the triangle flat with corner 0 at the origin, corner 1 at (a, 0) and corner 2 at (b,
    // c). The return value repeats c, the height over the first side.
    const double r = t.GetLocalCoords(a, b, c, true);
    EXPECT_EQ(r, c);
    const CVector3 p0 = t.GetVert(0).XYZ, p1 = t.GetVert(1).XYZ, p2 = t.GetVert(2).XYZ;
    EXPECT_DOUBLE_EQ(a, (p1 - p0).Norm());
    EXPECT_NEAR(b * b + c * c, (p2 - p0).NormSquared(), 1e-12);
    EXPECT_NEAR(a * c / 2, 2, 1e-12); // counter-clockwise in its own plane
    EXPECT_DOUBLE_EQ(GetPolygonArea(m.GetPoly(0), true), 2);
    EXPECT_EQ(GetPolygonCentroid(m.GetPoly(0), true), CVector3(2.0 / 3, 2.0 / 3, 0));
    // A polygon record without edges has no corners to average and yields the zero vector. That
    // makes the distance below the length of (2/3, 2/3, 0), which is sqrt(8) / 3.
    EXPECT_EQ(GetPolygonCentroid(CPolyUV(&m, 0), true), CVector3());
    EXPECT_DOUBLE_EQ(GetPolygonCentroidDistance(m.GetPoly(0), CPolyUV(&m, 0), true), std::sqrt(8.0) / 3);

    // Degenerate triangles: all corners equal, then two equal.
    for (CVertexUV* v : {&m.GetVert(1), &m.GetVert(2)})
        v->XYZ = CVector3();
    // With no area there is no direction to compute. The second argument chooses between a
    // substitute unit vector along x and the zero vector.
    EXPECT_EQ(t.GetNormal(true, false), CVector3(1, 0, 0));
    EXPECT_EQ(t.GetNormal(true, true), CVector3());
    EXPECT_EQ(t.GetArea(true), 0);
    // Three equal corners share the half turn of a triangle evenly, pi / 3 each.
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(t.GetAngle(k, true), kPi / 3);
    m.GetVert(2).XYZ = CVector3(0, 1, 0);
    // Corners 0 and 1 coincide and corner 2 is apart. The two coinciding corners get pi / 2 each,
    // which together already make up the half turn.
    EXPECT_DOUBLE_EQ(t.GetAngle(t.GetVertCtdID(0), true), kPi / 2);
    EXPECT_DOUBLE_EQ(t.GetAngle(t.GetVertCtdID(1), true), kPi / 2);

    // Vertex normals and the solid angle spanned by three of them.
    CMeshUV s;
    BuildRepaired(s, QuadSphere(3));
    // The position serves as the outward direction, so a normal pointing inward would give a
    // negative product.
    for (unsigned v = 0; v < s.GetVertNB(); ++v)
        EXPECT_GT(s.GetVert(v).GetNormal(true).Dot(s.GetVert(v).XYZ), 0.9) << v;
    CMeshUV octant;
    Build(octant, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, Loops({{0, 1, 2}})});
    octant.SortVertEdges();
    for (unsigned v = 0; v < 3; ++v) {
        // Normals are written by hand and marked as cached, so that the call with false below uses
        // them as they are.
        octant.GetVert(v).normal = octant.GetVert(v).XYZ;
        octant.GetVert(v).normalCached = true;
    }
    // The three axes bound one eighth of the full sphere: 4 * pi / 8 = pi / 2.
    EXPECT_NEAR(octant.GetTri(0).GetNormalSolidAngle(false), kPi / 2, 1e-12);
    for (unsigned v = 0; v < 3; ++v)
        octant.GetVert(v).normal = CVector3(0, 0, 1);
    // Three parallel normals span nothing, and the result must be exactly 0. On the same mesh,
    // passing true gives a positive value instead.
    EXPECT_EQ(octant.GetTri(0).GetNormalSolidAngle(false), 0);
    EXPECT_GT(octant.GetTri(0).GetNormalSolidAngle(true), 0);
    // The tolerance is wide because the polygon normal is expected to be close to unit length, not
    // exactly of it.
    EXPECT_NEAR(s.GetPoly(0).GetNormal(true).Norm(), 1, 0.05);
}
