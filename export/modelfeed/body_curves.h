#pragma once
// The curves of kit edges and surfaces as framework curve data, picked by the kit curve's type.

#include "platform/qvx/api/brep_data.h"
#include "platform/solidkit/iw_curve.h"

#include <memory>
#include <vector>

namespace QVX {

// A new adapter for the kit curve, or, when `trimmed`, the curve presented over its natural
// interval. Raises a producer error for a type no adapter presents.
std::unique_ptr<ICurveData> CreateCurveData(IwCurve* curve, const IBaseData* parent, bool trimmed);

// The weight kept for a spline control point: 1.0 for a non-rational spline, whose weights must be
// 1.0; the weight itself for a rational one, whose weights must be positive and finite. Raises a
// producer error for any other weight.
double SplineWeight(double weight, bool rational);

// Hands out the point's coordinates; kDataSuccess.
DataReturnCodeEnum WritePoint(const IwPoint3d& p, double& x, double& y, double& z);

class BodyObjectLineData : public IStraightData {
public:
    BodyObjectLineData(IwLine* line, const IBaseData* parent) : IStraightData(parent), m_line(line) {}
    DataReturnCodeEnum Origin(double& x, double& y, double& z) const override;
    // The line vector as the kit stores it.
    DataReturnCodeEnum Direction(double& x, double& y, double& z) const override;

private:
    IwLine* m_line;
};

// Circles and ellipses.
class BodyObjectEllipseData : public IEllipseData {
public:
    BodyObjectEllipseData(IwCircle* circle, const IBaseData* parent);
    BodyObjectEllipseData(IwEllipse* ellipse, const IBaseData* parent);
    DataReturnCodeEnum Center(double& x, double& y, double& z) const override;
    DataReturnCodeEnum UnitNormal(double& x, double& y, double& z) const override;
    DataReturnCodeEnum MajorAxis(double& x, double& y, double& z) const override;
    DataReturnCodeEnum RadiusRatio(double& ratio) const override;
    DataReturnCodeEnum IsClosed(bool& closed) const override;
    DataReturnCodeEnum IsPeriodic(bool& periodic) const override;

private:
    struct Canonical {
        IwAxis2Placement placement;
        double xRadius = 0, yRadius = 0;
    };
    Canonical Read() const;
    const IwCurve& Kit() const;

    IwCircle* m_circle = nullptr;
    IwEllipse* m_ellipse = nullptr;
};

// A copy of the kit spline, made at construction.
class BodyObjectNurbsCurveData : public INurbsCurveData {
public:
    // Raises a producer error for a weight the spline cannot have.
    BodyObjectNurbsCurveData(IwBSplineCurve* curve, const IBaseData* parent);
    DataReturnCodeEnum Degree(int& degree) const override;
    // The length of the knot list.
    DataReturnCodeEnum NumKnots(int& count) const override;
    DataReturnCodeEnum NumControlPoints(int& count) const override;
    DataReturnCodeEnum IsRational(bool& rational) const override;
    DataReturnCodeEnum Knot(int index, double& knot) const override;
    DataReturnCodeEnum ControlPoint(int index, double& x, double& y, double& z, double& w) const override;
    DataReturnCodeEnum IsClosed(bool& closed) const override;
    DataReturnCodeEnum IsPeriodic(bool& periodic) const override;

private:
    void LoadNurbsCurve(const IwBSplineCurve& curve);

    unsigned long m_degree = 0, m_controlPointCount = 0;
    bool m_rational = false, m_periodic = false, m_closed = false;
    std::vector<double> m_poles, m_knots;
};

class BodyObjectTrimmedCrvData : public ITrimmedCurveData {
public:
    BodyObjectTrimmedCrvData(IwCurve* curve, const IBaseData* parent)
        : ITrimmedCurveData(parent), m_curve(curve) {}
    // The same kit curve, not trimmed.
    DataReturnCodeEnum BasisCurve(std::unique_ptr<ICurveData>& basis) const override;
    DataReturnCodeEnum StartPoint(double& x, double& y, double& z) const override;
    DataReturnCodeEnum EndPoint(double& x, double& y, double& z) const override;
    DataReturnCodeEnum IsClosed(bool& closed) const override;
    DataReturnCodeEnum IsPeriodic(bool& periodic) const override;

private:
    DataReturnCodeEnum PointAt(double parameter, double& x, double& y, double& z) const;

    IwCurve* m_curve;
};

} // namespace QVX
