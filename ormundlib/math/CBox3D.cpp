/*
 * Implements the 3D counterpart of the 2D box: construction from six bounds, growth, corner and
 * local coordinates, clipping of a segment and streaming. Growth replaces an unset box with the
 * first item and widens it afterwards. Corners borrow their x and y from the 2D box, while Cubify
 * takes its side length from the largest extent.
 */
#include "ormundlib/math/CBox3D.h"

#include "ormundlib/util/CEx.h"
#include "ormundlib/util/TextIO.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace NOMD {

namespace {
template <class T>
CBox3D FromArray(const std::vector<T>& v, const char* message) {
    if (v.size() != 6)
        NOMD_THROW_CODE(message);
    return {double(v[0]), double(v[1]), double(v[2]), double(v[3]), double(v[4]), double(v[5])};
}
} // namespace

CBox3D::CBox3D(const std::vector<int>& v) : CBox3D(FromArray(v, "C3DBox needs vector<int> of size 6")) {}
CBox3D::CBox3D(const std::vector<float>& v) : CBox3D(FromArray(v, "C3DBox needs vector<float> of size 6")) {}
CBox3D::CBox3D(const std::vector<double>& v)
    : CBox3D(FromArray(v, "C3DBox needs vector<double> of size 6")) {}

double CBox3D::GetMaxDim(unsigned& axis) const {
    double d = GetXDim() > GetYDim() ? GetXDim() : GetYDim();
    axis = GetXDim() > GetYDim() ? 0 : 1;
    // The negated test lets z win a tie: extents 3, 3, 3 report axis 2, while 3, 3, 1 report axis
    // 1.
    if (!(d > GetZDim())) {
        d = GetZDim();
        axis = 2;
    }
    return d;
}

CVector3 CBox3D::GetCorner(unsigned i) const {
    if (i > 7)
        return {0, 0, 0};
    // Corners 0 to 3 go round the bottom face and 4 to 7 repeat them on top: i = 6 takes 2D corner
    // 2, giving (xmax, ymax, zmax).
    const CVector2 c = GetBoxXY().GetCorner(i % 4);
    return {c.x, c.y, i < 4 ? zmin : zmax};
}

CVector3 CBox3D::WorldToLocal(const CVector3& p) const {
    const auto local = [](double v, double lo, double extent) { return extent == 0 ? 0 : (v - lo) / extent; };
    return {local(p.x, xmin, GetXDim()), local(p.y, ymin, GetYDim()), local(p.z, zmin, GetZDim())};
}

void CBox3D::Grow(const CBox3D& b) {
    if (!b.isSet)
        return;
    // Without this the zero bounds of a fresh box would be merged as if they were geometry.
    if (!isSet) {
        *this = b;
        return;
    }
    xmin = std::min(xmin, b.xmin), xmax = std::max(xmax, b.xmax);
    ymin = std::min(ymin, b.ymin), ymax = std::max(ymax, b.ymax);
    zmin = std::min(zmin, b.zmin), zmax = std::max(zmax, b.zmax);
}

void CBox3D::Grow(double x, double y, double z) {
    if (!isSet) {
        *this = CBox3D(x, x, y, y, z, z);
        return;
    }
    const double p[3] = {x, y, z};
    double* lo[3] = {&xmin, &ymin, &zmin};
    double* hi[3] = {&xmax, &ymax, &zmax};
    // A NaN coordinate fails both comparisons, so it leaves that axis of an already set box
    // unchanged.
    for (int a = 0; a < 3; ++a) {
        if (p[a] > *hi[a])
            *hi[a] = p[a];
        if (p[a] < *lo[a])
            *lo[a] = p[a];
    }
}

CBox3D CBox3D::SquarifyXY() const {
    const double d = std::max(GetXDim(), GetYDim());
    return {xmin, xmin + d, ymin, ymin + d, zmin, zmax};
}

CBox3D CBox3D::Cubify() const {
    const double d = GetMaxDim();
    // Grows from the minimum corner, so the centre moves unless the box already is a cube.
    return {xmin, xmin + d, ymin, ymin + d, zmin, zmin + d};
}

std::vector<CVector3> CBox3D::Intersection(const CVector3& p0, const CVector3& p1, double eps) const {
    const CVector3 dir = p1 - p0;
    const CVector3 lo = CVector3(xmin, ymin, zmin) - p0;
    const CVector3 hi = CVector3(xmax, ymax, zmax) - p0;
    // The running interval of segment parameters inside all slabs so far, with 0 at p0 and 1 at
    // p1. Each axis can only narrow it.
    double tmin = -kLargestDouble, tmax = kLargestDouble;
    for (int a = 0; a < 3; ++a) {
        if (dir[a] != 0) {
            const double t1 = lo[a] / dir[a], t2 = hi[a] / dir[a];
            // The sign of dir decides which plane is met first, hence the min and max. For x
            // bounds 0 to 2 and a segment from x = -1 to x = 3, t runs from 1/4 to 3/4.
            tmin = std::max(tmin, std::min(t1, t2));
            tmax = std::min(tmax, std::max(t1, t2));
            // An empty interval means the slabs are never crossed together; a negative tmax puts
            // the box behind p0.
            if (tmin > tmax || tmax < 0)
                return {};
        } else if (lo[a] > 0 || hi[a] < 0) {
            // A segment parallel to this slab has no crossing to divide for; it misses when p0
            // lies outside the slab.
            return {};
        }
    }
    std::vector<CVector3> points;
    // Each crossing counts only if it lies on the segment itself. A start inside the box yields
    // just the exit point, and a segment wholly inside yields none. The range is tested before eps
    // is applied.
    if (tmin >= 0 && tmin <= 1)
        points.push_back(p0 + dir * (tmin + eps));
    if (tmax >= 0 && tmax <= 1)
        points.push_back(p0 + dir * (tmax - eps));
    return points;
}

std::ostream& operator<<(std::ostream& os, const CBox3D& b) {
    const double v[6] = {b.xmin, b.xmax, b.ymin, b.ymax, b.zmin, b.zmax};
    for (int i = 0; i < 6; ++i) {
        if (i)
            TextIO::WriteChar(os, ' ');
        TextIO::WriteNumber(os, v[i]);
    }
    return os;
}

std::istream& operator>>(std::istream& is, CBox3D& b) {
    CBox3D r(0, 0, 0, 0, 0, 0);
    for (double* v : {&r.xmin, &r.xmax, &r.ymin, &r.ymax, &r.zmin, &r.zmax})
        if (!TextIO::ReadNumber(is, *v))
            return is;
    // Reached only after six good reads; an earlier failure returns with b untouched.
    b = r;
    return is;
}

} // namespace NOMD
