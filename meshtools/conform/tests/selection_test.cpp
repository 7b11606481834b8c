// Selection weights and outputs on polygon meshes and spline shapes, and the ray direction of each
// direction setting.

#include "meshtools/conform/conform_mod.h"
#include "platform/zfacetobj/polyobj.h"
#include "platform/zkernel/shape.h"

#include <gtest/gtest.h>

namespace {

RefHolder<PolyObject> Quad() {
    RefHolder<PolyObject> poly(CreateEditablePolyObject());
    MNMesh& mm = poly->GetMesh();
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0, 0)})
        mm.NewVert(p);
    mm.NewFace({0, 1, 2, 3});
    return poly;
}

TEST(ConformSelection, PolygonMeshWeightsAndOutput) {
    RefHolder<PolyObject> poly = Quad();
    MNMesh& mm = poly->GetMesh();
    ConformParams r;
    // Vertex level with soft selection: the soft values; all 1 counts as the whole object.
    mm.selLevel = MNM_SL_VERTEX;
    mm.setVDataSupport(VDATA_SELECT, TRUE);
    std::fill(mm.vertexFloat(VDATA_SELECT), mm.vertexFloat(VDATA_SELECT) + 5, 1.0f);
    EXPECT_TRUE(r.BuildSelectionWeights(poly.get()));
    mm.vertexFloat(VDATA_SELECT)[4] = 0.25f;
    EXPECT_FALSE(r.BuildSelectionWeights(poly.get()));
    EXPECT_EQ(r.weights, (std::vector<float>{1, 1, 1, 1, 0.25f}));
    // A selected face at face level gives its own vertices 1.
    mm.setVDataSupport(VDATA_SELECT, FALSE);
    mm.selLevel = MNM_SL_FACE;
    mm.F(0)->SetFlag(MN_SEL);
    EXPECT_FALSE(r.BuildSelectionWeights(poly.get()));
    EXPECT_EQ(r.weights, (std::vector<float>{1, 1, 1, 1, 0}));

    // Soft output: vertex level, hard bits where the value reaches 1, the values in channel 0.
    r.ApplySelection(poly.get(), {1.0f, 0.5f, 0.0f, 1.0f, 0.2f}, 2);
    EXPECT_EQ(mm.selLevel, MNM_SL_VERTEX);
    BitArray sel;
    mm.VertexTempSel(sel);
    EXPECT_TRUE(sel[0]);
    EXPECT_FALSE(sel[1]);
    EXPECT_TRUE(sel[3]);
    EXPECT_EQ(mm.vertexFloat(VDATA_SELECT)[1], 0.5f);
}

TEST(ConformSelection, SplineShapeWeightsAndOutput) {
    RefHolder<SplineShape> shape(CreateSplineShape());
    BezierShape& bs = shape->GetShape();
    Spline3D* spline = bs.NewSpline();
    for (int k = 0; k < 3; ++k)
        spline->AddKnot(SplineKnot(Point3(float(k), 0, 0), Point3(float(k) - 0.3f, 0, 0), Point3(float(k) + 0.3f, 0, 0)));
    spline->SetClosed(FALSE);
    ConformParams r;
    // Segment level, an open spline with its last segment selected: the last knot's three points too.
    bs.selLevel = SHAPE_SEGMENT;
    bs.SegSel(0).Set(1);
    EXPECT_FALSE(r.BuildSelectionWeights(shape.get()));
    EXPECT_EQ(r.weights, (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1, 1}));

    r.ApplySelection(shape.get(), {1, 1, 1, 0, 0, 0, 0.5f, 0.5f, 0.5f}, 2);
    EXPECT_EQ(shape->GetSelLevel(), SS_VERTEX);
    EXPECT_TRUE(bs.VertSel(0)[0]);
    EXPECT_FALSE(bs.VertSel(0)[3]);
    ASSERT_TRUE(bs.VSelectionWeightsSupported());
    EXPECT_EQ(bs.GetVSelectionWeights()[6], 0.5f);

    // Vertex-normal directions of a shape: its negative local z in world space.
    r.tm = r.objectTm = RotateXMatrix(3.14159265f);
    r.inverseTm = r.inverseObjectTm = Inverse(r.tm);
    ObjectState os(shape.get());
    r.BuildVertexNormalDirections(&os);
    ASSERT_EQ(r.vertexDirections.size(), 9u);
    EXPECT_NEAR(r.vertexDirections[0].z, 1.0f, 1e-5f);
}

TEST(ConformDirections, EachSettingGivesItsRay) {
    ConformParams r;
    r.tm = ScaleMatrix(Point3(1, 1, 3)); // scaled: the axis is still unit
    r.lookAtPosition = Point3(0, 0, 10);
    r.vertexDirections = {Point3(0, 0, -2)};
    struct Case {
        int direction, axis, axisSign;
        bool perVertex;
        Point3 expected;
    } cases[] = {
        {kDirAxis, 2, 0, false, Point3(0, 0, -1)}, // the default: -Z
        {kDirAxis, 2, 2, false, Point3(0, 0, -1)}, // closest: the negative base, the opposite cast too
        {kDirAxis, 0, 1, true, Point3(1, 0, 0)},
        {kDirHelper, 2, 0, true, Point3(0, 0, 1)},  // from the point towards the helper
        {kDirVertexNormal, 2, 0, true, Point3(0, 0, -2)},
        {kDirVertexNormal, 2, 1, true, Point3(0, 0, 2)}, // a sign other than negative turns it
    };
    for (const Case& c : cases) {
        r.direction = c.direction;
        r.axis = c.axis;
        r.axisSign = c.axisSign;
        r.perVertexDirection = c.perVertex;
        r.fixedDirection = r.AxisDirection();
        EXPECT_EQ(r.GetDirection(0, Point3(0, 0, 5), nullptr), c.expected) << c.direction << " " << c.axisSign;
    }
    // Past the vertex directions, or "Target Direction" without an engine: +Z.
    r.direction = kDirVertexNormal;
    EXPECT_EQ(r.GetDirection(7, Point3(), nullptr), Point3(0, 0, 1));
    r.direction = kDirTarget;
    EXPECT_EQ(r.GetDirection(0, Point3(), nullptr), Point3(0, 0, 1));
}

} // namespace
