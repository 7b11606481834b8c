#pragma once
// The kernel behind the kit. Only the kit itself, stand-ins that make bodies and tests include
// this header; users of the kit see the Iw classes alone.

#include "platform/solidkit/iw_brep.h"

#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Shape.hxx>

#include <memory>

struct IwBrepShape {
    TopoDS_Shape shape; // call IwBrep::ShapeChanged after changing it
};

struct IwCurveGeometry {
    Handle(Geom_Curve) curve;
    IwExtent1d natural;
};

struct IwSurfaceGeometry {
    Handle(Geom_Surface) surface;
    IwExtent2d natural;
    std::unique_ptr<IwCurve> basis; // generator of revolved and extruded surfaces
};

struct IW_API IwGeometryFactory {
    // The kit curve for a kernel curve; unbounded ends take [first, last].
    static std::unique_ptr<IwCurve> MakeCurve(IwContext& context, const Handle(Geom_Curve) & curve,
                                              double first, double last);
    // The kit surface for a kernel surface; unbounded directions take the given domain.
    static std::unique_ptr<IwSurface> MakeSurface(IwContext& context, const Handle(Geom_Surface) & surface,
                                                  const IwExtent2d& bounds);
};
