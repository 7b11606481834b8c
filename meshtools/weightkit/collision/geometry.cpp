/*
 * Overlap, distance and crossing tests for axis-aligned boxes, segments and triangles in double
 * precision. Triangle bounds grow from the empty box. Both shape-against-box tests first move the
 * shape to the box's centre, so that the box becomes plus or minus its half extents; they reject
 * at the first axis that separates the two and answer true when none does. No call leaves state
 * behind for the next.
 */
#include "meshtools/weightkit/collision/geometry.h"

#include <algorithm>
#include <cmath>

namespace ZarnSDK::shapecoreBind::Collision {

const AABB AABB::empty{};

bool AABB::contains(const Point& p) const {
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

bool AABB::overlaps(const AABB& b) const {
    for (int i = 0; i < 3; ++i) {
        if (lo[i] > b.hi[i] || b.lo[i] > hi[i])
            return false;
    }
    return true;
}

void AABB::extend(const Point& p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
}

void AABB::inflateFlatAxes() {
    if (isEmpty())
        return;
    // Taken before the loop, so widening one axis does not change the pad of the next. Extents 10,
    // 0, 0 give a pad of 1, and both flat axes grow by 1 each way. A single point has diagonal 0
    // and stays flat.
    const double d = glm::length(hi - lo);
    const double pad = static_cast<float>(d * 0.10000000149011612);
    for (int i = 0; i < 3; ++i) {
        if (hi[i] - lo[i] == 0.0) {
            lo[i] -= pad;
            hi[i] += pad;
        }
    }
}

double Segment::distanceTo(const Point& p) const {
    const Point d = end - start;
    const double s = glm::dot(p - start, d);
    if (s <= 0.0)
        return glm::length(p - start);
    const double dd = glm::dot(d, d);
    if (s >= dd)
        return glm::length(p - end);
    const Point v = p - start;
    // From (0,0,0) to (4,0,0) with p at (1,3,0), s is 4 and dd 16: 10 - 16 / 16 = 9, so the
    // distance is 3. Rounding can push the difference below 0, and the max keeps the root from
    // becoming NaN. A zero-length segment has s = 0 and has already returned above.
    return std::sqrt(std::max(0.0, glm::dot(v, v) - s * s / dd));
}

Point Segment::closestPoint(const Point& p) const {
    const Point d = end - start;
    const double dd = glm::dot(d, d);
    if (dd == 0.0)
        return start;
    const double t = std::clamp(glm::dot(p - start, d) / dd, 0.0, 1.0);
    return start + d * t;
}

AABB fromTriangle(const Triangle& t) {
    AABB box = AABB::empty;
    box.extend(t.p0);
    box.extend(t.p1);
    box.extend(t.p2);
    return box;
}

bool overlaps(const Segment& s, const AABB& box) {
    const Point c = box.centre();
    const Point e = (box.hi - box.lo) * 0.5;
    const Point m = (s.start + s.end) * 0.5;
    const Point d = s.end - m;
    const Point t = m - c;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(t[i]) > e[i] + std::fabs(d[i]))
            return false;
    }
    constexpr double eps = 2.220446049250313e-16;
    // For a segment parallel to a box axis some products below shrink to rounding noise; eps
    // widens the bounds so that a near tie counts as overlap.
    const Point a(std::fabs(d.x) + eps, std::fabs(d.y) + eps, std::fabs(d.z) + eps);
    if (std::fabs(t.y * d.z - t.z * d.y) > e.y * a.z + e.z * a.y)
        return false;
    if (std::fabs(t.z * d.x - t.x * d.z) > e.x * a.z + e.z * a.x)
        return false;
    if (std::fabs(t.x * d.y - t.y * d.x) > e.x * a.y + e.y * a.x)
        return false;
    return true;
}

namespace {

// The projections of the three corners onto one axis against the box's radius there.
bool SeparatedOn(const Point& axis, const Point& v0, const Point& v1, const Point& v2, const Point& h) {
    const double p0 = glm::dot(axis, v0);
    const double p1 = glm::dot(axis, v1);
    const double p2 = glm::dot(axis, v2);
    const double lo = std::min({p0, p1, p2});
    const double hi = std::max({p0, p1, p2});
    // The box covers -r to r on the axis. An edge parallel to a box axis gives a zero cross
    // product: both sides are 0 and nothing is rejected.
    const double r = h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
    return lo > r || hi < -r;
}

bool PlaneOverlapsBox(const Point& normal, const Point& v0, const Point& h) {
    Point vmin, vmax;
    for (int q = 0; q < 3; ++q) {
        // Seen from v0, vmin is the box corner furthest against the normal and vmax the one
        // furthest along it; the plane meets the box unless both lie on one side. A zero normal
        // passes.
        if (normal[q] > 0.0) {
            vmin[q] = -h[q] - v0[q];
            vmax[q] = h[q] - v0[q];
        } else {
            vmin[q] = h[q] - v0[q];
            vmax[q] = -h[q] - v0[q];
        }
    }
    if (glm::dot(normal, vmin) > 0.0)
        return false;
    return glm::dot(normal, vmax) >= 0.0;
}

int Sign(double v) {
    return (v > 0.0) - (v < 0.0);
}

} // namespace

bool overlaps(const Triangle& tri, const AABB& box) {
    const Point c = box.centre();
    const Point h = (box.hi - box.lo) * 0.5;
    const Point v0 = tri.p0 - c, v1 = tri.p1 - c, v2 = tri.p2 - c;
    const Point edges[3] = {v1 - v0, v2 - v1, v0 - v2};
    const Point axes[3] = {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)};
    for (const Point& e : edges) {
        for (const Point& a : axes) {
            if (SeparatedOn(glm::cross(e, a), v0, v1, v2, h))
                return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (std::min({v0[i], v1[i], v2[i]}) > h[i] || std::max({v0[i], v1[i], v2[i]}) < -h[i])
            return false;
    }
    return PlaneOverlapsBox(glm::cross(edges[0], edges[1]), v0, h);
}

bool crosses(const Segment& s, const Triangle& t) {
    const Point d = s.end - s.start;
    const Point m = glm::cross(d, s.start);
    const auto side = [&](const Point& u, const Point& v) {
        // Which side of the edge the line passes on. Only equality of the three signs matters, so
        // the triangle's winding does not.
        return Sign(glm::dot(v - u, m) - glm::dot(glm::cross(u, v), d));
    };
    const int a = side(t.p1, t.p2);
    const int b = side(t.p2, t.p0);
    const int c = side(t.p0, t.p1);
    // Equal non-zero signs: the line passes through the interior.
    if (a != b || b != c || a == 0)
        return false;
    for (const Point& corner : {t.p0, t.p1, t.p2}) {
        if (corner == s.start || corner == s.end)
            return false;
    }
    const Point n = glm::cross(t.p1 - t.p0, t.p2 - t.p0);
    const double along = glm::dot(n, d);
    if (along == 0.0)
        return false;
    // Fraction of the way from start to end where the plane is met: from z = -1 to z = 1 through a
    // triangle at z = 0 it is 0.5.
    const double at = glm::dot(n, t.p0 - s.start) / along;
    return at > 0.0 && at < 1.0;
}

} // namespace ZarnSDK::shapecoreBind::Collision
