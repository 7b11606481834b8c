#include "geometry/point3.h"
#include "geometry/point4.h"

Point3::Point3(const Point4& p) : x(p.x), y(p.y), z(p.z) {}

// Pairwise terms of b and c in single precision, the sums in double.
Point4 CrossProd(const Point4& a, const Point4& b, const Point4& c) {
    const double yw = b.y * c.w - c.y * b.w;
    const double zw = b.z * c.w - c.z * b.w;
    const double yz = b.y * c.z - c.y * b.z;
    const double xw = b.x * c.w - c.x * b.w;
    const double xz = b.x * c.z - c.x * b.z;
    const double xy = b.x * c.y - c.x * b.y;
    const double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    return {az * yw - ay * zw - aw * yz, ax * zw - az * xw + aw * xz, ay * xw - ax * yw - aw * xy,
            ax * yz - ay * xz + az * xy};
}
