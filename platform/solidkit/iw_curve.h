#pragma once
// Curves of the kit. Each curve has a natural parameter interval; unbounded curves (lines) are
// bounded by the edge they were made for.

#include "platform/solidkit/iw_base.h"

#include <memory>

struct IwCurveGeometry; // the kernel's curve, private to the kit

class IW_API IwCurve : public IwObject {
public:
    ~IwCurve() override;
    unsigned long GetType() const override { return IW_TYPE_CURVE; }

    IwContext& GetContext() const { return *m_context; }
    IwExtent1d GetNaturalInterval() const;
    // The interval as STEP files give it; the natural one for every curve of this kit.
    IwExtent1d GetSTEPInterval() const { return GetNaturalInterval(); }
    IwStatus EvaluatePoint(double parameter, IwPoint3d& point) const;
    // Whether the ends of the interval meet, within the tolerance (0 picks the kit's own).
    IwBoolean IsClosed(const IwExtent1d& interval, double tolerance) const;
    // Whether the curve repeats with a period equal to the interval's length.
    IwBoolean IsPeriodic(const IwExtent1d& interval, double tolerance) const;

    const IwCurveGeometry& Geometry() const { return *m_geometry; }

    // Made by the kit from its kernel's curves (IwGeometryFactory).
    IwCurve(IwContext& context, std::unique_ptr<IwCurveGeometry> geometry);

private:
    IwContext* m_context;
    std::unique_ptr<IwCurveGeometry> m_geometry;
};

class IW_API IwLine : public IwCurve {
public:
    using IwCurve::IwCurve;
    unsigned long GetType() const override { return IW_TYPE_LINE; }
    // Point at parameter 0 and the unit direction: point(t) = GetLinePoint() + t * GetLineVector().
    IwPoint3d GetLinePoint() const;
    IwVector3d GetLineVector() const;
};

class IW_API IwCircle : public IwCurve {
public:
    using IwCurve::IwCurve;
    unsigned long GetType() const override { return IW_TYPE_CIRCLE; }
    IwStatus GetCanonical(IwAxis2Placement& placement, double& radius) const;
};

class IW_API IwEllipse : public IwCurve {
public:
    using IwCurve::IwCurve;
    unsigned long GetType() const override { return IW_TYPE_ELLIPSE; }
    // The X radius lies along the placement's X axis.
    IwStatus GetCanonical(IwAxis2Placement& placement, double& xRadius, double& yRadius) const;
    IwBoolean IsCircle() const;
};

class IW_API IwBSplineCurve : public IwCurve {
public:
    using IwCurve::IwCurve;
    unsigned long GetType() const override { return IW_TYPE_BSPLINE_CURVE; }
    unsigned long GetDegree() const;
    IwBoolean IsRational() const;
    unsigned long GetNumberControlPoints() const;
    IwStatus GetControlPoint(IwControlPointFormType form, unsigned long index, IwPoint3d& point,
                             double& weight) const;
    // The length of the knot vector with every knot repeated by its multiplicity.
    unsigned long GetNumberNaturalKnots() const;
    // Distinct knots in increasing order with their multiplicities.
    IwStatus GetKnots(IwTA<double>& knots, IwTA<unsigned long>& multiplicities) const;
    // A non-rational curve within the tolerance; it belongs to the context.
    IwStatus ApproximateRationalCurve(IwContext& context, double tolerance, IwBSplineCurve*& result) const;
};
