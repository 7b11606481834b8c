// The NURBS library: evaluation, sets and their ids, trim surfaces, and the exact conversion of shapes.

#include "platform/zsurfedit/nurbs_set.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT rather than ASSERT, so one failing coordinate does not hide the other two.
void ExpectNear(const Point3& a, const Point3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(NurbsSet, ARationalQuadraticCurveIsACircleArc) {
    // The quarter circle of radius 1 as a rational quadratic: weights 1, 1/sqrt(2), 1.
    NURBSCVCurve arc;
    arc.SetOrder(3);
    arc.SetNumCVs(3);
    arc.GetCV(0)->SetPosition(0, Point3(1, 0, 0));
    arc.GetCV(1)->SetPosition(0, Point3(1, 1, 0));
    // At u = 0.5 the blended x is 0.25 + 0.3536 = 0.6036 and the blended weight 0.8536, which
    // gives 0.7071, exactly on the circle. With weight 1 the point would fall outside it.
    arc.GetCV(1)->SetWeight(0, std::sqrt(0.5));
    arc.GetCV(2)->SetPosition(0, Point3(0, 1, 0));
    arc.SetNumKnots(6);
    for (int i = 0; i < 6; ++i)
        arc.SetKnot(i, i < 3 ? 0.0 : 1.0);
    // 1.0 checks the closed end of the domain, where the span search has to stop at the last span.
    for (double u : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        Point3 p;
        ASSERT_TRUE(arc.Evaluate(0, u, p));
        EXPECT_NEAR(p.Length(), 1.0f, 1e-6f) << u;
    }
    // Three vertices of order 3 need six knots, so five must be refused.
    arc.SetNumKnots(5);
    Point3 p;
    EXPECT_FALSE(arc.Evaluate(0, 0.5, p)) << "knots that do not fit are refused";
}

TEST(NurbsSet, CopiesKeepIdsAndTrimSurfacesAnswerTheirParentsData) {
    NURBSSet set;
    auto surface = std::make_unique<NURBSCVSurface>();
    surface->SetName(u"sheet");
    // Order 2 is degree 1 and each vertex sits at its own (u, v), so the surface point at (0.5,
    // 0.25) must be exactly that.
    surface->SetOrders(2, 2);
    surface->SetNumCVs(2, 2);
    surface->uKnots = surface->vKnots = {0, 0, 1, 1};
    for (int u = 0; u < 2; ++u)
        for (int v = 0; v < 2; ++v)
            surface->GetCV(u, v)->SetPosition(0, Point3(float(u), float(v), 0));
    set.AppendObject(std::move(surface));
    auto trim = std::make_unique<NURBSMultiCurveTrimSurface>();
    // The id can be read only after the surface has joined the set, which assigns it.
    trim->SetSurfaceParentId(set.GetNURBSObject(0)->GetId());
    set.AppendObject(std::move(trim));

    const NURBSSet copy = set;
    ASSERT_EQ(copy.GetNumObjects(), 2);
    EXPECT_EQ(copy.GetNURBSObject(0)->GetId(), set.GetNURBSObject(0)->GetId());
    // Proves that the clones were attached to the copy, which the parent lookup below depends on.
    EXPECT_EQ(copy.GetNURBSObject(1)->GetNSet(), &copy);
    const auto* t = static_cast<const NURBSMultiCurveTrimSurface*>(copy.GetNURBSObject(1));
    int du = 0, dv = 0, nu = 0, nv = 0, ku = 0, kv = 0;
    NURBSCVTab cvs;
    NURBSKnotTab uk, vk;
    ASSERT_TRUE(t->GetNURBSData(0, du, dv, nu, nv, cvs, ku, kv, uk, vk));
    EXPECT_EQ(nu * nv, 4);
    EXPECT_EQ(cvs.Count(), 4);
    EXPECT_EQ(t->NumTrimLoops(0), 1);
    Point3 mid;
    ASSERT_TRUE(static_cast<const NURBSCVSurface*>(copy.GetNURBSObject(0))->Evaluate(0, 0.5, 0.25, mid));
    ExpectNear(mid, Point3(0.5f, 0.25f, 0));
}

TEST(NurbsSet, ShapesConvertExactly) {
    BezierShape shape;
    Spline3D* open = shape.NewSpline();
    open->AddKnot(SplineKnot(Point3(0, 0, 0), Point3(0, 0, 0), Point3(1, 2, 0)));
    // A line knot whose neighbouring handles lie off the straight line: the conversion must ignore
    // them on the segment leaving this knot.
    open->AddKnot(SplineKnot(Point3(3, 0, 0), Point3(2, -2, 0), Point3(4, 1, 0), LTYPE_LINE));
    open->AddKnot(SplineKnot(Point3(5, 5, 1), Point3(5, 4, 0), Point3(5, 6, 0)));
    Spline3D* closed = shape.NewSpline();
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0)})
        closed->AddKnot(SplineKnot(p, p - Point3(0.1f, 0, 0), p + Point3(0.1f, 0.2f, 0)));
    closed->SetClosed();
    shape.NewSpline(); // no segments: no curve

    // The converted object is released through DeleteMe, not delete, hence the custom deleter.
    std::unique_ptr<Object, void (*)(Object*)> nurbs(ConvertShapeToNurbs(shape, 0), [](Object* o) { o->DeleteMe(); });
    NURBSSet set;
    ASSERT_TRUE(GetNURBSSet(nurbs.get(), 0, set, FALSE));
    ASSERT_EQ(set.GetNumObjects(), 2);
    for (int s = 0; s < 2; ++s) {
        const auto* curve = static_cast<const NURBSCVCurve*>(set.GetNURBSObject(s));
        const Spline3D& spline = *shape.GetSpline(s);
        EXPECT_EQ(curve->GetOrder(), 4);
        EXPECT_EQ(curve->GetNumKnots(), curve->GetNumCVs() + 4);
        for (int seg = 0; seg < spline.Segments(); ++seg) {
            for (float u : {0.0f, 0.3f, 0.75f, 1.0f}) {
                Point3 p;
                // Each segment spans one unit of the knots, so seg + u is its local parameter. At
                // u = 1 inside the curve the next span is evaluated, which checks that the joint
                // agrees from both sides.
                ASSERT_TRUE(curve->Evaluate(0, seg + u, p));
                ExpectNear(p, spline.InterpBezier3D(seg, u));
            }
        }
    }
    // No call in this test registers the converter; it must already be there from static
    // initialisation.
    EXPECT_TRUE(SplineShape().CanConvertToType(EDITABLE_SURF_CLASS_ID)) << "the library installs its converter";
}

} // namespace
