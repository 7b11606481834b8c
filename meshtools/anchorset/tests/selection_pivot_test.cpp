// The selection pivot: frames fitted to vertex, edge and face selections, and the toggle of the
// coordinate settings on repeated presses.

#include "meshtools/anchorset/selection_pivot.h"

#include "meshtools/anchorset/pivot_data.h"
#include "meshtools/anchorset/tests/anchorset_fixture.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/transform_tools.h"

#include <cmath>

namespace anchorset {
namespace {

using testing::IsRigid;
using testing::Near;

// An open tube of `n` quads around and two rows high: rings at z = 0, 10, 20 of radius 10.
MNMesh Tube(int n) {
    // Vertex i of a ring has index ring * n + i. The tests rely on this numbering: with n = 8 the
    // middle ring is 8 to 15 and the top ring starts at 16.
    MNMesh m;
    for (int ring = 0; ring < 3; ++ring) {
        for (int i = 0; i < n; ++i) {
            const double a = 2 * 3.14159265358979 * i / n;
            m.NewVert(Point3(10 * std::cos(a), 10 * std::sin(a), 10.0 * ring));
        }
    }
    for (int ring = 0; ring < 2; ++ring) {
        for (int i = 0; i < n; ++i) {
            // The remainder closes the ring: for n = 8 and i = 7 in the lowest row, a is 7 and b
            // is 0, giving the face 7, 0, 8, 15. This order makes the normals point outward.
            const int a = ring * n + i, b = ring * n + (i + 1) % n;
            m.NewFace({a, b, b + n, a + n});
        }
    }
    // The faces only name vertices. This call builds the edges the selection tests need, so it has
    // to come after the last face.
    m.FillInMesh();
    return m;
}

void SelectVertices(MNMesh& m, std::initializer_list<int> vertices) {
    // The flags alone do not say which kind of element is selected, so the level is set along with
    // them.
    m.selLevel = MNM_SL_VERTEX;
    for (int v : vertices)
        m.v[size_t(v)].SetFlag(MN_SEL);
}

class SelectionPivot : public testing::Scene {
protected:
    Matrix3 WorkingPivot() { return IWorkingPivot::GetInstance()->GetTM(); }
    Interface* ip = GetCOREInterface();
};

TEST_F(SelectionPivot, PressesOnAnUnchangedSelectionToggleTheSettings) {
    MNMesh cube = testing::CubeMesh();
    cube.selLevel = MNM_SL_FACE;
    cube.f[1].SetFlag(MN_SEL); // the top
    AddPoly(cube, "Cube");
    ip->SetRefCoordSys(COORDS_LOCAL);
    ip->SetCoordCenter(ORIGIN_LOCAL);
    // The first press places the pivot and switches the settings, the second restores the earlier
    // settings, and the third switches again. The undo count stays at 1 throughout because the
    // pivot is placed only once.
    RunSelectionPivot();
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3(0, 0, 20)));
    EXPECT_TRUE(Near(WorkingPivot().GetRow(2), Point3(0, 0, 1)));
    EXPECT_EQ(ip->GetRefCoordSys(), COORDS_WORKINGPIVOT);
    EXPECT_EQ(ip->GetCoordCenter(), ORIGIN_SELECTION);
    EXPECT_EQ(theHold.UndoCount(), 1);
    RunSelectionPivot();
    EXPECT_EQ(ip->GetRefCoordSys(), COORDS_LOCAL);
    EXPECT_EQ(ip->GetCoordCenter(), ORIGIN_LOCAL);
    RunSelectionPivot();
    EXPECT_EQ(ip->GetRefCoordSys(), COORDS_WORKINGPIVOT);
    EXPECT_EQ(ip->GetCoordCenter(), ORIGIN_SELECTION);
    EXPECT_EQ(theHold.UndoCount(), 1);
}

TEST_F(SelectionPivot, FramesFitTheSelection) {
    const float s = 1.0f / std::sqrt(2.0f);
    struct Case {
        const char* what;
        MNMesh mesh;
        Point3 origin, z;
    };
    MNMesh twoFaces = testing::CubeMesh();
    twoFaces.selLevel = MNM_SL_FACE;
    // The top and front faces have equal areas, so their normals add up to (0, -1, 1), which
    // normalizes to (0, -s, s). The box around both is the whole cube, centred at (0, 0, 10).
    twoFaces.f[1].SetFlag(MN_SEL);
    twoFaces.f[2].SetFlag(MN_SEL);
    MNMesh oneVertex = testing::CubeMesh();
    // Three faces meet at this corner, with normals along -x, -y and +z, so the expected Z is
    // their normalized sum.
    SelectVertices(oneVertex, {4});
    MNMesh looseVertices = testing::CubeMesh();
    // The expected origin (0, 0, 20) is the middle of the three vertices' extents. Their mean
    // would be (3.3, -3.3, 20).
    SelectVertices(looseVertices, {4, 5, 6});
    MNMesh oneEdge = testing::CubeMesh();
    oneEdge.selLevel = MNM_SL_EDGE;
    oneEdge.e[4].SetFlag(MN_SEL); // front top
    MNMesh loop = Tube(8);
    // All eight vertices of the middle ring form a closed loop. The side faces' normals cancel
    // around it, so Z has to come from the loop's own plane.
    SelectVertices(loop, {8, 9, 10, 11, 12, 13, 14, 15});
    MNMesh edges = Tube(8);
    edges.selLevel = MNM_SL_EDGE;
    for (int e = 0; e < edges.ENum(); ++e) {
        const MNEdge& me = edges.e[size_t(e)];
        // Both ends must lie in the top ring. An upright edge has one end below index 16 and is
        // left out.
        if (me.v1 >= 16 && me.v2 >= 16)
            edges.e[size_t(e)].SetFlag(MN_SEL); // the top ring
    }
    const std::vector<Case> cases = {
        {"two faces: weighted normals, the box centre", twoFaces, Point3(0, 0, 10), Point3(0, -s, s)},
        {"one vertex: as a click on it", oneVertex, Point3(-10, -10, 20),
         Point3(-1, -1, 1) * (1 / std::sqrt(3.0f))},
        {"loose vertices: the faces they touch", looseVertices, Point3(0, 0, 20), Point3(0, 0, 1)},
        {"one edge: its middle and normal", oneEdge, Point3(0, -10, 20), Point3(0, -s, s)},
        {"a closed loop's vertices: as the loop's edges", loop, Point3(0, 0, 10), Point3(0, 0, 1)},
        {"a ring of edges", edges, Point3(0, 0, 20), Point3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetCOREInterface()->ResetScene();
        // The state remembers the last press. Without the reset, a case could be taken for a
        // repeated press that only toggles the settings.
        TheSelectionPivotState() = SelectionPivotState();
        AddPoly(c.mesh, "Object");
        RunSelectionPivot();
        EXPECT_TRUE(IsRigid(WorkingPivot()));
        EXPECT_TRUE(Near(WorkingPivot().GetTrans(), c.origin, 1e-3f));
        EXPECT_TRUE(Near(WorkingPivot().GetRow(2), c.z, 1e-3f));
    }
}

TEST_F(SelectionPivot, TwoVerticesPointZFromTheFirstToTheSecond) {
    // Two corners of a diamond that no edge joins: the second straight above the first, then below.
    auto diamond = [](float first, float second) {
        MNMesh m;
        m.NewVert(Point3(0, 0, first));
        m.NewVert(Point3(5, 0, 5));
        m.NewVert(Point3(0, 0, second));
        m.NewVert(Point3(-5, 0, 5));
        m.NewFace({0, 1, 2, 3});
        m.FillInMesh();
        // Vertices 0 and 2 are opposite corners of the one face, so no edge joins them and their
        // order alone decides which way Z points.
        SelectVertices(m, {0, 2});
        return m;
    };
    AddPoly(diamond(0, 10), "Above");
    RunSelectionPivot();
    EXPECT_TRUE(IsRigid(WorkingPivot()));
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3(0, 0, 5)));
    EXPECT_TRUE(Near(WorkingPivot().GetRow(2), Point3(0, 0, 1)));
    // With Z at (0, 0, 1), Y is Z x up = (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
    EXPECT_TRUE(Near(WorkingPivot().GetRow(1), Point3(-1, 0, 0))); // up (0, 1, 0)
    GetCOREInterface()->ResetScene();
    TheSelectionPivotState() = SelectionPivotState();
    AddPoly(diamond(10, 0), "Below");
    RunSelectionPivot();
    EXPECT_TRUE(IsRigid(WorkingPivot()));
    EXPECT_TRUE(Near(WorkingPivot().GetRow(2), Point3(0, 0, -1)));
    EXPECT_TRUE(Near(WorkingPivot().GetRow(1), Point3(1, 0, 0))); // Z x up vanishes: (1, 0, 0)
    // Two joined vertices are the edge between them.
    GetCOREInterface()->ResetScene();
    TheSelectionPivotState() = SelectionPivotState();
    MNMesh cube = testing::CubeMesh();
    SelectVertices(cube, {0, 4});
    AddPoly(cube, "Cube");
    RunSelectionPivot();
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3(-10, -10, 10)));
    // Z is the sum of the left and front normals, not the direction from vertex 0 to vertex 4,
    // which would be (0, 0, 1).
    EXPECT_TRUE(Near(WorkingPivot().GetRow(2), Point3(-1, -1, 0).Normalize()));
}

TEST_F(SelectionPivot, NothingSelectedPlacesNothing) {
    for (DWORD level : {MNM_SL_VERTEX, MNM_SL_EDGE, MNM_SL_FACE}) {
        GetCOREInterface()->ResetScene();
        TheSelectionPivotState() = SelectionPivotState();
        MNMesh cube = testing::CubeMesh();
        cube.selLevel = level;
        AddPoly(cube, "Cube");
        // These settings differ from those a successful press sets, so a press that changed them
        // without placing a pivot would also be caught.
        ip->SetRefCoordSys(COORDS_WORLD);
        ip->SetCoordCenter(ORIGIN_LOCAL);
        const int changes = IWorkingPivot::GetInstance()->Changes();
        RunSelectionPivot();
        EXPECT_EQ(IWorkingPivot::GetInstance()->Changes(), changes) << "level " << level;
        EXPECT_EQ(ip->GetRefCoordSys(), COORDS_WORLD);
        EXPECT_EQ(ip->GetCoordCenter(), ORIGIN_LOCAL);
        EXPECT_EQ(theHold.UndoCount(), 0);
    }
    // At object level nothing is placed.
    GetCOREInterface()->ResetScene();
    AddPoly(testing::CubeMesh(), "Cube");
    const int changes = IWorkingPivot::GetInstance()->Changes();
    RunSelectionPivot();
    EXPECT_EQ(IWorkingPivot::GetInstance()->Changes(), changes);
    EXPECT_EQ(theHold.UndoCount(), 0);
    // Several selected nodes: nothing at all.
    AddPoly(testing::CubeMesh(), "Second");
    // The zero keeps the current selection, so both nodes are now selected.
    ip->SelectNode(ip->GetINodeByName(u"Cube"), 0);
    ip->SetRefCoordSys(COORDS_WORLD);
    RunSelectionPivot();
    EXPECT_EQ(ip->GetRefCoordSys(), COORDS_WORLD);
}

} // namespace
} // namespace anchorset
