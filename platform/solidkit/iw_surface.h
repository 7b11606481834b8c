#pragma once
// Surfaces of the kit. Each surface has a natural UV domain; unbounded directions are bounded by
// the face the surface was made for.

#include "platform/solidkit/iw_curve.h"

struct IwSurfaceGeometry; // the kernel's surface, private to the kit

class IW_API IwSurface : public IwObject {
public:
    ~IwSurface() override;
    unsigned long GetType() const override { return IW_TYPE_SURFACE; }

    IwContext& GetContext() const { return *m_context; }
    IwExtent2d GetNaturalUVDomain() const;
    IwExtent2d GetSTEPUVDomain() const { return GetNaturalUVDomain(); }
    IwStatus EvaluatePoint(const IwPoint2d& uv, IwPoint3d& point) const;
    // Whether the opposite sides of the domain meet in that direction; `period` gets the
    // direction's period when the surface is periodic in it, else 0.
    IwBoolean IsClosed(const IwExtent2d& domain, IwSurfParamType direction, double* period = nullptr) const;
    IwBoolean IsPeriodic(const IwExtent2d& domain, IwSurfParamType direction) const;

    const IwSurfaceGeometry& Geometry() const { return *m_geometry; }

    // Made by the kit from its kernel's surfaces (IwGeometryFactory).
    IwSurface(IwContext& context, std::unique_ptr<IwSurfaceGeometry> geometry);

private:
    IwContext* m_context;
    std::unique_ptr<IwSurfaceGeometry> m_geometry;
};

class IW_API IwPlane : public IwSurface {
public:
    using IwSurface::IwSurface;
    unsigned long GetType() const override { return IW_TYPE_PLANE; }
    // point(u, v) = origin + u X + v Y.
    IwAxis2Placement GetPosition() const;
};

class IW_API IwCylinder : public IwSurface {
public:
    using IwSurface::IwSurface;
    unsigned long GetType() const override { return IW_TYPE_CYLINDER; }
    // The axis is the placement's Z axis; U turns from X towards Y.
    IwStatus GetCanonical(IwAxis2Placement& placement, double& radius) const;
};

class IW_API IwCone : public IwSurface {
public:
    using IwSurface::IwSurface;
    unsigned long GetType() const override { return IW_TYPE_CONE; }
    // `radius` is the radius in the placement's XY plane, `halfAngle` in radians.
    IwStatus GetCanonical(IwAxis2Placement& placement, double& radius, double& halfAngle) const;
};

class IW_API IwSphere : public IwSurface {
public:
    using IwSurface::IwSurface;
    unsigned long GetType() const override { return IW_TYPE_SPHERE; }
    double GetRadius() const;
    IwAxis2Placement GetPosition() const;
};

class IW_API IwSurfOfRevolution : public IwSurface {
public:
    using IwSurface::IwSurface;
    unsigned long GetType() const override { return IW_TYPE_SURF_OF_REVOLUTION; }
    // The curve turned about the placement's Z axis; it belongs to the surface.
    IwCurve* GetGenCurve() const;
    IwAxis2Placement GetPosition() const;
};

class IW_API IwSurfOfExtrusion : public IwSurface {
public:
    using IwSurface::IwSurface;
    unsigned long GetType() const override { return IW_TYPE_SURF_OF_EXTRUSION; }
    // point(u, v) = curve(u) + v * vector; the curve belongs to the surface.
    IwStatus GetCanonical(IwCurve*& curve, IwVector3d& vector) const;
    IwVector3d GetExtrusionVector() const;
};

class IW_API IwBSplineSurface : public IwSurface {
public:
    using IwSurface::IwSurface;
    unsigned long GetType() const override { return IW_TYPE_BSPLINE_SURFACE; }
    unsigned long GetDegree(IwSurfParamType direction) const;
    IwBoolean IsRational() const;
    unsigned long GetNumberControlPoints(IwSurfParamType direction) const;
    IwStatus GetControlPoint(IwControlPointFormType form, unsigned long u, unsigned long v, IwPoint3d& point,
                             double& weight) const;
    IwStatus GetKnots(IwSurfParamType direction, IwTA<double>& knots,
                      IwTA<unsigned long>& multiplicities) const;
};
