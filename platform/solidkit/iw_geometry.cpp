// Kit curves and surfaces over the kernel's geometry.

#include "platform/solidkit/iw_occt.h"

#include <GeomConvert.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <gp_Circ.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Elips.hxx>
#include <gp_Lin.hxx>
#include <gp_Sphere.hxx>

namespace {

IwPoint3d ToIw(const gp_Pnt& p) {
    return {p.X(), p.Y(), p.Z()};
}
// gp_Dir is unit length by construction, so vectors made here need no Unitize.
IwVector3d ToIw(const gp_Dir& d) {
    return {d.X(), d.Y(), d.Z()};
}
// gp_Ax2 is right-handed by construction, so its Y axis can be taken over unchanged, unlike that
// of gp_Ax3 below.
IwAxis2Placement ToIw(const gp_Ax2& a) {
    return {ToIw(a.Location()), ToIw(a.XDirection()), ToIw(a.YDirection())};
}
// Kit placements are right-handed: a left-handed frame (a mirrored surface's) keeps its main axis
// and turns its Y axis round, which gives the same cylinder, cone or sphere.
IwAxis2Placement ToIw(const gp_Ax3& a) {
    // The kit derives Z as X x Y, so Y has to turn for Z to match the main axis. With X (1, 0, 0),
    // Y (0, 1, 0) and main axis (0, 0, -1), Y becomes (0, -1, 0) and X x Y gives (0, 0, -1).
    const gp_Dir y = a.Direct() ? a.YDirection() : a.YDirection().Reversed();
    return {ToIw(a.Location()), ToIw(a.XDirection()), ToIw(y)};
}

// Each end is judged on its own. The kernel marks unbounded ends with huge finite numbers, which
// Precision::IsInfinite recognises. A line made for an edge from 0 to 25 gets 0 to 25; a circle
// keeps 0 to 2 pi whatever its edge covers.
IwExtent1d Bounded(double first, double last, double fallbackFirst, double fallbackLast) {
    return {Precision::IsInfinite(first) ? fallbackFirst : first,
            Precision::IsInfinite(last) ? fallbackLast : last};
}

// Zero, negative and NaN tolerances all fail the comparison and get the kernel's
// Precision::Confusion().
double Tolerance(double tolerance) {
    return tolerance > 0 ? tolerance : Precision::Confusion();
}

// Gives a null handle when the object is of another type or null. The factory uses that as its
// type test. The class accessors dereference the result unchecked, so each kit class must be built
// on its matching kernel type, as the factory does.
template <typename T>
Handle(T) As(const Handle(Standard_Transient) & object) {
    return Handle(T)::DownCast(object);
}

} // namespace

// The context is only pointed to, not owned, so it has to outlive the curve.
IwCurve::IwCurve(IwContext& context, std::unique_ptr<IwCurveGeometry> geometry)
    : m_context(&context), m_geometry(std::move(geometry)) {}
// Defined where IwCurveGeometry is a complete type, which unique_ptr needs to delete it.
IwCurve::~IwCurve() = default;

// Set once by the factory: the range of the whole underlying curve, not the part an edge uses,
// except where the curve itself has no end.
IwExtent1d IwCurve::GetNaturalInterval() const {
    return m_geometry->natural;
}

// Only non-finite parameters and a null curve are refused, and then `point` is left as it was. A
// parameter outside the natural interval is passed on to the kernel.
IwStatus IwCurve::EvaluatePoint(double parameter, IwPoint3d& point) const {
    if (!std::isfinite(parameter) || m_geometry->curve.IsNull())
        return IW_ERR_INVALID_ARGUMENT;
    point = ToIw(m_geometry->curve->Value(parameter));
    return IW_SUCCESS;
}

// Compares the two end points only, not the tangents. A circle of radius 1 meets itself over 0 to
// 2 pi, but over 0 to pi the ends are 2 apart and the answer is 0. An end that cannot be evaluated
// also answers 0.
IwBoolean IwCurve::IsClosed(const IwExtent1d& interval, double tolerance) const {
    IwPoint3d a, b;
    if (EvaluatePoint(interval.GetMin(), a) != IW_SUCCESS ||
        EvaluatePoint(interval.GetMax(), b) != IW_SUCCESS)
        return 0;
    return a.DistanceBetween(b) <= Tolerance(tolerance);
}

IwBoolean IwCurve::IsPeriodic(const IwExtent1d& interval, double tolerance) const {
    const auto& c = m_geometry->curve;
    // This test must come before Period(), which the kernel refuses with an exception on a
    // non-periodic curve. B-splines from the factory are never periodic, so they stop here even
    // when they are closed.
    if (c.IsNull() || !c->IsPeriodic())
        return 0;
    // This compares parameter lengths, not distances, so the lower limit of the tolerance is the
    // parametric PConfusion. A circle passes over 0 to 2 pi and fails over 0 to pi.
    return std::fabs(interval.GetLength() - c->Period()) <= std::max(tolerance, Precision::PConfusion());
}

// The cast holds because the factory makes an IwLine only for a Geom_Line; code calling the public
// constructor directly must keep to the same pairing.
IwPoint3d IwLine::GetLinePoint() const {
    return ToIw(As<Geom_Line>(Geometry().curve)->Lin().Location());
}
IwVector3d IwLine::GetLineVector() const {
    return ToIw(As<Geom_Line>(Geometry().curve)->Lin().Direction());
}

IwStatus IwCircle::GetCanonical(IwAxis2Placement& placement, double& radius) const {
    const gp_Circ circle = As<Geom_Circle>(Geometry().curve)->Circ();
    placement = ToIw(circle.Position());
    radius = circle.Radius();
    return IW_SUCCESS;
}

IwStatus IwEllipse::GetCanonical(IwAxis2Placement& placement, double& xRadius, double& yRadius) const {
    const gp_Elips ellipse = As<Geom_Ellipse>(Geometry().curve)->Elips();
    placement = ToIw(ellipse.Position());
    // The kernel lays the major radius along X, so xRadius is never smaller than yRadius.
    xRadius = ellipse.MajorRadius();
    yRadius = ellipse.MinorRadius();
    return IW_SUCCESS;
}

// Compares the radii within Precision::Confusion(), so 5 and 5.00000001 count as equal. GetType()
// still answers IW_TYPE_ELLIPSE.
IwBoolean IwEllipse::IsCircle() const {
    const gp_Elips ellipse = As<Geom_Ellipse>(Geometry().curve)->Elips();
    return std::fabs(ellipse.MajorRadius() - ellipse.MinorRadius()) <= Precision::Confusion();
}

namespace {
// Null for a curve that is not a B-spline; the IwBSplineCurve methods use the result without a
// test.
Handle(Geom_BSplineCurve) Spline(const IwCurve& curve) {
    return As<Geom_BSplineCurve>(curve.Geometry().curve);
}

IwStatus ReadPole(const gp_Pnt& pole, double w, IwControlPointFormType form, IwPoint3d& point,
                  double& weight) {
    // The weight is answered for every form, the non-rational one included.
    weight = w;
    // The kernel keeps plain coordinates apart from the weight, so only the homogeneous form needs
    // multiplying: pole (1, 2, 3) with weight 2 gives (2, 4, 6).
    if (form == IW_CF_HOMOGENEOUS)
        point.Set(pole.X() * w, pole.Y() * w, pole.Z() * w);
    else
        point = ToIw(pole);
    return IW_SUCCESS;
}

// Fills two lists that run in step: multiplicities[i] belongs to knots[i]. Kernel arrays carry
// their own index bounds, hence Lower and Upper, while the kit's lists start at 0. A clamped cubic
// of one span gives knots 0, 1 and multiplicities 4, 4.
void ReadKnots(const TColStd_Array1OfReal& values, const TColStd_Array1OfInteger& mults, IwTA<double>& knots,
               IwTA<unsigned long>& multiplicities) {
    knots.RemoveAll();
    multiplicities.RemoveAll();
    for (int i = values.Lower(); i <= values.Upper(); ++i) {
        knots.Add(values(i));
        multiplicities.Add(static_cast<unsigned long>(mults(i)));
    }
}
} // namespace

unsigned long IwBSplineCurve::GetDegree() const {
    return static_cast<unsigned long>(Spline(*this)->Degree());
}
IwBoolean IwBSplineCurve::IsRational() const {
    return Spline(*this)->IsRational() ? 1 : 0;
}
unsigned long IwBSplineCurve::GetNumberControlPoints() const {
    return static_cast<unsigned long>(Spline(*this)->NbPoles());
}

IwStatus IwBSplineCurve::GetControlPoint(IwControlPointFormType form, unsigned long index, IwPoint3d& point,
                                         double& weight) const {
    const auto spline = Spline(*this);
    if (index >= static_cast<unsigned long>(spline->NbPoles()))
        return IW_ERR_INVALID_ARGUMENT;
    // The kit counts control points from 0, the kernel from 1: with 10 poles, indices 0 to 9
    // become 1 to 10, and 10 was refused above.
    const int i = static_cast<int>(index) + 1;
    return ReadPole(spline->Pole(i), spline->Weight(i), form, point, weight);
}

// For a clamped or otherwise non-periodic spline this equals poles + degree + 1: a cubic with
// multiplicities 4, 1, 4 has 9 knots and 5 poles. The factory removes periodicity, so the relation
// holds for the curves it makes.
unsigned long IwBSplineCurve::GetNumberNaturalKnots() const {
    const auto spline = Spline(*this);
    unsigned long count = 0;
    for (int i = 1; i <= spline->NbKnots(); ++i)
        count += static_cast<unsigned long>(spline->Multiplicity(i));
    return count;
}

IwStatus IwBSplineCurve::GetKnots(IwTA<double>& knots, IwTA<unsigned long>& multiplicities) const {
    const auto spline = Spline(*this);
    ReadKnots(spline->Knots(), spline->Multiplicities(), knots, multiplicities);
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::ApproximateRationalCurve(IwContext& context, double tolerance,
                                                  IwBSplineCurve*& result) const {
    // Cleared first, so every failure leaves the caller with a null pointer instead of an old one.
    result = nullptr;
    try {
        // Asks for second-order continuity with at most 200 segments and degree 9; a tight
        // tolerance can run into these limits.
        GeomConvert_ApproxCurve approx(Spline(*this), tolerance, GeomAbs_C2, 200, 9);
        // The kernel may have a result that misses the tolerance, so the error it reached is
        // checked as well.
        if (!approx.HasResult() || approx.MaxError() > tolerance)
            return IW_ERR_OPERATION_FAILED;
        auto made = IwGeometryFactory::MakeCurve(context, approx.Curve(), approx.Curve()->FirstParameter(),
                                                 approx.Curve()->LastParameter());
        // Guards the static_cast below, which does no check of its own.
        if (made->GetType() != IW_TYPE_BSPLINE_CURVE)
            return IW_ERR_OPERATION_FAILED;
        // The context keeps the curve until it is destroyed, so the caller must not delete it.
        // Each successful call adds another object to the context.
        result = static_cast<IwBSplineCurve*>(context.Adopt(std::move(made)));
        return IW_SUCCESS;
    } catch (const Standard_Failure&) {
        return IW_ERR_OPERATION_FAILED;
    }
}

IwSurface::IwSurface(IwContext& context, std::unique_ptr<IwSurfaceGeometry> geometry)
    : m_context(&context), m_geometry(std::move(geometry)) {}
IwSurface::~IwSurface() = default;

IwExtent2d IwSurface::GetNaturalUVDomain() const {
    return m_geometry->natural;
}

// Same rules as for curves: non-finite parameters and a null surface are refused with `point`
// untouched, and parameters outside the domain go to the kernel.
IwStatus IwSurface::EvaluatePoint(const IwPoint2d& uv, IwPoint3d& point) const {
    if (!std::isfinite(uv.u) || !std::isfinite(uv.v) || m_geometry->surface.IsNull())
        return IW_ERR_INVALID_ARGUMENT;
    point = ToIw(m_geometry->surface->Value(uv.u, uv.v));
    return IW_SUCCESS;
}

// Whether the two opposite sides of the domain coincide. `period` may be null; otherwise it is
// always written, with 0 for a surface the kernel does not treat as periodic. It is filled before
// the sides are compared, so it can be set although the answer is 0, and a closed B-spline from
// the factory answers 1 with a period of 0.
IwBoolean IwSurface::IsClosed(const IwExtent2d& domain, IwSurfParamType direction, double* period) const {
    const auto& s = m_geometry->surface;
    if (period)
        *period = 0;
    if (s.IsNull())
        return 0;
    const bool u = direction == IW_SP_U;
    // The period is asked for only after the periodic test, as the kernel throws for a
    // non-periodic direction.
    if (period && (u ? s->IsUPeriodic() : s->IsVPeriodic()))
        *period = u ? s->UPeriod() : s->VPeriod();
    // The two sides meet when they agree at both ends and the middle of the other direction.
    const IwExtent1d& across = domain.GetInterval(u ? IW_SP_V : IW_SP_U);
    const IwExtent1d& along = domain.GetInterval(direction);
    // Both ends of the tested direction are compared at three places across it. A cylinder of
    // radius 5 passes over U from 0 to 2 pi; over 0 to pi the first pair is already 10 apart and
    // the loop stops.
    for (const double t : {across.GetMin(), 0.5 * (across.GetMin() + across.GetMax()), across.GetMax()}) {
        IwPoint3d a, b;
        // The fixed parameter goes into the tested direction and t into the other one, so the u
        // and v places swap with the direction.
        const IwPoint2d first = u ? IwPoint2d{along.GetMin(), t} : IwPoint2d{t, along.GetMin()};
        const IwPoint2d second = u ? IwPoint2d{along.GetMax(), t} : IwPoint2d{t, along.GetMax()};
        if (EvaluatePoint(first, a) != IW_SUCCESS || EvaluatePoint(second, b) != IW_SUCCESS ||
            a.DistanceBetween(b) > Precision::Confusion())
            return 0;
    }
    return 1;
}

// Needs a surface that is periodic in this direction and a domain exactly one period long. A
// cylinder passes in U over 0 to 2 pi and never in V.
IwBoolean IwSurface::IsPeriodic(const IwExtent2d& domain, IwSurfParamType direction) const {
    const auto& s = m_geometry->surface;
    const bool u = direction == IW_SP_U;
    if (s.IsNull() || !(u ? s->IsUPeriodic() : s->IsVPeriodic()))
        return 0;
    const double period = u ? s->UPeriod() : s->VPeriod();
    return std::fabs(domain.GetInterval(direction).GetLength() - period) <= Precision::PConfusion();
}

// Takes Y as the kernel has it instead of going through ToIw(gp_Ax3), so the point at (u, v) is
// still origin + u * X + v * Y. For a left-handed frame the Z axis, X x Y, then runs against the
// kernel's main axis.
IwAxis2Placement IwPlane::GetPosition() const {
    const gp_Ax3 position = As<Geom_Plane>(Geometry().surface)->Position();
    return {ToIw(position.Location()), ToIw(position.XDirection()), ToIw(position.YDirection())};
}

IwStatus IwCylinder::GetCanonical(IwAxis2Placement& placement, double& radius) const {
    const gp_Cylinder cylinder = As<Geom_CylindricalSurface>(Geometry().surface)->Cylinder();
    // For a left-handed cylinder the Y axis has been turned, so an angle measured in the placement
    // is the negative of the surface's U: U = 0.5 lies at -0.5.
    placement = ToIw(cylinder.Position());
    radius = cylinder.Radius();
    return IW_SUCCESS;
}

IwStatus IwCone::GetCanonical(IwAxis2Placement& placement, double& radius, double& halfAngle) const {
    const gp_Cone cone = As<Geom_ConicalSurface>(Geometry().surface)->Cone();
    placement = ToIw(cone.Position());
    // This is the radius in the plane of the placement's origin. The half angle is in radians, and
    // at parameter v the radius is radius + v * sin(halfAngle): 10 with pi/6 and v = 4 gives 12.
    radius = cone.RefRadius();
    halfAngle = cone.SemiAngle();
    return IW_SUCCESS;
}

double IwSphere::GetRadius() const {
    return As<Geom_SphericalSurface>(Geometry().surface)->Radius();
}
IwAxis2Placement IwSphere::GetPosition() const {
    return ToIw(As<Geom_SphericalSurface>(Geometry().surface)->Position());
}

// The surface owns this curve, so the pointer is good only as long as the surface lives.
IwCurve* IwSurfOfRevolution::GetGenCurve() const {
    return Geometry().basis.get();
}
IwAxis2Placement IwSurfOfRevolution::GetPosition() const {
    const gp_Ax1 axis = As<Geom_SurfaceOfRevolution>(Geometry().surface)->Axis();
    // A surface of revolution has only an axis, which becomes Z. The kernel picks some X
    // perpendicular to it, so X does not mark where the generating curve lies.
    return ToIw(gp_Ax2(axis.Location(), axis.Direction()));
}

// The curve still belongs to the surface. The vector is written even when there is no curve and
// the status reports failure.
IwStatus IwSurfOfExtrusion::GetCanonical(IwCurve*& curve, IwVector3d& vector) const {
    curve = Geometry().basis.get();
    vector = GetExtrusionVector();
    return curve ? IW_SUCCESS : IW_ERR_OPERATION_FAILED;
}
// A unit direction only; how far the surface reaches along it is in the V interval.
IwVector3d IwSurfOfExtrusion::GetExtrusionVector() const {
    return ToIw(As<Geom_SurfaceOfLinearExtrusion>(Geometry().surface)->Direction());
}

namespace {
Handle(Geom_BSplineSurface) Spline(const IwSurface& surface) {
    return As<Geom_BSplineSurface>(surface.Geometry().surface);
}
} // namespace

unsigned long IwBSplineSurface::GetDegree(IwSurfParamType direction) const {
    const auto s = Spline(*this);
    return static_cast<unsigned long>(direction == IW_SP_U ? s->UDegree() : s->VDegree());
}
IwBoolean IwBSplineSurface::IsRational() const {
    const auto s = Spline(*this);
    // Weights in either direction make the whole surface rational.
    return s->IsURational() || s->IsVRational() ? 1 : 0;
}
unsigned long IwBSplineSurface::GetNumberControlPoints(IwSurfParamType direction) const {
    const auto s = Spline(*this);
    return static_cast<unsigned long>(direction == IW_SP_U ? s->NbUPoles() : s->NbVPoles());
}
IwStatus IwBSplineSurface::GetControlPoint(IwControlPointFormType form, unsigned long u, unsigned long v,
                                           IwPoint3d& point, double& weight) const {
    const auto s = Spline(*this);
    if (u >= static_cast<unsigned long>(s->NbUPoles()) || v >= static_cast<unsigned long>(s->NbVPoles()))
        return IW_ERR_INVALID_ARGUMENT;
    // Zero-based kit indices become the kernel's one-based row and column; the range test above
    // covers both directions.
    const int i = static_cast<int>(u) + 1, j = static_cast<int>(v) + 1;
    return ReadPole(s->Pole(i, j), s->Weight(i, j), form, point, weight);
}
IwStatus IwBSplineSurface::GetKnots(IwSurfParamType direction, IwTA<double>& knots,
                                    IwTA<unsigned long>& multiplicities) const {
    const auto s = Spline(*this);
    if (direction == IW_SP_U)
        ReadKnots(s->UKnots(), s->UMultiplicities(), knots, multiplicities);
    else
        ReadKnots(s->VKnots(), s->VMultiplicities(), knots, multiplicities);
    return IW_SUCCESS;
}

// Reduces the kernel curve to a plain form and picks the kit class that fits it. Trims come off
// first, since a trimmed curve hides its real type; then Bezier curves become B-splines, and
// periodic B-splines are made non-periodic. `first` and `last` count only where the resulting
// curve has no end of its own.
std::unique_ptr<IwCurve> IwGeometryFactory::MakeCurve(IwContext& context, const Handle(Geom_Curve) & curve,
                                                      double first, double last) {
    Handle(Geom_Curve) c = curve;
    // Trims can be nested, hence the loop. The trimmed range is lost here: an arc from 0 to 1
    // becomes the full circle with the interval 0 to 2 pi.
    while (auto trimmed = As<Geom_TrimmedCurve>(c))
        c = trimmed->BasisCurve();
    if (auto bezier = As<Geom_BezierCurve>(c))
        c = GeomConvert::CurveToBSplineCurve(bezier);
    if (auto spline = As<Geom_BSplineCurve>(c); spline && spline->IsPeriodic()) {
        // Control points and knots are read from the clamped form of the same curve.
        spline = As<Geom_BSplineCurve>(spline->Copy());
        // Alters the curve in place, which is why a copy was taken: the kernel's edges may share
        // the original through their handles.
        spline->SetNotPeriodic();
        c = spline;
    }
    auto geometry = std::make_unique<IwCurveGeometry>();
    geometry->curve = c;
    // Must read `c` after the steps above, since they change its range. A null curve takes the
    // caller's range unchanged.
    geometry->natural =
        c.IsNull() ? IwExtent1d(first, last) : Bounded(c->FirstParameter(), c->LastParameter(), first, last);
    if (As<Geom_Line>(c))
        return std::make_unique<IwLine>(context, std::move(geometry));
    if (As<Geom_Circle>(c))
        return std::make_unique<IwCircle>(context, std::move(geometry));
    if (As<Geom_Ellipse>(c))
        return std::make_unique<IwEllipse>(context, std::move(geometry));
    if (As<Geom_BSplineCurve>(c))
        return std::make_unique<IwBSplineCurve>(context, std::move(geometry));
    // Any other kind, such as a parabola or an offset curve, is still usable through the base
    // class. A null curve ends up here as well, and EvaluatePoint refuses it.
    return std::make_unique<IwCurve>(context, std::move(geometry));
}

// Follows the same steps as MakeCurve, then also wraps the generating curve of revolved and
// extruded surfaces. `bounds` fills in only the ends that the surface leaves open.
std::unique_ptr<IwSurface> IwGeometryFactory::MakeSurface(IwContext& context,
                                                          const Handle(Geom_Surface) & surface,
                                                          const IwExtent2d& bounds) {
    Handle(Geom_Surface) s = surface;
    while (auto trimmed = As<Geom_RectangularTrimmedSurface>(s))
        s = trimmed->BasisSurface();
    if (auto bezier = As<Geom_BezierSurface>(s))
        s = GeomConvert::SurfaceToBSplineSurface(bezier);
    if (auto spline = As<Geom_BSplineSurface>(s);
        spline && (spline->IsUPeriodic() || spline->IsVPeriodic())) {
        // Copied before the change, because faces may share the surface; each direction is then
        // made non-periodic only if it was periodic.
        spline = As<Geom_BSplineSurface>(spline->Copy());
        if (spline->IsUPeriodic())
            spline->SetUNotPeriodic();
        if (spline->IsVPeriodic())
            spline->SetVNotPeriodic();
        s = spline;
    }
    auto geometry = std::make_unique<IwSurfaceGeometry>();
    geometry->surface = s;
    double u1 = 0, u2 = 0, v1 = 0, v2 = 0;
    if (!s.IsNull())
        s->Bounds(u1, u2, v1, v2);
    const IwExtent1d& bu = bounds.GetUInterval();
    const IwExtent1d& bv = bounds.GetVInterval();
    // A plane takes all four ends from `bounds`. A cylinder with bounds U 0 to 1 and V 0 to 20
    // keeps its own U of 0 to 2 pi and takes only V.
    geometry->natural = s.IsNull() ? bounds
                                   : IwExtent2d(Bounded(u1, u2, bu.GetMin(), bu.GetMax()),
                                                Bounded(v1, v2, bv.GetMin(), bv.GetMax()));
    if (auto revolution = As<Geom_SurfaceOfRevolution>(s)) {
        const IwExtent1d& v = geometry->natural.GetVInterval();
        // On a revolved surface U is the angle and V runs along the generating curve, so the V
        // interval bounds an endless one such as a line.
        geometry->basis = MakeCurve(context, revolution->BasisCurve(), v.GetMin(), v.GetMax());
        return std::make_unique<IwSurfOfRevolution>(context, std::move(geometry));
    }
    if (auto extrusion = As<Geom_SurfaceOfLinearExtrusion>(s)) {
        const IwExtent1d& u = geometry->natural.GetUInterval();
        // On an extruded surface the roles are swapped: U runs along the curve and V along the
        // extrusion.
        geometry->basis = MakeCurve(context, extrusion->BasisCurve(), u.GetMin(), u.GetMax());
        return std::make_unique<IwSurfOfExtrusion>(context, std::move(geometry));
    }
    if (As<Geom_Plane>(s))
        return std::make_unique<IwPlane>(context, std::move(geometry));
    if (As<Geom_CylindricalSurface>(s))
        return std::make_unique<IwCylinder>(context, std::move(geometry));
    if (As<Geom_ConicalSurface>(s))
        return std::make_unique<IwCone>(context, std::move(geometry));
    if (As<Geom_SphericalSurface>(s))
        return std::make_unique<IwSphere>(context, std::move(geometry));
    if (As<Geom_BSplineSurface>(s))
        return std::make_unique<IwBSplineSurface>(context, std::move(geometry));
    // Kinds without a kit class of their own, such as a torus, and a null surface get the base
    // class.
    return std::make_unique<IwSurface>(context, std::move(geometry));
}
