/*
 * Holds the larger operations of a 2D box kept as four bounds and a set flag. Boxes come from
 * four-element arrays, from a stream or by growing around points and other boxes; the first item
 * taken in replaces an unset box, and later ones only widen it. The ratio fit feeds one computed
 * point to the point overload of Grow, so it follows the same rule.
 */
#include "ormundlib/math/CBox2D.h"

#include "ormundlib/util/CEx.h"
#include "ormundlib/util/TextIO.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace NOMD {

namespace {
template <class T>
CBox2D FromArray(const std::vector<T>& v, const char* message) {
    // Must come before the indexing below, which does no bounds check of its own.
    if (v.size() != 4)
        NOMD_THROW_CODE(message);
    return {double(v[0]), double(v[1]), double(v[2]), double(v[3])};
}
} // namespace

CBox2D::CBox2D(const std::vector<int>& v) : CBox2D(FromArray(v, "C2DBox needs vector<int> of size 4")) {}
CBox2D::CBox2D(const std::vector<float>& v) : CBox2D(FromArray(v, "C2DBox needs vector<float> of size 4")) {}
CBox2D::CBox2D(const std::vector<double>& v)
    : CBox2D(FromArray(v, "C2DBox needs vector<double> of size 4")) {}

// Corners run counter-clockwise from the lower left. CBox3D::GetCorner relies on this order.
CVector2 CBox2D::GetCorner(unsigned i) const {
    switch (i) {
    case 0:
        return {xmin, ymin};
    case 1:
        return {xmax, ymin};
    case 2:
        return {xmax, ymax};
    case 3:
        return {xmin, ymax};
    default:
        return {0, 0};
    }
}

CVector2 CBox2D::WorldToLocal(const CVector2& p) const {
    const double dx = GetXDim(), dy = GetYDim();
    // A flat axis maps to 0 instead of dividing by zero. Results are not clamped: for x bounds 2
    // to 6, x = 5 gives 0.75 and x = 8 gives 1.5.
    return {dx == 0 ? 0 : (p.x - xmin) / dx, dy == 0 ? 0 : (p.y - ymin) / dy};
}

void CBox2D::Grow(const CBox2D& b) {
    if (!b.isSet)
        return;
    // The zero bounds of a fresh box are no real extent; merging them by min and max would drag
    // the origin in.
    if (!isSet) {
        *this = b;
        return;
    }
    xmin = std::min(xmin, b.xmin), xmax = std::max(xmax, b.xmax);
    ymin = std::min(ymin, b.ymin), ymax = std::max(ymax, b.ymax);
}

void CBox2D::Grow(double x, double y) {
    if (!isSet) {
        *this = CBox2D(x, x, y, y);
        return;
    }
    if (x > xmax)
        xmax = x;
    if (x < xmin)
        xmin = x;
    if (y > ymax)
        ymax = y;
    if (y < ymin)
        ymin = y;
}

void CBox2D::Grow(double d) {
    if (!isSet) {
        *this = CBox2D(-d, d, -d, d);
        return;
    }
    xmin -= d, xmax += d;
    ymin -= d, ymax += d;
}

void CBox2D::ContainsBoxEnlargedToRatio(const CBox2D& b, double ratio) {
    const double w = b.GetXDim(), h = b.GetYDim();
    // With ratio 2, a 4 by 1 box gets height 4 / 2 = 2, and a 1 by 2 box gets width 2 * 2 = 4.
    if (w / h > ratio)
        Grow(b.xmin + w, b.ymin + w / ratio);
    else
        Grow(b.xmin + h * ratio, b.ymin + h);
}

void CBox2D::SwapXYInPlace(bool aroundCenter) {
    if (aroundCenter) {
        // Centre and half extents are read before the assignment overwrites them. (0, 4, 0, 2) has
        // centre (2, 1) and becomes (1, 3, -1, 3).
        const double cx = GetXCenter(), cy = GetYCenter();
        const double hx = GetXDim() / 2, hy = GetYDim() / 2;
        *this = CBox2D(cx - hy, cx + hy, cy - hx, cy + hx);
        return;
    }
    // Mirrors the box across the line x = y, so (1, 4, 0, 2) becomes (0, 2, 1, 4).
    std::swap(xmin, ymin);
    std::swap(xmax, ymax);
}

CBox2D CBox2D::Squarify() const {
    const double d = std::max(GetXDim(), GetYDim());
    // The lower corner stays put and the shorter side is extended upward only.
    return {xmin, xmin + d, ymin, ymin + d};
}

std::ostream& operator<<(std::ostream& os, const CBox2D& b) {
    for (const double v : {b.xmin, b.xmax, b.ymin, b.ymax}) {
        TextIO::WriteNumber(os, v);
        TextIO::WriteChar(os, ' ');
    }
    return os;
}

std::istream& operator>>(std::istream& is, CBox2D& b) {
    // Parsing into a local keeps b unchanged unless all four bounds were read.
    CBox2D r(0, 0, 0, 0);
    if (TextIO::ReadNumber(is, r.xmin) && TextIO::ReadNumber(is, r.xmax) && TextIO::ReadNumber(is, r.ymin) &&
        TextIO::ReadNumber(is, r.ymax))
        b = r;
    return is;
}

} // namespace NOMD
