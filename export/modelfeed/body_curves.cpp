/*
 * Presents kit curves through the framework's curve interfaces. CreateCurveData picks the adapter,
 * and a trimmed adapter calls it again from BasisCurve to present the same kit curve without its
 * ends. The line, ellipse and trimmed adapters keep a raw kit pointer and ask the kit on each
 * call, so the kit curve must outlive them; the spline adapter copies its data once and answers
 * from the copy. Most point and vector answers go out through WritePoint. Unsupported types and
 * bad spline weights raise producer errors, while a bad index or a failed evaluation comes back as
 * a return code.
 */
#include "export/modelfeed/body_curves.h"

#include "export/modelfeed/producer_services.h"

#include <cmath>

namespace QVX {

// The trimmed flag is tested before the type, so a trimmed request succeeds for a type the switch
// does not list. The error for such a type then comes later, when BasisCurve asks for the
// untrimmed adapter. The curve is dereferenced at once and must not be null.
std::unique_ptr<ICurveData> CreateCurveData(IwCurve* curve, const IBaseData* parent, bool trimmed) {
    const unsigned long type = curve->GetType();
    std::unique_ptr<ICurveData> made;
    if (trimmed) {
        made = std::make_unique<BodyObjectTrimmedCrvData>(curve, parent);
    } else {
        switch (type) {
        case IW_TYPE_LINE:
            made = std::make_unique<BodyObjectLineData>(static_cast<IwLine*>(curve), parent);
            break;
        case IW_TYPE_CIRCLE:
            made = std::make_unique<BodyObjectEllipseData>(static_cast<IwCircle*>(curve), parent);
            break;
        case IW_TYPE_ELLIPSE:
            made = std::make_unique<BodyObjectEllipseData>(static_cast<IwEllipse*>(curve), parent);
            break;
        case IW_TYPE_BSPLINE_CURVE:
            made = std::make_unique<BodyObjectNurbsCurveData>(static_cast<IwBSplineCurve*>(curve), parent);
            break;
        default:
            ThrowProducerError("Curve creation failure - unsupported curve type.");
        }
    }
    if (!made)
        ThrowProducerError("Curve creation failure.");
    return made;
}

DataReturnCodeEnum WritePoint(const IwPoint3d& p, double& x, double& y, double& z) {
    x = p.x();
    y = p.y();
    z = p.z();
    return kDataSuccess;
}

// A weight of 0.5 passes through for a rational spline but raises the error for a non-rational
// one.
double SplineWeight(double weight, bool rational) {
    if (!rational) {
        if (weight != 1.0) // also NaN
            ThrowProducerError("Error with non rational curve.  Invalid weight not equal to 1.0.");
        return 1.0;
    }
    // The comparison is negated so that NaN, which fails every ordered comparison, is rejected
    // together with zero and negative weights. Positive infinity passes that test and is caught by
    // isfinite.
    if (!(weight > 0.0) || !std::isfinite(weight))
        ThrowProducerError("Error with rational curve.  Invalid weight not positive and finite.");
    return weight;
}

DataReturnCodeEnum BodyObjectLineData::Origin(double& x, double& y, double& z) const {
    return WritePoint(m_line->GetLinePoint(), x, y, z);
}

DataReturnCodeEnum BodyObjectLineData::Direction(double& x, double& y, double& z) const {
    return WritePoint(m_line->GetLineVector(), x, y, z);
}

// Each constructor sets one of the two kit pointers and leaves the other null. The other methods
// choose their branch by testing m_circle, so one of the two must be non-null.
BodyObjectEllipseData::BodyObjectEllipseData(IwCircle* circle, const IBaseData* parent)
    : IEllipseData(parent), m_circle(circle) {}

BodyObjectEllipseData::BodyObjectEllipseData(IwEllipse* ellipse, const IBaseData* parent)
    : IEllipseData(parent), m_ellipse(ellipse) {}

// Reads the kit anew on each call, so nothing is cached between answers. The placement starts as
// the world origin with the X and Y axes and is then handed to the kit to fill. A circle has a
// single radius, which is copied to yRadius so that callers can treat both shapes alike.
BodyObjectEllipseData::Canonical BodyObjectEllipseData::Read() const {
    Canonical c;
    c.placement = IwAxis2Placement({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    if (m_circle) {
        m_circle->GetCanonical(c.placement, c.xRadius);
        c.yRadius = c.xRadius;
    } else {
        m_ellipse->GetCanonical(c.placement, c.xRadius, c.yRadius);
    }
    return c;
}

// The cast gives both branches the common type IwCurve, so the result refers to the kit object
// itself and no curve is copied.
const IwCurve& BodyObjectEllipseData::Kit() const {
    return m_circle ? static_cast<const IwCurve&>(*m_circle) : *m_ellipse;
}

DataReturnCodeEnum BodyObjectEllipseData::Center(double& x, double& y, double& z) const {
    return WritePoint(Read().placement.GetOrigin(), x, y, z);
}

DataReturnCodeEnum BodyObjectEllipseData::UnitNormal(double& x, double& y, double& z) const {
    const IwAxis2Placement placement = Read().placement;
    // The order of the factors fixes the sign: X (1, 0, 0) and Y (0, 1, 0) give (0, 0, 1), and
    // swapping them would turn the normal round.
    IwVector3d normal = placement.GetXAxis().CrossProduct(placement.GetYAxis());
    normal.Unitize();
    return WritePoint(normal, x, y, z);
}

DataReturnCodeEnum BodyObjectEllipseData::MajorAxis(double& x, double& y, double& z) const {
    const Canonical c = Read();
    // The vector carries the radius as its length: a unit X axis of (1, 0, 0) with xRadius 5 gives
    // (5, 0, 0).
    return WritePoint(c.placement.GetXAxis() * c.xRadius, x, y, z);
}

DataReturnCodeEnum BodyObjectEllipseData::RadiusRatio(double& ratio) const {
    if (m_circle || m_ellipse->IsCircle()) {
        ratio = 1.0;
    } else {
        const Canonical c = Read();
        ratio = c.xRadius / c.yRadius;
    }
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectEllipseData::IsClosed(bool& closed) const {
    // The question is put over the STEP interval, whereas the spline and trimmed adapters use the
    // natural interval. Any kit answer other than 1 counts as not closed.
    closed = Kit().IsClosed(Kit().GetSTEPInterval(), 0.0) == 1;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectEllipseData::IsPeriodic(bool& periodic) const {
    periodic = Kit().IsPeriodic(Kit().GetSTEPInterval(), 0.0) == 1;
    return kDataSuccess;
}

BodyObjectNurbsCurveData::BodyObjectNurbsCurveData(IwBSplineCurve* curve, const IBaseData* parent)
    : INurbsCurveData(parent) {
    LoadNurbsCurve(*curve);
}

// Runs from the constructor, so a weight error leaves no adapter behind. The rational flag must be
// read before the control points, because it selects both the form requested from the kit and the
// rule SplineWeight applies.
void BodyObjectNurbsCurveData::LoadNurbsCurve(const IwBSplineCurve& curve) {
    m_poles.clear();
    m_knots.clear();
    m_degree = curve.GetDegree();
    m_rational = curve.IsRational() == 1;
    const IwControlPointFormType form = m_rational ? IW_CF_RATIONAL : IW_CF_NONRATIONAL;
    const IwExtent1d interval = curve.GetNaturalInterval();
    m_periodic = curve.IsPeriodic(interval, 0.0) == 1;
    m_closed = curve.IsClosed(interval, 0.0) == 1;
    m_controlPointCount = curve.GetNumberControlPoints();
    m_poles.reserve(4 * m_controlPointCount);
    for (unsigned long i = 0; i < m_controlPointCount; ++i) {
        IwPoint3d point;
        // Zero is a weight SplineWeight refuses in either case, so a weight the kit did not fill
        // in raises an error instead of being stored.
        double weight = 0;
        curve.GetControlPoint(form, i, point, weight);
        m_poles.insert(m_poles.end(), {point.x(), point.y(), point.z(), SplineWeight(weight, m_rational)});
    }
    IwTA<double> knots;
    IwTA<unsigned long> multiplicities;
    curve.GetKnots(knots, multiplicities);
    // The kit lists distinct knots beside their multiplicities, and here each knot is repeated
    // that often. Knots 0 and 1 with multiplicities 4 and 4 become 0 0 0 0 1 1 1 1, for which
    // NumKnots answers 8. The loop ends with the shorter of the two lists.
    for (unsigned long i = 0; i < knots.GetSize() && i < multiplicities.GetSize(); ++i)
        m_knots.insert(m_knots.end(), multiplicities[i], knots[i]);
}

DataReturnCodeEnum BodyObjectNurbsCurveData::Degree(int& degree) const {
    degree = static_cast<int>(m_degree);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsCurveData::NumKnots(int& count) const {
    count = static_cast<int>(m_knots.size());
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsCurveData::NumControlPoints(int& count) const {
    count = static_cast<int>(m_controlPointCount);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsCurveData::IsRational(bool& rational) const {
    rational = m_rational;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsCurveData::Knot(int index, double& knot) const {
    // The sign is tested first because a negative int cast to an unsigned type becomes a huge
    // number. On a bad index the output is left as it was.
    if (index < 0 || static_cast<std::size_t>(index) >= m_knots.size())
        return kDataNotExist;
    knot = m_knots[static_cast<std::size_t>(index)];
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsCurveData::ControlPoint(int index, double& x, double& y, double& z,
                                                          double& w) const {
    if (index < 0 || static_cast<unsigned long>(index) >= m_controlPointCount)
        return kDataNotExist;
    // Each pole takes four doubles, x, y, z and weight, so index 2 starts at element 8.
    const double* pole = &m_poles[4 * static_cast<std::size_t>(index)];
    x = pole[0];
    y = pole[1];
    z = pole[2];
    w = pole[3];
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsCurveData::IsClosed(bool& closed) const {
    closed = m_closed;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsCurveData::IsPeriodic(bool& periodic) const {
    periodic = m_periodic;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectTrimmedCrvData::BasisCurve(std::unique_ptr<ICurveData>& basis) const {
    basis.reset();
    if (!m_curve)
        return kDataNotExist;
    // Passing false is what ends the chain; true would return another trimmed adapter over the
    // same curve. This adapter becomes the parent of the basis.
    basis = CreateCurveData(m_curve, this, false);
    return basis ? kDataSuccess : kDataNotExist;
}

// The outputs are written only after a successful evaluation, so a null curve or a kit failure
// leaves them unchanged.
DataReturnCodeEnum BodyObjectTrimmedCrvData::PointAt(double parameter, double& x, double& y,
                                                     double& z) const {
    IwPoint3d point;
    if (!m_curve || m_curve->EvaluatePoint(parameter, point) != IW_SUCCESS)
        return kDataNotExist;
    return WritePoint(point, x, y, z);
}

DataReturnCodeEnum BodyObjectTrimmedCrvData::StartPoint(double& x, double& y, double& z) const {
    // The 0.0 is only a filler for a null curve: PointAt tests the pointer before it uses the
    // parameter.
    return PointAt(m_curve ? m_curve->GetNaturalInterval().GetMin() : 0.0, x, y, z);
}

DataReturnCodeEnum BodyObjectTrimmedCrvData::EndPoint(double& x, double& y, double& z) const {
    return PointAt(m_curve ? m_curve->GetNaturalInterval().GetMax() : 0.0, x, y, z);
}

DataReturnCodeEnum BodyObjectTrimmedCrvData::IsClosed(bool& closed) const {
    // A null curve answers false with success here, unlike the point queries, which report
    // kDataNotExist.
    closed = m_curve && m_curve->IsClosed(m_curve->GetNaturalInterval(), 0.0) == 1;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectTrimmedCrvData::IsPeriodic(bool& periodic) const {
    periodic = m_curve && m_curve->IsPeriodic(m_curve->GetNaturalInterval(), 0.0) == 1;
    return kDataSuccess;
}

} // namespace QVX
