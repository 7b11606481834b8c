/*
 * Keeps an integer rectangle whose four edges all belong to it, and grows, tests, scales and moves
 * it. Emptiness is encoded in the coordinates themselves, with minimums at INT_MAX and maximums at
 * INT_MIN, so a union can start from an empty box without a special case. Scaling and line tests
 * go through 64-bit and floating-point values before returning to int range.
 */
#include "geometry/box2.h"

#include <climits>
#include <cmath>
#include <utility>

namespace {

// Truncation toward zero that saturates instead of overflowing.
std::int64_t Trunc(double v) {
    // std::clamp lets NaN through, and converting it to an integer is undefined.
    if (std::isnan(v))
        return 0;
    // The bound stays below 2^63 (about 9.22e18), leaving room for callers to add a coordinate
    // without overflow.
    return static_cast<std::int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

} // namespace

Box2& Box2::operator=(const RECT& r) {
    RECT::operator=(r);
    Rectify();
    return *this;
}

void Box2::SetEmpty() {
    left = top = INT_MAX;
    right = bottom = INT_MIN;
}

bool Box2::IsEmpty() const {
    return left == INT_MAX || top == INT_MAX || right == INT_MIN || bottom == INT_MIN;
}

void Box2::Rectify() {
    // Swapping the edges of an empty box would turn it into one covering the whole int range.
    if (IsEmpty())
        return;
    if (bottom < top)
        std::swap(top, bottom);
    if (right < left)
        std::swap(left, right);
}

Box2& Box2::operator+=(const Box2& b) {
    left = std::min(left, b.left);
    top = std::min(top, b.top);
    right = std::max(right, b.right);
    bottom = std::max(bottom, b.bottom);
    return *this;
}

Box2& Box2::operator+=(const IPoint2& p) { return *this += Box2(p, p); }

bool Box2::Contains(const IPoint2& p) const {
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

// Differences are taken in 64 bits so that extreme coordinates cannot overflow.
bool Box2::IntersectsLine(int x1, int y1, int x2, int y2) const {
    std::int64_t xl = x1, yl = y1, xr = x2, yr = y2;
    if (xr < xl) {
        std::swap(xl, xr);
        std::swap(yl, yr);
    }
    if (xl > right || xr < left)
        return false;
    if ((yl < top && yr < top) || (yl > bottom && yr > bottom))
        return false;
    auto within = [](std::int64_t v, std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; };
    if (xl != xr) {
        const float m = float(yr - yl) / float(xr - xl);
        if (within(yl + Trunc(float(left - xl) * m), top, bottom) ||
            within(yl + Trunc(float(right - xl) * m), top, bottom))
            return true;
    }
    // Guards the division below; a horizontal segment of nonzero length was already accepted above
    // with slope 0.
    if (yl == yr)
        return false;
    const float w = float(xr - xl) / float(yr - yl);
    return within(xl + Trunc(float(top - yl) * w), left, right) ||
           within(xl + Trunc(float(bottom - yl) * w), left, right);
}

// Scales each side's distance from the integer centre. Edges 0 and 11 have centre 5, so a factor
// of 2 gives -5 and 17.
void Box2::Scale(float f) {
    const std::int64_t cx = (std::int64_t(left) + right) / 2, cy = (std::int64_t(top) + bottom) / 2;
    auto side = [f](std::int64_t s, std::int64_t c) { return ClampToInt(c + Trunc(float(s - c) * f)); };
    left = side(left, cx);
    right = side(right, cx);
    top = side(top, cy);
    bottom = side(bottom, cy);
}

void Box2::Translate(IPoint2 p) {
    left = shapecore::WrapAdd(left, p.x);
    right = shapecore::WrapAdd(right, p.x);
    top = shapecore::WrapAdd(top, p.y);
    bottom = shapecore::WrapAdd(bottom, p.y);
}
