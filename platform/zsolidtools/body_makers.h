#pragma once
// The host's solid primitives and body files: each makes a new body in the given context. Boxes,
// cylinders and cones stand on the XY plane about the Z axis, spheres sit on the origin. Invalid
// sizes or profiles, and files that do not read, throw std::invalid_argument with the reason.

#include "platform/solidkit/iw_brep.h"
#include "platform/zsolidtools/zsolidtools_export.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace zsolid {

struct ProfilePoint {
    double x = 0, y = 0;
};
struct GridPoint {
    double x = 0, y = 0, z = 0;
};

ZSOLIDTOOLS_EXPORT std::unique_ptr<IwBrep> MakeBoxBody(IwContext& context, double width, double depth,
                                                       double height);
ZSOLIDTOOLS_EXPORT std::unique_ptr<IwBrep> MakeCylinderBody(IwContext& context, double radius, double height);
ZSOLIDTOOLS_EXPORT std::unique_ptr<IwBrep> MakeSphereBody(IwContext& context, double radius);
// One of the radii may be 0 (a pointed cone); they must differ.
ZSOLIDTOOLS_EXPORT std::unique_ptr<IwBrep> MakeConeBody(IwContext& context, double baseRadius,
                                                        double topRadius, double height);
// The profile (radius, height) in the XZ plane turned about Z by the angle in degrees; a smooth profile
// is a spline through the points, else a polyline. Ends off the axis are joined to it, so the
// profile and the axis bound the turned face.
ZSOLIDTOOLS_EXPORT std::unique_ptr<IwBrep> MakeRevolvedBody(IwContext& context,
                                                            const std::vector<ProfilePoint>& profile,
                                                            double angleDegrees, bool smooth);
// The closed profile in the XY plane swept up Z by the height; smooth: a closed spline through the
// points, else a polygon.
ZSOLIDTOOLS_EXPORT std::unique_ptr<IwBrep>
MakeExtrudedBody(IwContext& context, const std::vector<ProfilePoint>& profile, double height, bool smooth);
// A sheet of one spline face over the grid of control points (rows along U), with uniform clamped
// knots; rational when weights (one per point) are given.
ZSOLIDTOOLS_EXPORT std::unique_ptr<IwBrep> MakeNurbsBody(IwContext& context, int degreeU, int degreeV,
                                                         const std::vector<std::vector<GridPoint>>& points,
                                                         const std::vector<std::vector<double>>& weights);
// A STEP (.step, .stp) or kernel (.brep, .brp) file. STEP lengths are converted to the scene unit of
// `metresPerUnit` metres; kernel files carry no unit and are taken as they are.
ZSOLIDTOOLS_EXPORT std::unique_ptr<IwBrep> ReadBodyFile(IwContext& context, const std::filesystem::path& file,
                                                        double metresPerUnit);

} // namespace zsolid
