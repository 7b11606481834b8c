// The frame rules: a gesture from one hit to another, a single click, and turning an axis; every frame
// they give is a rigid, right-handed frame.

#include "meshtools/anchorset/tests/anchorset_fixture.h"

#include <cmath>

namespace anchorset {
namespace {

using testing::IsRigid;
using testing::Near;

// Checks the rotation and origin that PivotData builds, reading a matrix by rows: row 0 is the X
// axis, row 2 the Z axis, and the translation the pivot's origin. The Frames tests cache a mesh,
// build hits by hand from its element indices, without a viewport or cursor search, and pass them
// to FrameFromHits for a gesture or to FrameFromHit for a single click. AlignAxis is tried on
// plain matrices without cached data, while the last test turns an axis through FrameFromHits by
// starting on a handle. The expected values rest on the fixture cube's numbering and size.
const float kS = 1.0f / std::sqrt(2.0f);
// Three perpendicular faces meet at a cube corner; their unit normals add up to a vector of length
// sqrt(3), so each component of the corner's normal is 1/sqrt(3).
const float kT = 1.0f / std::sqrt(3.0f);

// The hit builders read whatever mesh the data holds at the time of the call, so a test that
// caches another mesh must do so before it builds hits for it.
class Frames : public testing::Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        data.CacheNode(AddPoly(testing::CubeMesh(), "Cube"));
    }
    PivotHit Vertex(int v, IPoint2 at = {}) const {
        PivotHit h;
        h.kind = kVertex;
        h.vertex = v;
        h.edge = -1;
        h.face = -1;
        // On a vertex the hit point and the reference point coincide; edge and face hits keep them
        // apart.
        h.position = h.reference = data.mesh.v[size_t(v)].p;
        h.normal = data.vertexNormals[size_t(v)];
        h.screen = at;
        return h;
    }
    PivotHit Edge(int e, int kind, Point3 at, IPoint2 screen = {}) const {
        PivotHit h;
        h.kind = kind;
        h.edge = e;
        h.vertex = -1;
        h.face = data.mesh.e[size_t(e)].f1;
        // The caller's point is taken as it is, so it has to lie on the edge already; the
        // reference stays at the edge's centre however far along the edge the hit is.
        h.position = at;
        h.reference = data.EdgeCentre(e);
        h.normal = data.EdgeNormal(e);
        h.screen = screen;
        return h;
    }
    PivotHit Face(int f, int kind, Point3 at, IPoint2 screen = {}) const {
        PivotHit h;
        h.kind = kind;
        h.face = f;
        h.vertex = h.edge = -1;
        h.position = at;
        h.reference = data.FaceCentre(f);
        h.normal = data.faceNormals[size_t(f)];
        h.screen = screen;
        return h;
    }
    PivotData data;
};

// The cube's numbering: vertices 0-3 at the bottom (-10,-10), (10,-10), (10,10), (-10,10), 4-7 above them;
// edge 4 runs from vertex 4 to 5 (front top), edge 8 from 1 to 5 (front right), edge 9 from 4 to 0.
TEST_F(Frames, AGestureTakesItsAxesFromTheComponentsItRunsBetween) {
    // Distances from the first point: (3, 4) gives exactly 5 pixels, (6, 0) gives 6 and the last
    // gives 50, so the cases stand on both sides of the step from click to drag.
    const IPoint2 here(100, 100), near5(103, 104), far6(106, 100), away(150, 100);
    struct Case {
        const char* what;
        PivotHit start, target;
        Point3 z;      // the frame's Z axis
        // Needs neither unit length nor a right angle to Z, as the loop projects and normalizes
        // it.
        Point3 x;      // the direction the X axis leans to (after Z is taken out)
        Point3 origin; // the translation
    };
    const Point3 p4(-10, -10, 20), p5(10, -10, 20);
    // Where X leans to the target, the value is target minus start: for the face drag (10, 0, 10)
    // - (2, 3, 20) = (8, -3, -10), which leaves (8, -3, 0) once the part along Z is gone.
    const std::vector<Case> cases = {
        {"vertex click: the vertex normal, X away from its first edge", Vertex(4, here), Vertex(4, here),
         Point3(-kT, -kT, kT), Point3(-1, 0, 0), p4},
        {"5 pixels is still a click", Vertex(4, here), Vertex(5, near5), Point3(-kT, -kT, kT),
         Point3(-1, 0, 0), p4},
        {"6 pixels drags: X toward the other vertex", Vertex(4, here), Vertex(5, far6), Point3(-kT, -kT, kT),
         Point3(1, 0, 0), p4},
        {"onto the same vertex: the default directions", Vertex(4, here), Vertex(4, away), Point3(0, 0, 1),
         Point3(-1, 0, 0), p4},
        {"vertex onto an edge: the edge normal", Vertex(4, here), Edge(8, kEdge, Point3(10, -10, 5), away),
         Point3(kS, -kS, 0), Point3(0, 0, -1), p4},
        {"vertex onto a face: its normal, X along the nearer face edge", Vertex(4, here),
         Face(2, kFace, Point3(-5, -10, 10), away), Point3(0, -1, 0), Point3(0, 0, -1), p4},
        {"vertex onto a face centre: X toward the centre", Vertex(4, here),
         Face(2, kFaceCentre, Point3(0, -10, 10), away), Point3(0, -1, 0), Point3(10, 0, -10), p4},
        {"edge click: its normal, X from second to first vertex reversed",
         Edge(4, kEdgeCentre, Point3(0, -10, 20), here), Edge(4, kEdgeCentre, Point3(0, -10, 20), here),
         Point3(0, -kS, kS), Point3(1, 0, 0), Point3(0, -10, 20)},
        {"edge onto a face: the face's normal", Edge(4, kEdge, Point3(2, -10, 20), here),
         Face(1, kFace, Point3(0, 0, 20), away), Point3(0, 0, 1), Point3(1, 0, 0), Point3(2, -10, 20)},
        {"edge onto a vertex keeps the defaults", Edge(4, kEdge, Point3(2, -10, 20), here), Vertex(0, away),
         Point3(0, 0, 1), Point3(-1, 0, 0), Point3(2, -10, 20)},
        {"face click: X away from its first edge's middle", Face(1, kFace, Point3(2, 3, 20), here),
         Face(1, kFace, Point3(2, 3, 20), here), Point3(0, 0, 1), Point3(-2, -13, 0), Point3(2, 3, 20)},
        {"face drag: X toward the target", Face(1, kFace, Point3(2, 3, 20), here),
         Face(3, kFace, Point3(10, 0, 10), away), Point3(0, 0, 1), Point3(8, -3, 0), Point3(2, 3, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix3 m = data.FrameFromHits(c.start, c.target);
        EXPECT_TRUE(IsRigid(m));
        EXPECT_TRUE(Near(m.GetRow(2), c.z.Normalize()));
        // Takes the part along Z out of the lean. For the vertex click, (-1, 0, 0) has a dot
        // product of kT with Z, which leaves (-2/3, 1/3, -1/3), about (-0.816, 0.408, -0.408)
        // after normalizing.
        const Point3 lean = c.x - c.z.Normalize() * (c.x % c.z.Normalize());
        EXPECT_TRUE(Near(m.GetRow(0), lean.Normalize()));
        // The origin is the start hit's position in every case; the target only steers the axes.
        EXPECT_TRUE(Near(m.GetTrans(), c.origin));
    }
}

TEST_F(Frames, CollinearDirectionsStillGiveARigidFrame) {
    // The front top edge (along x) dragged onto the right side, whose normal is x: the cross product of
    // Z and X vanishes; a perpendicular of Z stands in.
    const Matrix3 m = data.FrameFromHits(Edge(4, kEdge, Point3(0, -10, 20), {100, 100}),
                                         Face(3, kFace, Point3(10, 0, 10), {150, 100}));
    // X is not compared here because several perpendiculars of Z would do; the rigidity check is
    // what catches a zero or skewed row.
    EXPECT_TRUE(IsRigid(m));
    EXPECT_TRUE(Near(m.GetRow(2), Point3(1, 0, 0)));
    // Onto the left side the face normal points along the edge: the edge normal is kept.
    const Matrix3 left = data.FrameFromHits(Edge(4, kEdge, Point3(0, -10, 20), {100, 100}),
                                            Face(5, kFace, Point3(-10, 0, 10), {150, 100}));
    EXPECT_TRUE(IsRigid(left));
    EXPECT_TRUE(Near(left.GetRow(2), Point3(0, -kS, kS)));
    // An isolated vertex: its zero normal normalizes along the default X; the identity rotation at it.
    MNMesh withLoose = testing::CubeMesh();
    // The cube uses vertices 0 to 7, so the new one gets index 8.
    withLoose.NewVert(Point3(30, 0, 0));
    withLoose.FillInMesh();
    data.CacheNode(AddPoly(withLoose, "Loose"));
    const PivotHit lone = Vertex(8, {100, 100});
    // The same hit at both ends has moved 0 pixels, which makes it a click.
    const Matrix3 at = data.FrameFromHits(lone, lone);
    EXPECT_TRUE(Near(at.GetTrans(), Point3(30, 0, 0)));
    EXPECT_TRUE(Near(at.GetRow(0), Point3(1, 0, 0)));
    EXPECT_TRUE(Near(at.GetRow(2), Point3(0, 0, 1)));
}

// Unlike a gesture, a single click may move the origin off the hit point, to a nearby corner or
// edge middle.
TEST_F(Frames, AClickPlacesOnTheNearestFeatureWithXAlongIt) {
    struct Case {
        const char* what;
        PivotHit hit;
        Point3 origin, z, x;
    };
    // On the edge, x = 9 is 1 from the vertex and 9 from the middle, so the vertex wins; x = 1 is
    // 1 from the middle. On the face, (9.5, 9) is about 1.1 from the corner (10, 10) and 0.5 from
    // the side x = 10 against 1 from y = 10, so X runs down that side, along -Y.
    const std::vector<Case> cases = {
        {"vertex", Vertex(4), Point3(-10, -10, 20), Point3(-kT, -kT, kT), Point3(1, 0, 0)},
        {"edge near its second vertex", Edge(4, kEdge, Point3(9, -10, 20)), Point3(10, -10, 20),
         Point3(0, -kS, kS), Point3(-1, 0, 0)},
        {"edge near its middle", Edge(4, kEdge, Point3(1, -10, 20)), Point3(0, -10, 20), Point3(0, -kS, kS),
         Point3(1, 0, 0)},
        {"face near a corner, nearer the edge before it", Face(1, kFace, Point3(9.5f, 9, 20)),
         Point3(10, 10, 20), Point3(0, 0, 1), Point3(0, -1, 0)},
        {"face near an edge's middle", Face(1, kFace, Point3(9, 0.5f, 20)), Point3(10, 0, 20),
         Point3(0, 0, 1), Point3(0, 1, 0)},
        {"face centre", Face(1, kFaceCentre, Point3(0, 0, 20)), Point3(0, 0, 20), Point3(0, 0, 1),
         Point3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix3 m = data.FrameFromHit(c.hit);
        EXPECT_TRUE(IsRigid(m));
        EXPECT_TRUE(Near(m.GetTrans(), c.origin));
        EXPECT_TRUE(Near(m.GetRow(2), c.z));
        // Changes only the vertex case, as the other cases list an X already perpendicular to Z.
        const Point3 lean = c.x - c.z * (c.x % c.z);
        EXPECT_TRUE(Near(m.GetRow(0), lean.Normalize()));
    }
    // A hit left as constructed names no element, and its frame sits at the world origin.
    PivotHit nothing;
    EXPECT_TRUE(Near(data.FrameFromHit(nothing).GetTrans(), Point3()));
}

TEST(AlignAxis, TurnsTheAxisTowardTheDragAboutTheFocusedAxis) {
    Matrix3 start;
    // An offset from the world origin shows whether the pivot turns in place: a rotation that also
    // carried the translation would move this point.
    start.SetTrans(Point3(1, 2, 3));
    struct Case {
        const char* what;
        Point3 d;
        int axis;
        // Focus flags for X, Y and Z; a single focused axis is the one the turn goes about.
        bool fx, fy, fz;
        Point3 x, y, z;
    };
    // With Z focused, (0, kS, kS) counts only by its part across Z, which points along Y, so X
    // makes a quarter turn to (0, 1, 0) and Y follows to (-1, 0, 0). Straight opposite X, the
    // cross product of the two directions is zero and gives no axis to turn about, so the expected
    // half turn goes about Z.
    const std::vector<Case> cases = {
        {"free: X onto the direction", Point3(0, 1, 0), kXHandle, false, false, false, Point3(0, 1, 0),
         Point3(-1, 0, 0), Point3(0, 0, 1)},
        {"Z focus: only about Z", Point3(0, kS, kS), kXHandle, false, false, true, Point3(0, 1, 0),
         Point3(-1, 0, 0), Point3(0, 0, 1)},
        {"Y focus: X turns up about Y", Point3(0, 0, 1), kXHandle, false, true, false, Point3(0, 0, 1),
         Point3(0, 1, 0), Point3(-1, 0, 0)},
        {"free, straight opposite X: a half turn about Z", Point3(-1, 0, 0), kXHandle, false, false, false,
         Point3(-1, 0, 0), Point3(0, -1, 0), Point3(0, 0, 1)},
        {"Z focus, dragging along Z: nothing to turn to", Point3(0, 0, 1), kXHandle, false, false, true,
         Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1)},
        {"too short a drag", Point3(0, 0.0005f, 0), kXHandle, false, false, false, Point3(1, 0, 0),
         Point3(0, 1, 0), Point3(0, 0, 1)},
        {"every axis focused", Point3(0, 1, 0), kXHandle, true, true, true, Point3(1, 0, 0), Point3(0, 1, 0),
         Point3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix3 m = PivotData::AlignAxis(start, c.d, c.axis, c.fx, c.fy, c.fz);
        EXPECT_TRUE(IsRigid(m));
        EXPECT_TRUE(Near(m.GetRow(0), c.x));
        EXPECT_TRUE(Near(m.GetRow(1), c.y));
        EXPECT_TRUE(Near(m.GetRow(2), c.z));
        EXPECT_TRUE(Near(m.GetTrans(), Point3(1, 2, 3)));
    }
}

TEST_F(Frames, AHandleDragTurnsTheStartPivotUnlessItsOwnAxisIsFocused) {
    Matrix3 start;
    // Both the pivot at the start of the drag and the current one are set, so the two agree when
    // the gesture begins.
    data.startPivot = start;
    data.SetPivot(start);
    PivotHit handle;
    handle.kind = kXHandle;
    PivotHit target = Vertex(6); // (10, 10, 20)
    // Z focus (the default): X turns about Z toward the vertex.
    const Matrix3 m = data.FrameFromHits(handle, target);
    // From the pivot at the origin to the vertex is (10, 10, 20); without its Z part that is (10,
    // 10, 0), or (kS, kS, 0) at unit length.
    EXPECT_TRUE(Near(m.GetRow(0), Point3(kS, kS, 0)));
    EXPECT_TRUE(Near(m.GetRow(2), Point3(0, 0, 1)));
    // Dragging the focused Z handle itself changes nothing.
    handle.kind = kZHandle;
    const Matrix3 same = data.FrameFromHits(handle, target);
    EXPECT_TRUE(Near(same.GetRow(2), Point3(0, 0, 1)));
    // Row 2 alone would not prove that nothing changed, since a turn about Z leaves it as it was.
    EXPECT_TRUE(Near(same.GetRow(0), Point3(1, 0, 0)));
}

} // namespace
} // namespace anchorset
