#pragma once
// The ray against one triangle, both sides: what objects' IntersectRay is built from.

#include "geometry/point3.h"
#include "geometry/ray.h"

#include <cmath>

namespace ZarnSDK {

// The ray parameter (at least 0) where the ray meets the triangle; false when it misses.
inline bool RayHitsTriangle(const Ray& ray, const Point3& a, const Point3& b, const Point3& c, float& at) {
    const Point3 e1 = b - a;
    const Point3 e2 = c - a;
    const Point3 p = ray.dir ^ e2;
    const double det = double(e1 % p);
    if (std::fabs(det) < 1e-20)
        return false;
    const Point3 s = ray.p - a;
    const double u = double(s % p) / det;
    if (u < -1e-7 || u > 1.0 + 1e-7)
        return false;
    const Point3 q = s ^ e1;
    const double v = double(ray.dir % q) / det;
    if (v < -1e-7 || u + v > 1.0 + 1e-7)
        return false;
    const double t = double(e2 % q) / det;
    if (!(t >= 0.0))
        return false;
    at = float(t);
    return true;
}

} // namespace ZarnSDK
