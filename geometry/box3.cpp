#include "geometry/box3.h"

#include <algorithm>
#include <cmath>

bool Box3::IsInitialized() const {
    const Box3 fresh;
    return pmin != fresh.pmin || pmax != fresh.pmax;
}

Box3 Box3::operator*(const Matrix3& m) const {
    if (IsEmpty())
        return *this;
    Box3 r;
    for (int i = 0; i < 8; ++i)
        r += m.PointTransform((*this)[i]);
    return r;
}

Box3& Box3::operator+=(const Box3& b) {
    for (int i = 0; i < 3; ++i) {
        pmin[i] = std::min(pmin[i], b.pmin[i]);
        pmax[i] = std::max(pmax[i], b.pmax[i]);
    }
    return *this;
}

Box3& Box3::operator+=(const Point3& p) {
    return *this += Box3(p, p);
}

bool Box3::Contains(const Point3& p) const {
    return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y && p.z >= pmin.z && p.z <= pmax.z;
}

bool Box3::Contains(const Box3& b) const {
    return Contains(b.pmin) && Contains(b.pmax);
}

bool Box3::Intersects(const Box3& b) const {
    for (int i = 0; i < 3; ++i)
        if (!(b.pmin[i] < pmax[i] && pmin[i] < b.pmax[i]))
            return false;
    return true;
}

void Box3::EnlargeBy(float s) {
    if (IsEmpty())
        pmin = pmax = Point3::Origin;
    pmin -= s;
    pmax += s;
}

void Box3::IncludePoints(const Point3* p, int n, Matrix3* tm) {
    for (int i = 0; i < n; ++i)
        *this += tm ? tm->PointTransform(p[i]) : p[i];
}

void Box3::MakeCube(const Point3& p, float side) {
    const float h = side / 2;
    pmin = p - Point3(h, h, h);
    pmax = p + Point3(h, h, h);
}

void Box3::Scale(float f) {
    const Point3 c = (pmin + pmax) / 2.0f;
    pmin = (pmin - c) * f + c;
    pmax = (pmax - c) * f + c;
}

void Box3::Translate(const Point3& p) {
    pmin += p;
    pmax += p;
}

namespace {

// The interval [lo, hi] separates when it lies strictly outside [-rad, rad].
bool Separated(float p, float q, float rad) {
    return std::min(p, q) > rad || std::max(p, q) < -rad;
}

// The box corner nearest along the normal must lie on or below the plane through v, the farthest on
// or above it.
bool PlaneBoxOverlap(const Point3& normal, const Point3& v, const Point3& half) {
    Point3 vmin, vmax;
    for (int q = 0; q < 3; ++q) {
        if (normal[q] > 0) {
            vmin[q] = -half[q] - v[q];
            vmax[q] = half[q] - v[q];
        } else {
            vmin[q] = half[q] - v[q];
            vmax[q] = -half[q] - v[q];
        }
    }
    if (normal % vmin > 0)
        return false;
    return normal % vmax >= 0;
}

} // namespace

// The published separating-axis test, in its order: the nine edge × axis products (per edge x, y, z),
// the three box axes, then the triangle's plane. Each edge test projects the two vertices that differ
// along its axis, the same pairs the published test uses.
bool Box3::TriBoxOverlap(Point3 a, Point3 b, Point3 c) const {
    const Point3 centre = (pmin + pmax) * 0.5f, half = (pmax - pmin) * 0.5f;
    const Point3 v[3] = {a - centre, b - centre, c - centre};
    const Point3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    static constexpr int xyPairs[3][2] = {{0, 2}, {0, 2}, {0, 1}};
    static constexpr int zPairs[3][2] = {{1, 2}, {0, 1}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        const Point3& d = e[i];
        const float fx = std::fabs(d.x), fy = std::fabs(d.y), fz = std::fabs(d.z);
        const Point3 &p = v[xyPairs[i][0]], &q = v[xyPairs[i][1]];
        if (Separated(d.z * p.y - d.y * p.z, d.z * q.y - d.y * q.z, fz * half.y + fy * half.z))
            return false;
        if (Separated(-d.z * p.x + d.x * p.z, -d.z * q.x + d.x * q.z, fz * half.x + fx * half.z))
            return false;
        const Point3 &r = v[zPairs[i][0]], &s = v[zPairs[i][1]];
        if (Separated(d.y * r.x - d.x * r.y, d.y * s.x - d.x * s.y, fy * half.x + fx * half.y))
            return false;
    }
    for (int k = 0; k < 3; ++k) {
        const float lo = std::min({v[0][k], v[1][k], v[2][k]}), hi = std::max({v[0][k], v[1][k], v[2][k]});
        if (lo > half[k] || hi < -half[k])
            return false;
    }
    return PlaneBoxOverlap(e[0] ^ e[1], v[0], half);
}
