#pragma once
// Small pure functions of the geometry library: frames around an axis, barycentric coordinates,
// packed unit normals, the meeting point of several lines, point-to-line distances, a ray-box test.

#include "geometry/box3.h"
#include "geometry/geo_span.h"
#include "geometry/matrix3.h"
#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/ray.h"
#include "geometry/shapecore_export.h"

// m's rows become a unit frame whose third row is the unit axis z.
SHAPECORE_EXPORT void ArbAxis(const Point3& z, Matrix3& m);
// Weights of p0, p1, p2; (-1, 1, 1) for a degenerate triangle.
SHAPECORE_EXPORT Point3 BaryCoords(Point3 p0, Point3 p1, Point3 p2, Point3 p);
SHAPECORE_EXPORT Point3 BaryCoords(Point2 p0, Point2 p1, Point2 p2, Point2 p);
// Ten bits per component, x highest; components are clamped to [-1, 1] (NaN packs as 0).
SHAPECORE_EXPORT unsigned int CompressNormal(Point3 n);
SHAPECORE_EXPORT Point3 DeCompressNormal(unsigned int v);
// Least-squares meeting point of the lines origins[i] + t * directions[i]; false (and the origin)
// for fewer than two lines, spans of different sizes or a singular system.
SHAPECORE_EXPORT bool ComputeIntersectionPoint(Point3& result, geo::span<const Point3> origins,
                                               geo::span<const Point3> directions, bool normalize);
SHAPECORE_EXPORT float Dist3DPtToLine(Point3* a, Point3* b, Point3* p);
SHAPECORE_EXPORT float DistPtToLine(Point2* a, Point2* b, Point2* p);
SHAPECORE_EXPORT bool RayHitsBox(Ray& ray, Box3& box);
