// Building a mesh from polygon soups: the fixture table of small inputs, the construction details and
// the rejection of unusable input.

#include "MeshTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace NOMD;
using namespace NOMD::test;
using ::testing::ElementsAreArray;

namespace {

struct SCounts {
    unsigned verts, edges, tris, polys;
};

// Lets a failed comparison print the four counts by name instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SCounts& c) {
    return os << c.verts << " verts, " << c.edges << " edges, " << c.tris << " tris, " << c.polys << " polys";
}

bool operator==(const SCounts& a, const SCounts& b) {
    return a.verts == b.verts && a.edges == b.edges && a.tris == b.tris && a.polys == b.polys;
}

SCounts Counts(const CMeshUV& m) {
    return {m.GetVertNB(), m.GetEdgeNB(), m.GetTriNB(), m.GetPolyNB()};
}

// One input soup with the state expected after building it and again after cutting all of its
// edges with the repair option. The code lists are the full contents of the error list, so codes
// from the build appear again in repairCodes.
struct SFixture {
    const char* name;
    SSoup soup;
    std::vector<int> buildCodes; // after Build
    SCounts built;
    std::vector<int> repairCodes; // after repairing every edge
    SCounts repaired;
};

// Counter-clockwise seen from +z, so triangles that keep this winding have the normal (0, 0, 1).
const std::vector<CVector3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Edge counts are distinct sides plus diagonals: the lone quad has 4 + 1 = 5, two quads sharing a
// side have 7 + 2 = 9, and three quads on one edge have 10 + 3 = 13. Repair separates fans that
// meet only at a vertex, so the bow-tie goes from 5 to 6 vertices, and a triangle touching a quad
// only at corners 1 and 3 adds two. A position that no polygon uses gives code 7 and is removed,
// which is why the soup without polygons ends with no vertices.
std::vector<SFixture> Fixtures() {
    return {
        {"convex quad", {kSquare, Loops({{0, 1, 2, 3}})}, {}, {4, 5, 2, 1}, {}, {4, 5, 2, 1}},
        {"quads sharing a side",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
          Loops({{0, 1, 4, 3}, {1, 2, 5, 4}})},
         {},
         {6, 9, 4, 2},
         {},
         {6, 9, 4, 2}},
        // One edge 0-1 shared by three quads fanning out around it: repair makes one edge per quad
        // and splits both ends into one vertex per quad.
        {"three quads on one edge",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0, 1}, {1, -1, 0}, {0, -1, 0}},
          Loops({{0, 1, 2, 3}, {1, 0, 5, 4}, {0, 1, 6, 7}})},
         {},
         {8, 13, 6, 3},
         {0},
         {12, 15, 6, 3}},
        // The second quad runs the shared side the same way; the orientation pass flips it.
        {"opposite orientation",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
          Loops({{0, 1, 4, 3}, {4, 1, 2, 5}})},
         {},
         {6, 9, 4, 2},
         {},
         {6, 9, 4, 2}},
        {"bow-tie",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, Loops({{0, 1, 2}, {0, 3, 4}})},
         {},
         {5, 6, 2, 2},
         {},
         {6, 6, 2, 2}},
        // Detached into three fresh vertices; the input vertex goes in the clean-up.
        {"1-vertex polygon", {{{0, 0, 0}}, Loops({{0}})}, {4, 7}, {3, 3, 1, 1}, {4, 7}, {3, 3, 1, 1}},
        {"2-vertex polygon",
         {{{0, 0, 0}, {1, 0, 0}}, Loops({{0, 1}})},
         {5, 7},
         {3, 3, 1, 1},
         {5, 7},
         {3, 3, 1, 1}},
        {"repeated vertex", {kSquare, Loops({{0, 1, 2, 1}})}, {3, 7}, {4, 5, 2, 1}, {3, 7}, {4, 5, 2, 1}},
        // The triangle comes first with the edge 1-3; the quad then takes the other diagonal.
        {"existing diagonal",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1}}, Loops({{1, 3, 4}, {0, 1, 2, 3}})},
         {},
         {5, 8, 3, 2},
         {},
         {7, 8, 3, 2}},
        // The quad comes first with the diagonal 1-3; the triangle's side 1-3 is an edge of its own.
        {"side along a diagonal",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1}}, Loops({{0, 1, 2, 3}, {1, 3, 4}})},
         {},
         {5, 8, 3, 2},
         {},
         {7, 8, 3, 2}},
        {"unused position",
         {{{0, 0, 0}, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}}, Loops({{0, 2, 3}})},
         {7},
         {3, 3, 1, 1},
         {7},
         {3, 3, 1, 1}},
        {"no polygon", {kSquare, {}}, {7}, {0, 0, 0, 0}, {7}, {0, 0, 0, 0}},
        // Three quads closed into a band with a half twist: no orientation fits, so one edge keeps two
        // triangles running it the same way and the repair cuts it apart.
        {"Moebius band",
         {{{1, 0, -0.3},
           {-0.5, 0.87, -0.3},
           {-0.5, -0.87, -0.3},
           {1, 0, 0.3},
           {-0.5, 0.87, 0.3},
           {-0.5, -0.87, 0.3}},
          Loops({{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 3, 0, 5}})},
         {},
         {6, 12, 6, 3},
         {1},
         {8, 13, 6, 3}},
    };
}

TEST(MeshBuild, FixtureTable) {
    for (const SFixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        CMeshUV m;
        Build(m, f.soup);
        EXPECT_THAT(ErrorCodes(m), ElementsAreArray(f.buildCodes));
        EXPECT_EQ(Counts(m), f.built);
        EXPECT_TRUE(MeshInvariants(m));
        // Passing all edges makes the repair look at the whole mesh. Inputs that are already
        // manifold must come through with the same counts and no new error.
        m.CutEdges(AllEdgeIDs(m), true);
        EXPECT_THAT(ErrorCodes(m), ElementsAreArray(f.repairCodes));
        EXPECT_EQ(Counts(m), f.repaired);
        EXPECT_TRUE(MeshInvariants(m));
        // The sortedFans check holds only after this call, so the invariants are checked without
        // it up to here.
        m.SortVertEdges();
        EXPECT_TRUE(MeshInvariants(m, {.sortedFans = true}));
        const unsigned before = m.GetErrors().ErrorsNB();
        // After the repair the topology check must find nothing new. The count is compared with
        // the one before rather than with zero, because errors from the build stay in the list.
        m.CheckTopology();
        EXPECT_EQ(m.GetErrors().ErrorsNB(), before) << m.GetErrors().Msg();
    }
}

// Polygons with their given triangles, and the refusal they meet.
struct SGivenTrianglesCase {
    const char* name;
    std::vector<CMeshUV::VertIDs> polygons;
    // Flat list of vertex ids, three per triangle, with the polygons' triangles one after another.
    // A polygon of n vertices takes the next n - 2 triangles, so a quad uses 6 ids.
    std::vector<int> tris;
    const char* message;
};

// A 2 x 2 grid with one recorded error: what a refused build must leave as it was.
void BuildKept(CMeshUV& m) {
    Build(m, QuadGrid(2, 2));
    // The recorded error makes a refused build that clears the error list visible, not just one
    // that changes the geometry.
    m.EditErrors().Add(CTopoError(CTopoError::IsolatedEdge, "kept", 0, 1, false));
}

// Nine vertices are the 3 x 3 corners of the 2 x 2 grid. Must match what BuildKept sets up.
void ExpectKept(const CMeshUV& m) {
    EXPECT_EQ(m.GetVertNB(), 9u);
    EXPECT_EQ(m.GetPolyNB(), 4u);
    EXPECT_EQ(m.GetErrors().ErrorsNB(), 1u);
    EXPECT_TRUE(MeshInvariants(m));
}

// Takes any callable, so the same check serves Build, BuildFromTriangles and
// InsertPolygonWithTris. The message must match exactly, and an exception that is not a CEx passes
// through and fails the test.
template <class Build>
void ExpectRefused(Build build, const char* message) {
    try {
        build();
        ADD_FAILURE() << "no exception";
    } catch (const CEx& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

} // namespace

TEST(MeshBuild, UnusableInputIsRefusedBeforeAnythingChanges) {
    const double nan = std::nan("");
    // The expected messages show the ids as unsigned numbers, so kNoID is reported as 4294967295.
    struct SCase {
        const char* name;
        SSoup soup;
        const char* message;
    } cases[] = {
        {"vertex id out of range",
         {kSquare, Loops({{0, 1, 7}})},
         "Invalid mesh input: polygon 0 names vertex 7 but only 4 positions were given."},
        {"id -1",
         {kSquare, Loops({{0, 1, 2}, {2, 3, kNoID}})},
         "Invalid mesh input: polygon 1 names vertex 4294967295 but only 4 positions were given."},
        {"non-finite position",
         {{{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}, Loops({{0, 1, 2}})},
         "Invalid mesh input: position 1 is not a finite number."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMeshUV m;
        // Each case starts from a filled mesh, since an empty one could not show whether a refused
        // build had already thrown away the old content.
        BuildKept(m);
        CProgress progress;
        ExpectRefused([&] { m.Build(progress, c.soup.positions, c.soup.polygons); }, c.message);
        // Both ways of building must give the same message. The three zeros are not a valid
        // triangle list either, and are too short for the two-polygon case, so this also fixes the
        // order of the checks: positions and polygons come before the triangle ids.
        ExpectRefused(
            [&] { m.BuildFromTriangles(progress, c.soup.positions, c.soup.polygons, std::vector<int>(3, 0)); },
            c.message);
        // Checked once after both refusals, so neither of them may have touched the mesh.
        ExpectKept(m);
    }
}

TEST(MeshBuild, CleanUpKeepsEarlierErrorsRenumbered) {
    // Vertex 4 is used by nothing: its slot takes the last of the three copies of the 1-vertex polygon.
    CMeshUV m;
    Build(m,
          {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {9, 9, 9}, {3, 3, 3}}, Loops({{0, 1, 2, 3}, {5}})});
    // The lines below rely on the first error being the one about the 1-vertex polygon, so a
    // different list ends the test here.
    ASSERT_THAT(ErrorCodes(m), ElementsAreArray({4, 7}));
    const std::vector<int> ids = m.GetErrors().GetError(0).GetVertIDs();
    ASSERT_EQ(ids.size(), 3u);
    // Polygons get their triangles in input order, so the last triangle is the one made for the
    // 1-vertex polygon.
    const CTriUV& t = m.GetTri(m.GetTriNB() - 1);
    for (const int id : ids) {
        ASSERT_LT(unsigned(id), m.GetVertNB());
        // GetVertCtdID gives kNoID for a vertex that is not a corner of the triangle. An error id
        // left at its value from before the clean-up would fail here or in the range check above.
        EXPECT_NE(t.GetVertCtdID(unsigned(id)), kNoID) << id;
        EXPECT_TRUE(m.GetVert(unsigned(id)).HasFlags(MeshFlags::kVertTouched));
        EXPECT_LT(m.GetVert(unsigned(id)).XYZ.Dist({3, 3, 3}), 0.001);
    }
    // Six positions plus three copies make 9; the unused vertex 4 and the replaced vertex 5 go,
    // which leaves 7.
    EXPECT_EQ(m.GetVertNB(), 7u);
    EXPECT_TRUE(MeshInvariants(m));
}

TEST(MeshBuild, ConstructionDetails) {
    // A convex quad: one diagonal, four frontier sides; a second quad on one side shares that edge.
    CMeshUV m;
    Build(m, {kSquare, Loops({{0, 1, 2, 3}})});
    unsigned diagonals = 0, frontiers = 0;
    for (const CEdgeUV& e : m.GetEdges()) {
        // Adds one for each edge whose flag is set.
        diagonals += (e.flags & MeshFlags::kEdgeDiagonal) != 0;
        frontiers += (e.flags & MeshFlags::kEdgeFrontier) != 0;
    }
    EXPECT_EQ(diagonals, 1u);
    EXPECT_EQ(frontiers, 4u);
    CMVector<2, unsigned> tris;
    CMVector<6, unsigned> newEdges;
    // A loop naming a vertex that does not exist returns kNoID and adds no polygon. The same loop
    // succeeds below once AddVert has created vertices 4 and 5.
    EXPECT_EQ(m.InsertPolygon(Loop({1, 4, 5, 2}), false, false, tris, newEdges), kNoID); // no vertex 4 yet
    EXPECT_EQ(m.GetPolyNB(), 1u);
    m.AddVert({2, 0, 0});
    m.AddVert({2, 1, 0});
    EXPECT_EQ(m.InsertPolygon(Loop({1, 4, 5, 2}), false, false, tris, newEdges), 1u);
    // The new sides are 1-4, 4-5 and 5-2. The side 2-1 is already an edge of the first quad and is
    // not reported as new.
    EXPECT_EQ(newEdges.size(), 4u); // three sides and a diagonal
    // The edge was a frontier with one triangle; taking the second quad's triangle must also clear
    // its frontier flag.
    const CEdgeUV& shared = m.GetEdge(m.GetEdgeID(1, 2));
    EXPECT_EQ(shared.GetTriNB(), 2u);
    EXPECT_FALSE(shared.flags & MeshFlags::kEdgeFrontier);

    // A triangle: no diagonal, its sides in corner order.
    CMeshUV t;
    Build(t, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Loops({{0, 1, 2}})});
    ASSERT_EQ(t.GetEdgeNB(), 3u);
    // Edge k of a triangle joins corner k to the next one, so edge 2 runs between corners 2 and 0.
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_TRUE(t.GetEdge(t.GetTri(0).edges[k])
                        .HasVerts(t.GetTri(0).GetVertID(k), t.GetTri(0).GetVertID((k + 1) % 3)));
    EXPECT_EQ(t.GetTri(0).GetNormal(true, false), CVector3(0, 0, 1));

    // A clockwise quad keeps its winding; a non-planar one still triangulates.
    CMeshUV cw;
    Build(cw, {kSquare, Loops({{3, 2, 1, 0}})});
    EXPECT_EQ(cw.GetTri(0).GetNormal(true, false), CVector3(0, 0, -1));
    CMeshUV bent;
    // Two opposite corners are raised by 0.5, so no plane holds all four points.
    Build(bent, {{{0, 0, 0}, {1, 0, 0.5}, {1, 1, 0}, {0, 1, 0.5}}, Loops({{0, 1, 2, 3}})});
    EXPECT_EQ(bent.GetTriNB(), 2u);

    // Progress: the build's range reaches 0.6 and never goes back.
    SProgressRecorder sink;
    CProgress root(&sink);
    CMeshUV p;
    const SSoup grid = QuadGrid(4, 4);
    p.Build(root, grid.positions, grid.polygons);
    // Calling front() and back() on an empty list would be undefined, so the test ends here if
    // nothing was reported.
    ASSERT_FALSE(sink.reports.empty());
    EXPECT_EQ(sink.reports.front(), 0);
    EXPECT_DOUBLE_EQ(sink.reports.back(), 0.6);
    EXPECT_TRUE(std::is_sorted(sink.reports.begin(), sink.reports.end()));
}

TEST(MeshBuild, FromGivenTriangles) {
    const std::vector<CVector3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                             {2, 0, 0}, {2, 1, 0}, {1, 0, 1}, {1, 1, 1}};
    const auto polygons = Loops({{0, 1, 2, 3}, {1, 4, 5, 2}});
    // The first six ids cut quad 0 along 0-2, the next six cut quad 1 along 1-5.
    const std::vector<int> tris = {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2};
    CMeshUV m;
    CProgress progress;
    m.BuildFromTriangles(progress, positions, polygons, tris);
    // Seven distinct sides and two diagonals; the side 1-2 is counted once.
    EXPECT_EQ(m.GetEdgeNB(), 9u);
    EXPECT_EQ(m.GetEdge(m.GetEdgeID(1, 2)).GetTriNB(), 2u);
    EXPECT_TRUE(MeshInvariants(m));
    EXPECT_TRUE(m.GetErrors().Empty());
    // Positions 6 and 7 are used by no polygon and still become vertices, unlike with Build, which
    // removes them.
    EXPECT_EQ(m.GetVertNB(), 8u); // no clean-up
    CMVector<6, unsigned> one;
    for (const unsigned id : {0u, 6u, 1u})
        one.push_back(id);
    // The first call names a vertex that does not exist; the second has a loop of four, which
    // needs 6 ids where only 3 are given. The polygon count below shows that neither added
    // anything.
    EXPECT_THROW(m.InsertPolygonWithTris(Loop({0, 6, 99}), one, false), CEx);
    EXPECT_THROW(m.InsertPolygonWithTris(Loop({0, 6, 1, 7}), one, false), CEx);
    EXPECT_EQ(m.GetPolyNB(), 2u);
    // Attaches to side 0-1, which had one triangle so far, so the edge stays within the limit of
    // two.
    EXPECT_EQ(m.InsertPolygonWithTris(Loop({0, 6, 1}), one, false), 2u);
    EXPECT_TRUE(MeshInvariants(m));

    // These inputs are errors here even where Build copes: it accepts a third polygon on an edge
    // and gives a side along a diagonal an edge of its own, while given triangles in the same
    // arrangements are refused.
    const SGivenTrianglesCase cases[] = {
        {"third polygon on a side",
         Loops({{0, 1, 2, 3}, {1, 4, 5, 2}, {1, 2, 7, 6}}),
         {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2, 1, 2, 7, 1, 7, 6},
         "Invalid mesh input: One edge share more than two polygons (non-manifold edge)."},
        {"side along a diagonal",
         Loops({{0, 1, 2, 3}, {0, 2, 7}}),
         {0, 1, 2, 0, 2, 3, 0, 2, 7},
         "Invalid mesh input: Two polygons are connected by their interior edges."},
        {"short triangle list",
         Loops({{0, 1, 2, 3}}),
         {0, 1, 2},
         "Invalid mesh input: the polygons need 6 triangle vertex ids but 3 were given."},
        {"id out of range",
         Loops({{0, 1, 2}}),
         {0, 1, 8},
         "Invalid mesh input: triangle vertex id 8 at 2 is not below the 8 positions."},
        {"repeated corner",
         Loops({{0, 1, 2}}),
         {0, 1, 1},
         "Invalid mesh input: triangle 0 repeats a vertex."},
    };
    for (const SGivenTrianglesCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMeshUV x;
        try {
            x.BuildFromTriangles(progress, positions, c.polygons, c.tris);
            ADD_FAILURE() << "no exception";
        } catch (const CEx& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The refusal is reported by the exception alone and is not also recorded in the mesh's
        // error list.
        EXPECT_TRUE(x.GetErrors().Empty());
    }
}

TEST(MeshBuild, GivenTrianglesMustTileTheirPolygons) {
    // Two unit quads side by side; polygon 1 is the one whose triangles are wrong.
    const std::vector<CVector3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                             {2, 0, 0}, {2, 1, 0}, {3, 3, 0}};
    const std::vector<int> first = {0, 1, 2, 0, 2, 3};
    // Appends the triangles of polygon 1 to a copy of those of polygon 0, so the faulty part
    // always belongs to polygon 1 and the message must name that index.
    const auto with = [&](std::vector<int> second) {
        std::vector<int> all = first;
        all.insert(all.end(), second.begin(), second.end());
        return all;
    };
    // A tiling must use each side of the polygon in exactly one triangle. Giving 1-4-5 twice
    // leaves 1-2 in none, while 1-4-2 with 1-5-2 has it in both. Corner 6 is an existing position,
    // so a range check alone would not catch it. Polygons of one or two vertices add no ids to the
    // list.
    const SGivenTrianglesCase cases[] = {
        {"corner off the polygon",
         Loops({{0, 1, 2, 3}, {1, 4, 2}}),
         with({1, 4, 6}),
         "Invalid mesh input: polygon 1 has triangle corner 6, which is not one of its vertices."},
        {"one triangle given twice",
         Loops({{0, 1, 2, 3}, {1, 4, 5, 2}}),
         with({1, 4, 5, 1, 4, 5}),
         "Invalid mesh input: polygon 1 has its side 1-2 in 0 triangles instead of 1."},
        {"overlapping fan",
         Loops({{0, 1, 2, 3}, {1, 4, 5, 2}}),
         with({1, 4, 2, 1, 5, 2}),
         "Invalid mesh input: polygon 1 has its side 1-2 in 2 triangles instead of 1."},
        {"two vertices",
         Loops({{0, 1, 2, 3}, {1, 4}}),
         first,
         "Invalid mesh input: polygon 1 has 2 vertices, too few for a triangle."},
        {"one vertex",
         Loops({{0, 1, 2, 3}, {6}}),
         first,
         "Invalid mesh input: polygon 1 has 1 vertex, too few for a triangle."},
    };
    for (const SGivenTrianglesCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMeshUV m;
        BuildKept(m);
        CProgress progress;
        ExpectRefused([&] { m.BuildFromTriangles(progress, positions, c.polygons, c.tris); }, c.message);
        ExpectKept(m);
    }

    // One polygon at a time: refused before anything is added; a good tiling by the other diagonal goes in.
    CMeshUV m;
    CProgress progress;
    m.BuildFromTriangles(progress, positions, Loops({{0, 1, 2, 3}}), first);
    const auto tris = [](std::initializer_list<unsigned> ids) {
        CMVector<6, unsigned> t;
        for (const unsigned id : ids)
            t.push_back(id);
        return t;
    };
    // With a single polygon there is no index to report, so the text says "the polygon" instead of
    // "polygon 1".
    ExpectRefused([&] { m.InsertPolygonWithTris(Loop({1, 4, 5, 2}), tris({1, 4, 5, 1, 4, 5}), false); },
                  "Invalid mesh input: the polygon has its side 1-2 in 0 triangles instead of 1.");
    // Still the four sides and one diagonal of the first quad.
    EXPECT_EQ(m.GetEdgeNB(), 5u);
    EXPECT_EQ(m.GetPolyNB(), 1u);
    // Cut along 4-2: sides 2-1 and 1-4 lie in the first triangle, 4-5 and 5-2 in the second.
    EXPECT_EQ(m.InsertPolygonWithTris(Loop({1, 4, 5, 2}), tris({1, 4, 2, 4, 5, 2}), false), 1u);
    EXPECT_TRUE(MeshInvariants(m));
}

TEST(MeshBuild, TriangulationDoesNotDependOnScale) {
    const double pi = 3.14159265358979323846;
    SSoup circle; // convex, too flat at every corner for ear clipping
    for (unsigned i = 0; i < 200; ++i)
        circle.positions.emplace_back(std::cos(2 * pi * i / 200), std::sin(2 * pi * i / 200), 0);
    circle.polygons.emplace_back();
    for (unsigned i = 0; i < 200; ++i)
        circle.polygons[0].push_back(i);
    // The outline has 19 points: three corners, five notches of three points each, and the top
    // left corner.
    SSoup comb{{{0, 0, 0}, {10, 0, 0}, {10, 3, 0}}, {}}; // concave
    // Walks the top side from right to left to keep the outline counter-clockwise. For i = 4 the
    // points are (9.5, 3), (9, 1) and (8.5, 3), a notch whose lowest point is a reflex corner.
    for (int i = 4; i >= 0; --i)
        for (const auto& [x, y] : {std::pair{2 * i + 1.5, 3.0}, {2 * i + 1.0, 1.0}, {2 * i + 0.5, 3.0}})
            comb.positions.emplace_back(x, y, 0);
    comb.positions.emplace_back(0, 3, 0);
    comb.polygons.emplace_back();
    for (unsigned i = 0; i < comb.positions.size(); ++i)
        comb.polygons[0].push_back(i);
    const struct {
        const char* name;
        SSoup soup;
    } cases[] = {{"quads", QuadGrid(3, 2)}, {"circle", circle}, {"comb", comb}, {"sphere", QuadSphere(4)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> reference;
        // Scale 1 comes first because it fills the reference. At 1e-4 an area shrinks by 1e-8 and
        // at 1e4 it grows by 1e8, so a fixed length or area tolerance in the triangulation would
        // be likely to show.
        for (const double scale : {1.0, 1e-4, 1e4}) {
            SSoup s = c.soup;
            for (CVector3& p : s.positions)
                p = p * scale;
            CMeshUV m;
            Build(m, s);
            EXPECT_TRUE(m.GetErrors().Empty()) << scale;
            EXPECT_TRUE(MeshInvariants(m));
            // Corner ids in triangle order, so the comparison catches a different diagonal as well
            // as a different order or starting corner.
            const std::vector<int> tris = m.GetInts("TriangleVertIDs");
            if (reference.empty())
                reference = tris;
            EXPECT_EQ(tris, reference) << scale;
        }
    }
    // The circle is cut into 198 triangles that keep its winding and cover it.
    CMeshUV m;
    Build(m, circle);
    // A polygon of 200 vertices is cut into 200 - 2 triangles.
    ASSERT_EQ(m.GetTriNB(), 198u);
    double area = 0;
    for (unsigned t = 0; t < m.GetTriNB(); ++t) {
        EXPECT_GT(m.GetTri(t).GetNormal(true, false).z, 0) << t;
        area += m.GetTri(t).GetArea(true);
    }
    // The area is that of 200 slices from the centre, each sin(2 pi / 200) / 2, about 3.14108 in
    // total. Together with the positive normals this rules out gaps and overlaps that a triangle
    // count alone would miss.
    EXPECT_NEAR(area, 100 * std::sin(2 * pi / 200), 1e-9);
}

TEST(MeshBuild, EachComponentTakesTheOrientationOfItsLowestTriangle) {
    // A closed sphere and a torus; every third triangle turned, the lowest of each among them.
    CMeshUV m;
    const SSoup sphere = QuadSphere(3);
    Build(m, Join(sphere, Torus(8, 6), CVector3(5, 0, 0)));
    // Each quad gives two triangles and the sphere is joined first, so the torus starts right
    // after twice the number of sphere quads.
    const unsigned torusFirst = 2 * unsigned(sphere.polygons.size());
    for (unsigned t = 0; t < m.GetTriNB(); t += 3)
        m.GetTri(t).Flip();
    m.GetTri(torusFirst).Flip();
    const auto corners = [&](unsigned t) {
        return std::vector<unsigned>{m.GetTri(t).GetVertID(0), m.GetTri(t).GetVertID(1), m.GetTri(t).GetVertID(2)};
    };
    // Taken after the flips and before the orientation pass: the winding to keep is the one these
    // two triangles have now, not the one they were built with.
    const std::vector<unsigned> first = corners(0), torus = corners(torusFirst);
    m.OrientTriangles();
    EXPECT_EQ(corners(0), first);
    EXPECT_EQ(corners(torusFirst), torus);
    // The two reference triangles staying put is not enough; all the others must have been turned
    // to agree with their neighbours across each edge.
    for (const CEdgeUV& e : m.GetEdges())
        EXPECT_FALSE(e.HasOrientConflict()) << e.id;
}
