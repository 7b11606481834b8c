// The surface and curve adapters over kit geometry.

#include "export/modelfeed/body_curves.h"
#include "export/modelfeed/body_object.h"
#include "export/modelfeed/body_surfaces.h"
#include "export/modelfeed/body_topology.h"
#include "export/modelfeed/qvx_zarn_file.h"
#include "export/modelfeed/tests/body_walk.h"
#include "platform/qvx/api/exceptions.h"
#include "platform/solidkit/iw_occt.h"

#include <BRepPrimAPI_MakeTorus.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

using namespace QVX;
using modelfeed_test::CurveKind;
using modelfeed_test::SurfaceKind;
using Vec = std::array<double, 3>;

// Shared with the production code and never destroyed, so kit objects made in one test cannot
// outlive their context.
IwContext& Context() {
    return *QvxZarnFile::GetContext();
}

// Every kit surface gets the parameter box 0 to 1 in both directions. The expected plane origin
// and subset range below follow from it.
std::unique_ptr<IwSurface> KitSurface(const Handle(Geom_Surface) & surface) {
    return IwGeometryFactory::MakeSurface(Context(), surface, IwExtent2d({0, 1}, {0, 1}));
}

// The interval 0 to 1 is the whole domain of SplineCurve, so a trimmed form of that curve ends at
// its first and last poles.
std::unique_ptr<IwCurve> KitCurve(const Handle(Geom_Curve) & curve) {
    return IwGeometryFactory::MakeCurve(Context(), curve, 0, 1);
}

template <typename Data>
Vec Read(const Data& data, DataReturnCodeEnum (Data::*query)(double&, double&, double&) const) {
    // Starts as NaN so that a component the query leaves unwritten fails the comparison in
    // ExpectNear, since NaN is near nothing.
    Vec v{NAN, NAN, NAN};
    EXPECT_EQ((data.*query)(v[0], v[1], v[2]), kDataSuccess);
    return v;
}

void ExpectNear(const Vec& got, const Vec& want) {
    // The tolerance is absolute, which suits the small coordinates used in these tests.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << "component " << i;
}

template <typename T>
const T& As(const std::unique_ptr<ISurfaceData>& data) {
    // The returned reference points into the object the unique_ptr owns, so the caller keeps that
    // pointer in a variable. A wrong kind throws, which ends the test instead of going on with a
    // null pointer.
    auto* typed = dynamic_cast<const T*>(data.get());
    if (!typed)
        throw std::runtime_error("another surface kind");
    return *typed;
}

template <typename T>
const T& As(const std::unique_ptr<ICurveData>& data) {
    auto* typed = dynamic_cast<const T*>(data.get());
    if (!typed)
        throw std::runtime_error("another curve kind");
    return *typed;
}

void ExpectProducerError(const std::function<void()>& call, const char* message) {
    try {
        call();
        // Reached only when the call returns normally. Exceptions of other types are not caught
        // here and fail the test by themselves.
        ADD_FAILURE() << "no error";
    } catch (const GeneralException& error) {
        EXPECT_STREQ(error.what(), message);
        EXPECT_EQ(error.Reporter(), kRoleProducer);
    }
}

// Degree (2, 3) over 3 x 4 poles; pole (u, v) at (u, v, u + v) with weight `weight` at (1, 2).
Handle(Geom_BSplineSurface) SplineSurface(double weight) {
    // The kit arrays count from 1 while the loops and the adapters count from 0, hence the + 1 on
    // every index.
    TColgp_Array2OfPnt poles(1, 3, 1, 4);
    TColStd_Array2OfReal weights(1, 3, 1, 4);
    for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 4; ++v) {
            poles(u + 1, v + 1) = gp_Pnt(u, v, u + v);
            weights(u + 1, v + 1) = (u == 1 && v == 2) ? weight : 1.0;
        }
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0;
    knots(2) = 1;
    TColStd_Array1OfInteger uMults(1, 2), vMults(1, 2);
    // Multiplicity is degree + 1 at both ends, which clamps the surface to its corner poles. In u
    // that is 3 + 3 = 6 knots, less degree 2 and 1, giving 3 poles; in v 4 + 4 = 8, less 3 and 1,
    // giving 4.
    uMults.Init(3);
    vMults.Init(4);
    // With weight 1.0 all weights are equal and the spline counts as non-rational; with another
    // value it is rational.
    return new Geom_BSplineSurface(poles, weights, knots, knots, uMults, vMults, 2, 3);
}

// A cubic over 4 poles, knots 0 and 1 of multiplicity 4; weight `weight` on pole 1.
Handle(Geom_BSplineCurve) SplineCurve(double weight) {
    TColgp_Array1OfPnt poles(1, 4);
    TColStd_Array1OfReal weights(1, 4);
    for (int i = 0; i < 4; ++i) {
        // The poles zigzag in y: (0,0,0), (1,1,0), (2,0,0), (3,1,0). The first and last are also
        // the end points of the clamped curve.
        poles(i + 1) = gp_Pnt(i, i % 2, 0);
        weights(i + 1) = i == 1 ? weight : 1.0;
    }
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0;
    knots(2) = 1;
    TColStd_Array1OfInteger mults(1, 2);
    // Two knots of multiplicity 4 make 8 in the flat list, and 8 - 3 - 1 = 4 matches the number of
    // poles.
    mults.Init(4);
    return new Geom_BSplineCurve(poles, weights, knots, mults, 3);
}

// The axis is plain Z, but the X direction points along world Y. Radii therefore show up in the y
// component, which would expose an adapter that assumed world X.
const gp_Ax3 kTilted(gp_Pnt(1, 2, 3), gp_Dir(0, 0, 1), gp_Dir(0, 1, 0));

// Each surface is read back through the interface of its kind. A cylinder has none of its own and
// is expected as a cone whose half angle is 0.
TEST(SurfaceAdapters, AnalyticSurfacesAnswerTheirCanonicalForms) {
    const auto plane = KitSurface(new Geom_Plane(gp_Ax3(gp_Pnt(1, 2, 3), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0))));
    const auto planeData = CreateSurfaceData(plane.get(), nullptr, false);
    const auto& p = As<IPlaneData>(planeData);
    // The origin is the middle of the parameter box, not the plane's location: (1, 2, 3) moved by
    // 0.5 along each plane axis gives (1.5, 2.5, 3).
    ExpectNear(Read(p, &IPlaneData::Origin), {1.5, 2.5, 3});
    ExpectNear(Read(p, &IPlaneData::UnitNormal), {0, 0, 1});
    // Left unset because the query is refused and only its return code is looked at.
    double x, y, z;
    EXPECT_EQ(p.UAxis(x, y, z), kDataNotSupported);
    ParameterBox box;
    EXPECT_EQ(p.ParameterRange(box), kDataNotAvailable);
    // Planes answer 0 as their surface id, unlike the cones below, which draw a new one for each
    // adapter.
    EXPECT_EQ(p.SurfaceId(), 0u);

    const auto cylinder = KitSurface(new Geom_CylindricalSurface(kTilted, 2));
    const auto cylinderData = CreateSurfaceData(cylinder.get(), nullptr, false);
    const auto& c = As<IConeData>(cylinderData);
    ExpectNear(Read(c, &IConeData::Origin), {1, 2, 3});
    ExpectNear(Read(c, &IConeData::Axis), {0, 0, 1});
    // The major axis carries the radius as its length: 2 times the frame's X direction (0, 1, 0).
    ExpectNear(Read(c, &IConeData::MajorAxis), {0, 2, 0});
    // The angle starts at -1, so reading 0 proves that the adapter wrote it.
    double ratio = 0, angle = -1;
    EXPECT_EQ(c.RadiusRatio(ratio), kDataSuccess);
    EXPECT_EQ(ratio, 1.0);
    EXPECT_EQ(c.HalfAngle(angle), kDataSuccess);
    EXPECT_EQ(angle, 0.0);

    const auto cone = KitSurface(new Geom_ConicalSurface(kTilted, MathUtil::kPI / 6, 1.5));
    const auto coneData = CreateSurfaceData(cone.get(), nullptr, false);
    const auto coneAgain = CreateSurfaceData(cone.get(), nullptr, false);
    EXPECT_EQ(As<IConeData>(coneData).HalfAngle(angle), kDataSuccess);
    // The kit takes the half angle in radians and the adapter answers in degrees: pi / 6 becomes
    // 30.
    EXPECT_NEAR(angle, 30.0, 1e-12);
    ExpectNear(Read(As<IConeData>(coneData), &IConeData::MajorAxis), {0, 1.5, 0});
    EXPECT_NE(coneData->SurfaceId(), coneAgain->SurfaceId()) << "every adapter has an id of its own";
    EXPECT_NE(coneData->SurfaceId(), 0u);

    const auto sphere = KitSurface(new Geom_SphericalSurface(kTilted, 3));
    const auto sphereData = CreateSurfaceData(sphere.get(), nullptr, false);
    const auto& s = As<ISphereData>(sphereData);
    double radius = 0;
    EXPECT_EQ(s.Radius(radius), kDataSuccess);
    EXPECT_EQ(radius, 3.0);
    ExpectNear(Read(s, &ISphereData::Center), {1, 2, 3});
    ExpectNear(Read(s, &ISphereData::UAxis), {0, 1, 0});
    ExpectNear(Read(s, &ISphereData::Axis), {0, 0, 1});
    // Both flags start true, so the false answers must have been written. They are set again
    // before the next query for the same reason.
    bool u = true, v = true;
    EXPECT_EQ(s.IsClosed(u, v), kDataSuccess);
    EXPECT_FALSE(u || v);
    u = v = true;
    EXPECT_EQ(s.IsPeriodic(u, v), kDataSuccess);
    EXPECT_FALSE(u || v);
    EXPECT_EQ(s.ParameterRange(box), kDataNotAvailable);
}

// Covers surfaces made by moving a profile curve: what they say of the movement, and which kind of
// curve adapter the profile comes back as.
TEST(SurfaceAdapters, SweptSurfacesHandOutTheirProfiles) {
    const Handle(Geom_Curve) generator = SplineCurve(1.0);
    const auto revolved =
        KitSurface(new Geom_SurfaceOfRevolution(generator, gp_Ax1(gp_Pnt(0, 0, 1), gp::DZ())));
    const auto revolvedData = CreateSurfaceData(revolved.get(), nullptr, false);
    const auto& r = As<IRevolvedSurfaceData>(revolvedData);
    ExpectNear(Read(r, &IRevolvedSurfaceData::AxisPoint), {0, 0, 1});
    ExpectNear(Read(r, &IRevolvedSurfaceData::AxisDirection), {0, 0, 1});
    std::unique_ptr<ICurveData> profile, basis;
    ASSERT_EQ(r.ProfileCurve(profile), kDataSuccess);
    // The revolved profile arrives in trimmed form, and the spline itself is one step further down
    // as its basis curve.
    EXPECT_EQ(CurveKind(*profile), "trimmed");
    ASSERT_EQ(As<ITrimmedCurveData>(profile).BasisCurve(basis), kDataSuccess);
    EXPECT_EQ(CurveKind(*basis), "nurbs");
    // Each flag starts as the opposite of its expected answer, so neither can pass by being left
    // alone.
    bool u = false, v = true;
    EXPECT_EQ(r.IsClosed(u, v), kDataSuccess);
    EXPECT_TRUE(u) << "a whole turn";
    EXPECT_FALSE(v);

    // The direction already has length 1, since 0.36 + 0.64 = 1, so it reads back with the same
    // components. The circle used as profile is answered directly as an ellipse, without a trimmed
    // form around it.
    const auto extruded = KitSurface(new Geom_SurfaceOfLinearExtrusion(
        new Geom_Circle(gp_Ax2(gp::Origin(), gp::DZ()), 2), gp_Dir(0, 0.6, 0.8)));
    const auto extrudedData = CreateSurfaceData(extruded.get(), nullptr, false);
    const auto& e = As<IExtrudedSurfaceData>(extrudedData);
    ExpectNear(Read(e, &IExtrudedSurfaceData::Direction), {0, 0.6, 0.8});
    ASSERT_EQ(e.ProfileCurve(profile), kDataSuccess);
    EXPECT_EQ(CurveKind(*profile), "ellipse");
    double start = 0;
    EXPECT_EQ(e.StartOfExtrusion(start), kDataNotAvailable);

    // A profile no curve adapter presents fails the surface's profile.
    const auto offset = KitSurface(new Geom_SurfaceOfLinearExtrusion(
        new Geom_OffsetCurve(new Geom_Line(gp::OX()), 1.0, gp::DZ()), gp::DY()));
    const auto offsetData = CreateSurfaceData(offset.get(), nullptr, false);
    // The surface adapter was made without complaint; the error comes only when its profile is
    // asked for.
    ExpectProducerError([&] { As<IExtrudedSurfaceData>(offsetData).ProfileCurve(profile); },
                        "Curve creation failure - unsupported curve type.");
}

// Runs the same surface as non-rational with weight 1.0 and as rational with weights below and
// above 1.
TEST(SurfaceAdapters, SplineSurfacesAreCopiedWithTheirPositiveWeights) {
    for (const double weight : {1.0, 0.5, 1.2}) {
        SCOPED_TRACE(weight);
        const auto kit = KitSurface(SplineSurface(weight));
        const auto data = CreateSurfaceData(kit.get(), nullptr, false);
        const auto& n = As<INurbsSurfaceData>(data);
        int value = 0;
        EXPECT_EQ(n.DegreeU(value), kDataSuccess);
        EXPECT_EQ(value, 2);
        n.DegreeV(value);
        EXPECT_EQ(value, 3);
        n.NumControlPointsU(value);
        EXPECT_EQ(value, 3);
        n.NumControlPointsV(value);
        EXPECT_EQ(value, 4);
        n.NumKnotsU(value);
        // Knots are counted with their multiplicity: 3 poles + degree 2 + 1 = 6 in u, and 4 + 3 +
        // 1 = 8 in v.
        EXPECT_EQ(value, 6);
        n.NumKnotsV(value);
        EXPECT_EQ(value, 8);
        double knot = -1;
        // The flat u list is 0, 0, 0, 1, 1, 1, so index 5 is its last entry and 6 is one past the
        // end. In v, index 3 is the last of the four zeros.
        EXPECT_EQ(n.KnotU(5, knot), kDataSuccess);
        EXPECT_EQ(knot, 1.0);
        EXPECT_EQ(n.KnotV(3, knot), kDataSuccess);
        EXPECT_EQ(knot, 0.0);
        EXPECT_EQ(n.KnotU(6, knot), kDataNotExist);
        EXPECT_EQ(n.KnotV(-1, knot), kDataNotExist);
        bool rational = false;
        n.IsRational(rational);
        EXPECT_EQ(rational, weight != 1.0);
        double x = 0, y = 0, z = 0, w = 0;
        EXPECT_EQ(n.ControlPoint(1, 2, x, y, z, w), kDataSuccess);
        // The coordinates are not multiplied by the weight: with weight 0.5 the pole still reads
        // (1, 2, 3), not (0.5, 1, 1.5).
        EXPECT_EQ((Vec{x, y, z}), (Vec{1, 2, 3}));
        EXPECT_EQ(w, weight);
        // Index 3 is the pole count in u, and 4 below is the count in v, so both lie just past the
        // end.
        EXPECT_EQ(n.ControlPoint(3, 0, x, y, z, w), kDataNotExist);
        EXPECT_EQ(n.ControlPoint(0, -1, x, y, z, w), kDataNotExist);
        EXPECT_EQ(n.ControlPoint(0, 4, x, y, z, w), kDataNotExist);
        // Still the value from the last successful query, although three refused ones came after
        // it.
        EXPECT_EQ(w, weight) << "outputs untouched";
        EXPECT_EQ(n.SurfaceId(), 0u);
    }
}

TEST(SurfaceAdapters, SubsettedFormAndUnsupportedTypes) {
    const auto plane = KitSurface(new Geom_Plane(gp_Ax3()));
    // The last argument asks for the subsetted form, which wraps the surface and gives the plain
    // kind as its basis.
    const auto subset = CreateSurfaceData(plane.get(), nullptr, true);
    ASSERT_EQ(SurfaceKind(*subset), "subsetted");
    const auto& t = As<ISubsettedSurfData>(subset);
    double u0 = -1, u1 = -1, v0 = -1, v1 = -1;
    EXPECT_EQ(t.SubsetRange(u0, u1, v0, v1), kDataSuccess);
    // This is the parameter box set by KitSurface; the -1 start values could not pass for it.
    EXPECT_EQ((std::array{u0, u1, v0, v1}), (std::array{0.0, 1.0, 0.0, 1.0}));
    bool reversed = true;
    EXPECT_EQ(t.IsUReversed(reversed), kDataSuccess);
    EXPECT_FALSE(reversed);
    std::unique_ptr<ISurfaceData> basis;
    ASSERT_EQ(t.BasisSurface(basis), kDataSuccess);
    EXPECT_EQ(SurfaceKind(*basis), "plane");
    EXPECT_NE(t.SurfaceId(), 0u);

    const auto torus = KitSurface(new Geom_ToroidalSurface(gp_Ax3(), 3, 1));
    // A precondition of the error check below: the kit reports the torus only by the general
    // surface type, for which no plain adapter is made.
    ASSERT_EQ(torus->GetType(), IW_TYPE_SURFACE);
    ExpectProducerError([&] { CreateSurfaceData(torus.get(), nullptr, false); },
                        "Surface creation error unsupported surface type.");
    EXPECT_NO_THROW(CreateSurfaceData(torus.get(), nullptr, true)) << "any surface can be subsetted";

    // Met when a face over such a surface is made.
    const auto ring = modelfeed_test::KitBody(BRepPrimAPI_MakeTorus(3, 1).Shape());
    const auto brep = CreateBodyObject(ring.get(), kInch);
    std::unique_ptr<ILumpData> lump;
    ASSERT_EQ(brep->BodyData()->Lump(0, lump), kDataSuccess);
    std::unique_ptr<IShellData> shell;
    ASSERT_EQ(lump->Shell(0, shell), kDataSuccess);
    std::unique_ptr<IFaceData> face;
    // Body, lump and shell are all handed out first; the unsupported surface is met only at the
    // face.
    ExpectProducerError([&] { shell->Face(0, face); }, "Surface creation error unsupported surface type.");
}

// Lines have an interface of their own, while circles and ellipses share the ellipse interface and
// differ in their radius ratio.
TEST(CurveAdapters, LinesAndConicsAnswerTheirCanonicalForms) {
    const auto line = KitCurve(new Geom_Line(gp_Pnt(1, 0, 0), gp_Dir(0, 1, 0)));
    const auto lineData = CreateCurveData(line.get(), nullptr, false);
    const auto& l = As<IStraightData>(lineData);
    ExpectNear(Read(l, &IStraightData::Origin), {1, 0, 0});
    ExpectNear(Read(l, &IStraightData::Direction), {0, 1, 0});
    // Both start true, since a line must answer false to each.
    bool closed = true, periodic = true;
    l.IsClosed(closed);
    l.IsPeriodic(periodic);
    EXPECT_FALSE(closed || periodic);

    struct Case {
        const char* name;
        Handle(Geom_Curve) curve;
        Vec normal, major;
        // Major radius over minor: 4 / 2 = 2 for the ellipse, and 1 where both radii are equal.
        double ratio;
    };
    // The normal is Z and the X direction is world X, so major axes from this frame lie along x.
    // The round ellipse uses a frame of its own, with normal X and major axis along y, to show
    // that neither is fixed.
    const gp_Ax2 frame(gp_Pnt(0, 0, 1), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
    const Case cases[] = {
        {"circle", new Geom_Circle(frame, 3), {0, 0, 1}, {3, 0, 0}, 1.0},
        {"ellipse", new Geom_Ellipse(frame, 4, 2), {0, 0, 1}, {4, 0, 0}, 2.0},
        {"round ellipse",
         new Geom_Ellipse(gp_Ax2(gp::Origin(), gp::DX(), gp::DY()), 2, 2),
         {1, 0, 0},
         {0, 2, 0},
         1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kit = KitCurve(c.curve);
        const auto data = CreateCurveData(kit.get(), nullptr, false);
        const auto& e = As<IEllipseData>(data);
        ExpectNear(Read(e, &IEllipseData::UnitNormal), c.normal);
        ExpectNear(Read(e, &IEllipseData::MajorAxis), c.major);
        double ratio = 0;
        EXPECT_EQ(e.RadiusRatio(ratio), kDataSuccess);
        EXPECT_EQ(ratio, c.ratio);
        // Reset for each case, so a true answer left from the previous curve cannot carry over.
        closed = periodic = false;
        e.IsClosed(closed);
        e.IsPeriodic(periodic);
        EXPECT_TRUE(closed && periodic);
    }
}

TEST(CurveAdapters, SplineCurvesAreCopiedWithTheirKnotsAndPositiveWeights) {
    for (const double weight : {1.0, 0.5, 1.5}) {
        SCOPED_TRACE(weight);
        const auto kit = KitCurve(SplineCurve(weight));
        const auto data = CreateCurveData(kit.get(), nullptr, false);
        const auto& n = As<INurbsCurveData>(data);
        int degree = 0, knots = 0, points = 0;
        n.Degree(degree);
        n.NumKnots(knots);
        n.NumControlPoints(points);
        // Degree 3 with 4 poles needs 4 + 3 + 1 = 8 knots.
        EXPECT_EQ((std::array{degree, knots, points}), (std::array{3, 8, 4}));
        std::vector<double> list;
        // The list's size serves as the next index, so the loop ends only when Knot refuses one.
        // That catches a knot missing from the list as well as one beyond the announced count.
        for (double k = 0; n.Knot(static_cast<int>(list.size()), k) == kDataSuccess;)
            list.push_back(k);
        EXPECT_EQ(list, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1})) << "as long as NumKnots says";
        double x = 0, y = 0, z = 0, w = 0;
        EXPECT_EQ(n.ControlPoint(1, x, y, z, w), kDataSuccess);
        // Pole 1 carries the varied weight, and its coordinates come back without being multiplied
        // by it.
        EXPECT_EQ((Vec{x, y, z}), (Vec{1, 1, 0}));
        EXPECT_EQ(w, weight);
        EXPECT_EQ(n.ControlPoint(4, x, y, z, w), kDataNotExist);
        EXPECT_EQ(n.ControlPoint(-1, x, y, z, w), kDataNotExist);
        bool rational = false;
        n.IsRational(rational);
        EXPECT_EQ(rational, weight != 1.0);
    }
}

// Calls the weight check directly, which also reaches values that no spline built above contains.
TEST(CurveAdapters, SplineWeightsMustSuitTheSpline) {
    const char* nonRational = "Error with non rational curve.  Invalid weight not equal to 1.0.";
    const char* rational = "Error with rational curve.  Invalid weight not positive and finite.";
    struct Case {
        double weight;
        // Decides the rule: a non-rational spline accepts only 1.0, a rational one any positive
        // finite weight.
        bool rational;
        const char* error; // null: kept
    };
    // NaN is tried in both modes because it compares false with every number, so a plain test for
    // weight <= 0 would let it through. The value 1e6 shows that a large finite weight is kept.
    const Case cases[] = {
        {1.0, false, nullptr}, {0.999, false, nonRational}, {NAN, false, nonRational},
        {1.0, true, nullptr},  {0.25, true, nullptr},       {1.2, true, nullptr},
        {1e6, true, nullptr},  {0.0, true, rational},       {-1.0, true, rational},
        {NAN, true, rational}, {INFINITY, true, rational},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.weight << (c.rational ? " rational" : " non-rational"));
        // For accepted weights the return value is checked too: the weight itself when rational,
        // otherwise exactly 1.0.
        if (c.error)
            ExpectProducerError([&] { SplineWeight(c.weight, c.rational); }, c.error);
        else
            EXPECT_EQ(SplineWeight(c.weight, c.rational), c.rational ? c.weight : 1.0);
    }
}

TEST(CurveAdapters, TrimmedFormAndUnsupportedTypes) {
    const auto arc = KitCurve(SplineCurve(1.0));
    // The last argument asks for the trimmed form, which adds end points around a basis curve.
    const auto trimmed = CreateCurveData(arc.get(), nullptr, true);
    const auto& t = As<ITrimmedCurveData>(trimmed);
    ExpectNear(Read(t, &ITrimmedCurveData::StartPoint), {0, 0, 0});
    // Parameter 1 is the end of the clamped spline, so the end point is the last pole, (3, 1, 0).
    ExpectNear(Read(t, &ITrimmedCurveData::EndPoint), {3, 1, 0});
    std::unique_ptr<ICurveData> basis;
    ASSERT_EQ(t.BasisCurve(basis), kDataSuccess);
    EXPECT_EQ(CurveKind(*basis), "nurbs");

    const auto offset = KitCurve(new Geom_OffsetCurve(new Geom_Line(gp::OX()), 1.0, gp::DZ()));
    // As with the torus, the general type is the precondition for the error expected next.
    ASSERT_EQ(offset->GetType(), IW_TYPE_CURVE);
    ExpectProducerError([&] { CreateCurveData(offset.get(), nullptr, false); },
                        "Curve creation failure - unsupported curve type.");
    // The trimmed form is made even for a curve whose plain form is refused, because making it
    // does not need the basis adapter yet.
    EXPECT_EQ(CurveKind(*CreateCurveData(offset.get(), nullptr, true)), "trimmed");
}

} // namespace
