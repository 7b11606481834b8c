#pragma once
// The 3D axis-aligned bounding box. It starts empty, minimum (1e30, 1e30, 1e30) and maximum
// (-1e30, -1e30, -1e30), and is empty while any minimum component exceeds the maximum one.

#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

class SHAPECORE_EXPORT Box3 {
public:
    Point3 pmin{1e30f, 1e30f, 1e30f};
    Point3 pmax{-1e30f, -1e30f, -1e30f};

    constexpr Box3() = default;
    constexpr Box3(const Point3& mn, const Point3& mx) : pmin(mn), pmax(mx) {}

    void Init() { *this = Box3(); }
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    // True once any value differs from its Init value.
    bool IsInitialized() const;

    // Corner i: x from the maximum when bit value 1 is set, y for 2, z for 4.
    Point3 operator[](int i) const {
        return {(i & 1) ? pmax.x : pmin.x, (i & 2) ? pmax.y : pmin.y, (i & 4) ? pmax.z : pmin.z};
    }
    // The box around the eight transformed corners; an empty box stays as it is.
    Box3 operator*(const Matrix3& m) const;
    Box3& operator+=(const Box3& b);
    Box3& operator+=(const Point3& p);

    bool Contains(const Point3& p) const;
    bool Contains(const Box3& b) const;
    // Boxes that only touch do not intersect.
    bool Intersects(const Box3& b) const;

    // An empty box first becomes the point box at the origin.
    void EnlargeBy(float s);
    void IncludePoints(const Point3* p, int n, Matrix3* tm = nullptr);
    void MakeCube(const Point3& p, float side);
    void Scale(float f);
    void Translate(const Point3& p);

    // Separating-axis overlap test of the triangle a, b, c; touching counts as overlap.
    bool TriBoxOverlap(Point3 a, Point3 b, Point3 c) const;
};
