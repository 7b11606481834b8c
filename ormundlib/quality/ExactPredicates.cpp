#include "ormundlib/quality/ExactPredicates.h"

#include <algorithm>
#include <cmath>

namespace NOMD {

namespace {

using Quad = __float128;

// x + y = a + b exactly, x the rounded sum (round to nearest, no overflow).
void TwoSum(Quad a, Quad b, Quad& x, Quad& y) {
    x = a + b;
    const Quad bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}

// The sign of ax by - ax cy - ay bx + ay cx + bx cy - by cx, each product exact in quadruple
// precision (53 + 53 bits fit its 113 and its exponent range holds any of them), the six summed
// into a non-overlapping expansion whose largest component carries the sign.
int ExactOrient(const CVector2& a, const CVector2& b, const CVector2& c) {
    const Quad terms[6] = {Quad(a.x) * b.y, -(Quad(a.x) * c.y), -(Quad(a.y) * b.x),
                           Quad(a.y) * c.x, Quad(b.x) * c.y,    -(Quad(b.y) * c.x)};
    Quad e[6];
    int n = 0;
    for (const Quad t : terms) {
        Quad q = t;
        for (int i = 0; i < n; ++i)
            TwoSum(q, e[i], q, e[i]);
        e[n++] = q;
    }
    for (int i = n - 1; i >= 0; --i)
        if (e[i] != 0)
            return e[i] > 0 ? 1 : -1;
    return 0;
}

constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
constexpr double kFilterBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
// Differences within these bounds keep the filter's products clear of overflow and underflow.
constexpr double kSmall = 0x1p-480, kLarge = 0x1p480;

bool InFilterRange(double d) {
    const double m = std::fabs(d);
    return m == 0 || (m >= kSmall && m <= kLarge);
}

int Sign(double v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

bool BoxesMeet(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d) {
    return std::max(a.x, b.x) >= std::min(c.x, d.x) && std::max(c.x, d.x) >= std::min(a.x, b.x) &&
           std::max(a.y, b.y) >= std::min(c.y, d.y) && std::max(c.y, d.y) >= std::min(a.y, b.y);
}

} // namespace

int Orient2D(const CVector2& a, const CVector2& b, const CVector2& c) {
    const double acx = a.x - c.x, bcx = b.x - c.x, acy = a.y - c.y, bcy = b.y - c.y;
    if (InFilterRange(acx) && InFilterRange(bcx) && InFilterRange(acy) && InFilterRange(bcy)) {
        const double left = acx * bcy, right = acy * bcx, det = left - right;
        // A zero product is exact: one of its differences, and so its exact value, is zero.
        if (left == 0 || right == 0 || (left > 0) != (right > 0))
            return Sign(det);
        const double bound = kFilterBound * (std::fabs(left) + std::fabs(right));
        if (det > bound || -det > bound)
            return Sign(det);
    }
    return ExactOrient(a, b, c);
}

bool SegmentsMeet(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d) {
    if (!BoxesMeet(a, b, c, d))
        return false;
    const int o1 = Orient2D(a, b, c), o2 = Orient2D(a, b, d);
    if (o1 * o2 > 0)
        return false;
    const int o3 = Orient2D(c, d, a), o4 = Orient2D(c, d, b);
    if (o3 * o4 > 0)
        return false;
    // All four zero: collinear (or points), and they meet where their boxes do.
    return true;
}

bool SegmentsFoldBack(const CVector2& s, const CVector2& p, const CVector2& q) {
    if (p == s || q == s || Orient2D(s, p, q) != 0)
        return false;
    // On one line through s: the same side of s along an axis the line is not perpendicular to.
    if (p.x != s.x || q.x != s.x)
        return (p.x > s.x) == (q.x > s.x) && p.x != s.x && q.x != s.x;
    return (p.y > s.y) == (q.y > s.y);
}

bool PointInTriangle(const CVector2& p, const CVector2& a, const CVector2& b, const CVector2& c) {
    const int o = Orient2D(a, b, c);
    if (o == 0)
        return false;
    return Orient2D(a, b, p) * o >= 0 && Orient2D(b, c, p) * o >= 0 && Orient2D(c, a, p) * o >= 0;
}

} // namespace NOMD
