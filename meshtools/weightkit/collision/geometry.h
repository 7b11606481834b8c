#pragma once
// Value types of the collision octree and their exact tests. Every comparison that rejects is
// strict, so touching counts as overlap.

#include <glm/glm.hpp>

#include <limits>

namespace ZarnSDK::shapecoreBind::Collision {

using Point = glm::tvec3<double>;

struct AABB {
    static const AABB empty;

    AABB() = default;
    // Stored as given, not reordered.
    AABB(const Point& lo, const Point& hi) : lo(lo), hi(hi) {}

    bool contains(const Point& p) const;
    bool overlaps(const AABB& b) const;
    void extend(const Point& p);
    // Widens each axis of zero extent by a tenth of the diagonal, both ways.
    void inflateFlatAxes();
    Point centre() const { return (lo + hi) * 0.5; }
    bool isEmpty() const { return lo.x > hi.x || lo.y > hi.y || lo.z > hi.z; }

    Point lo{std::numeric_limits<double>::max()};
    Point hi{-std::numeric_limits<double>::max()};
};

struct Segment {
    Segment() = default;
    Segment(const Point& start, const Point& end) : start(start), end(end) {}

    double distanceTo(const Point& p) const;
    // A degenerate segment answers its start.
    Point closestPoint(const Point& p) const;

    Point start{0.0};
    Point end{0.0};
};

struct Triangle {
    Triangle() = default;
    Triangle(const Point& p0, const Point& p1, const Point& p2) : p0(p0), p1(p1), p2(p2) {}

    Point p0{0.0}, p1{0.0}, p2{0.0};
};

AABB fromTriangle(const Triangle& t);

// Separating axes for a segment against an axis-aligned box.
bool overlaps(const Segment& s, const AABB& box);
// Separating axes for a triangle against an axis-aligned box.
bool overlaps(const Triangle& t, const AABB& box);
// True when the segment crosses the triangle's interior at a point strictly between its ends. A
// segment through an edge or a corner, one that starts or ends at a corner, and one lying in the
// triangle's plane do not cross it.
bool crosses(const Segment& s, const Triangle& t);

} // namespace ZarnSDK::shapecoreBind::Collision
