#pragma once
// A view volume, perspective or orthographic, with its eight corners and six inward-facing planes.
//
// Corner numbering, with S = direction × up: bit value 1 right (+S), 2 bottom (−up), 4 far. Planes:
// 0 near, 1 far, 2 left, 3 right, 4 top, 5 bottom; a point is inside a plane when
// normal · p + offset ≥ 0.

#include "geometry/box3.h"
#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

struct SHAPECORE_EXPORT FSphere {
    Point3 centre;
    float radius = 0;
};

class SHAPECORE_EXPORT Frustum {
public:
    // Results of the full intersection tests.
    enum { INSIDE = 1, OUTSIDE = 2, INTERSECTING = 3 };

    struct Plane {
        Point3 normal;
        float offset = 0;
    };

    Point3 position, direction, up;
    float shiftX = 0, shiftY = 0, scaleX = 0, scaleY = 0; // used only when offCentre is set
    float nearDist = 0, farDist = 0;
    bool perspective = true;
    bool offCentre = false;
    float hAngle = 0, vAngle = 0; // full fields of view, radians
    float aspect = 0;             // tan(hAngle / 2) / tan(vAngle / 2)
    float width = 0, height = 0;  // orthographic extent
    Point3 corners[8];
    Plane planes[6];

    Frustum() = default;
    // The camera frame is the inverse of the view matrix, looking down its −z.
    Frustum(bool perspective, float nearDist, float farDist, const Matrix3& view, float hAngle, float aspect,
            float width, float height);
    // Orthographic, near plane at the eye.
    Frustum(const Point3& pos, const Point3& dir, const Point3& up, float width, float height, float farDist);
    Frustum(const Point3& pos, const Point3& dir, const Point3& up, float hAngle, float vAngle,
            float nearDist, float farDist);
    // Perspective fits of the given frame around a box, another frustum's corners or points.
    Frustum(const Point3& pos, const Point3& dir, const Point3& up, const Box3& box);
    Frustum(const Point3& pos, const Point3& dir, const Point3& up, const Frustum& f);
    Frustum(const Point3& pos, const Point3& dir, const Point3& up, Point3* const pts, int n);
    // f's frame fitted around the box and narrowed to f.
    Frustum(const Frustum& f, const Box3& box);
    // An off-centre fit around the points from the eye, choosing the up direction that frames them
    // tightest; landscape keeps the horizontal angle the larger one.
    Frustum(const Point3& eye, Point3* const pts, int n, bool landscape);

    void UpdateDerivedData();
    // Look-at matrix, m[row][column], for row vectors; the eye looks down −z.
    void GetViewMatrix(float (*m)[4]) const;
    // The perspective projection from the stored angles, whatever the perspective flag.
    void GetProjMatrix(float (*m)[4]) const;

    int IntersectAABB(const Box3& box) const;
    // False only when the box is certainly outside.
    bool IntersectAABBFast(const Box3& box) const;
    int IntersectOBB(const Box3& box, const Matrix3& tm) const;
    bool IntersectOBBFast(const Box3& box, const Matrix3& tm) const;
    int IntersectSphere(const FSphere& s) const;
    bool IntersectSphereFast(const FSphere& s) const;

private:
    void SetFrame(const Point3& pos, const Point3& dir, const Point3& upDir);
    void FitAround(const Point3* pts, int n);
    int ClassifyCorners(const Point3 (&c)[8]) const;
    bool AnyCornerInside(const Point3 (&c)[8]) const;
};
