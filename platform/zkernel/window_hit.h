#pragma once
// Whether what a graphics window draws meets a point hit region, worked out in window pixels (x, y)
// with the depth in z. The window's own hit testing and the acceleration structures that stand in for
// drawing every element share these, so both find exactly the same things.

#include "geometry/point3.h"

#include <cmath>

namespace ZarnSDK {

// The pixel distance from (px, py) to the segment, and the depth at its nearest point.
inline float SegmentPixelDistance(const Point3& a, const Point3& b, float px, float py, float& depth) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float u = len2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0f;
    u = std::fmax(0.0f, std::fmin(1.0f, u));
    depth = a.z + (b.z - a.z) * u;
    return std::hypot(a.x + dx * u - px, a.y + dy * u - py);
}

// Whether the pixel lies inside the triangle, and the depth there. A triangle with a non-finite corner
// holds no pixel.
inline bool PixelInTriangle(const Point3* p, float px, float py, float& depth) {
    const float d = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (!(std::fabs(d) >= 1e-12f))
        return false;
    const float u = ((px - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (py - p[0].y)) / d;
    const float v = ((p[1].x - p[0].x) * (py - p[0].y) - (px - p[0].x) * (p[1].y - p[0].y)) / d;
    if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f))
        return false;
    depth = p[0].z + (p[1].z - p[0].z) * u + (p[2].z - p[0].z) * v;
    return true;
}

inline bool MarkerHits(const Point3& p, float px, float py, float r, float& depth) {
    depth = p.z;
    return std::hypot(p.x - px, p.y - py) <= r;
}

inline bool SegmentHits(const Point3& a, const Point3& b, float px, float py, float r, float& depth) {
    return SegmentPixelDistance(a, b, px, py, depth) <= r;
}

// Inside the triangle, or within r of one of its sides (the depth of the first side that is).
inline bool TriangleHits(const Point3* p, float px, float py, float r, float& depth) {
    bool hit = PixelInTriangle(p, px, py, depth);
    for (int i = 0; !hit && i < 3; ++i)
        hit = SegmentHits(p[i], p[(i + 1) % 3], px, py, r, depth);
    return hit;
}

} // namespace ZarnSDK
