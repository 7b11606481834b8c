/*
 * Builds viewing volumes from matrices, angles or sets of points and tests boxes and spheres
 * against them. The constructors set a frame, distances and angles or sizes, then call
 * UpdateDerivedData, which computes the eight corners and six inward planes. The intersection
 * tests read only those planes, so a changed field has no effect on them until UpdateDerivedData
 * runs again. The fitting constructors look at their points through a temporary view matrix. In
 * view space the volume extends along negative z.
 */
#include "geometry/frustum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kHuge = std::numeric_limits<float>::max();

// View coordinates of p under a look-at frame.
struct ViewFrame {
    float m[4][4];
    ViewFrame(const Point3& pos, const Point3& dir, const Point3& up) {
        Frustum f;
        f.position = pos;
        f.direction = dir;
        f.up = up;
        f.GetViewMatrix(m);
    }
    Point3 operator()(const Point3& p) const {
        Point3 r;
        for (int c = 0; c < 3; ++c)
            r[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
        return r;
    }
};

// The projected extent (x/z, y/z) and depth range of points under a frame.
struct Bounds {
    float xl = kHuge, xh = -kHuge, yl = kHuge, yh = -kHuge, zl = kHuge, zh = -kHuge;
    // Points should lie ahead of the eye: z = 0 divides by zero. As z is negative there, px and py
    // have the opposite sign to v.x and v.y.
    Bounds(const ViewFrame& view, const Point3* pts, int n) {
        for (int i = 0; i < n; ++i) {
            const Point3 v = view(pts[i]);
            const float px = v.x / v.z, py = v.y / v.z;
            xl = std::min(xl, px), xh = std::max(xh, px);
            yl = std::min(yl, py), yh = std::max(yh, py);
            zl = std::min(zl, v.z), zh = std::max(zh, v.z);
        }
    }
    // Area of the projected rectangle at distance 1, used to compare candidate up vectors.
    float Cost() const { return (xh - xl) * (yh - yl); }
};

void BoxCorners(const Box3& box, Point3 (&out)[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = box[i];
}

} // namespace

// The vectors are stored as given. dir and upDir should be perpendicular unit vectors, because
// direction ^ up serves as the side vector without being normalised.
void Frustum::SetFrame(const Point3& pos, const Point3& dir, const Point3& upDir) {
    position = pos;
    direction = dir;
    up = upDir;
}

Frustum::Frustum(bool persp, float nearD, float farD, const Matrix3& view, float hA, float asp, float w,
                 float h)
    : nearDist(nearD), farDist(farD), perspective(persp) {
    // The inverse view matrix takes camera space to world space, where the eye is the camera's
    // origin, looking along -Z with Y up.
    Matrix3 camera = view;
    camera.Invert();
    SetFrame(camera.PointTransform(Point3::Origin), camera.VectorTransform(Point3(0, 0, -1)),
             camera.VectorTransform(Point3(0, 1, 0)));
    if (perspective) {
        hAngle = hA;
        aspect = asp;
        // aspect is the ratio of the half-angle tangents, not of the angles: hA = 90 degrees and
        // asp = 2 give a vertical angle of about 53 degrees.
        vAngle = 2 * std::atan(std::tan(hA / 2) / asp);
    } else {
        width = w;
        height = h;
    }
    UpdateDerivedData();
}

Frustum::Frustum(const Point3& pos, const Point3& dir, const Point3& upDir, float w, float h, float farD)
    : farDist(farD), perspective(false), width(w), height(h) {
    SetFrame(pos, dir, upDir);
    UpdateDerivedData();
}

Frustum::Frustum(const Point3& pos, const Point3& dir, const Point3& upDir, float hA, float vA, float nearD,
                 float farD)
    : nearDist(nearD), farDist(farD), hAngle(hA), vAngle(vA), aspect(std::tan(hA / 2) / std::tan(vA / 2)) {
    SetFrame(pos, dir, upDir);
    UpdateDerivedData();
}

Frustum::Frustum(const Point3& pos, const Point3& dir, const Point3& upDir, const Box3& box) {
    SetFrame(pos, dir, upDir);
    Point3 c[8];
    BoxCorners(box, c);
    FitAround(c, 8);
}

// Uses the corners already computed for f, so f must be up to date.
Frustum::Frustum(const Point3& pos, const Point3& dir, const Point3& upDir, const Frustum& f) {
    SetFrame(pos, dir, upDir);
    FitAround(f.corners, 8);
}

Frustum::Frustum(const Point3& pos, const Point3& dir, const Point3& upDir, Point3* const pts, int n) {
    SetFrame(pos, dir, upDir);
    FitAround(pts, std::max(n, 0));
}

Frustum::Frustum(const Frustum& f, const Box3& box) {
    SetFrame(f.position, f.direction, f.up);
    Point3 c[8];
    BoxCorners(box, c);
    FitAround(c, 8);
    // Narrows the fitted volume to what f also covers, by distances and angles. A box wholly
    // beyond f's far distance leaves nearDist greater than farDist.
    nearDist = std::max(nearDist, f.nearDist);
    farDist = std::min(farDist, f.farDist);
    hAngle = std::min(hAngle, f.hAngle);
    vAngle = std::min(vAngle, f.vAngle);
    aspect = std::tan(hAngle / 2) / std::tan(vAngle / 2);
    // FitAround computed the corners and planes for the wider volume, so they must be rebuilt.
    UpdateDerivedData();
}

// Perspective angles that just take in every point, seen from the current frame.
void Frustum::FitAround(const Point3* pts, int n) {
    const ViewFrame view(position, direction, up);
    float tx = -kHuge, ty = -kHuge, zMax = -kHuge, zMin = kHuge;
    for (int i = 0; i < n; ++i) {
        const Point3 v = view(pts[i]);
        tx = std::max(tx, std::fabs(v.x / v.z));
        ty = std::max(ty, std::fabs(v.y / v.z));
        zMax = std::max(zMax, v.z);
        zMin = std::min(zMin, v.z);
    }
    perspective = true;
    // Depths ahead are negative, so the largest z belongs to the nearest point.
    nearDist = -zMax;
    farDist = -zMin;
    hAngle = 2 * std::atan(tx);
    vAngle = 2 * std::atan(ty);
    aspect = tx / ty;
    UpdateDerivedData();
}

Frustum::Frustum(const Point3& eye, Point3* const pts, int n, bool landscape) {
    n = std::max(n, 0);
    Point3 centroid;
    for (int i = 0; i < n; ++i)
        centroid += pts[i];
    if (n >= 1)
        centroid /= float(n);
    position = eye;
    direction = (centroid - eye).Normalize();

    // Close to the Y axis, within about 8 degrees, Y minus its part along the direction would
    // nearly vanish, so X is the reference instead.
    Point3 u0 = std::fabs(direction % Point3::YAxis) > 0.99f ? Point3::XAxis : Point3::YAxis;
    u0 = (u0 - direction * (direction % u0)).Normalize();
    const Point3 s0 = direction ^ u0;
    // The sum of two unit vectors points halfway between them, so repeated halving gives up
    // vectors turned by 45, 22.5, 11.25 and 33.75 degrees from u0.
    const Point3 u45 = (u0 + s0).Normalize();
    const Point3 u22 = (u45 + u0).Normalize();
    const Point3 u11 = (u22 + u0).Normalize();
    const Point3 u33 = (u22 + u45).Normalize();

    float bestCost = kHuge;
    up = u0;
    for (const Point3& candidate : {u0, u11, u22, u33, u45}) {
        const float cost = Bounds(ViewFrame(eye, direction, candidate), pts, n).Cost();
        // Strictly less, so on a tie the earlier candidate stays, and u0 remains if none has a
        // cost below the limit.
        if (cost < bestCost) {
            bestCost = cost;
            up = candidate;
        }
    }
    Bounds b(ViewFrame(eye, direction, up), pts, n);
    float tx = std::max(std::fabs(b.xl), std::fabs(b.xh)), ty = std::max(std::fabs(b.yl), std::fabs(b.yh));
    // A quarter turn about the direction exchanges the horizontal and vertical extents. The bounds
    // must then be measured again.
    if (landscape ? tx < ty : ty < tx) {
        up = direction ^ up;
        b = Bounds(ViewFrame(eye, direction, up), pts, n);
        tx = std::max(std::fabs(b.xl), std::fabs(b.xh));
        ty = std::max(std::fabs(b.yl), std::fabs(b.yh));
    }
    // A range from -0.5 to 1 has tx = 1 and gives shiftX = 0.5 and scaleX = 0.75; a range centred
    // on 0 gives 0 and 1. The corners and planes do not use these values and describe the
    // symmetric volume.
    shiftX = (b.xh + b.xl) / tx;
    shiftY = (b.yh + b.yl) / ty;
    scaleX = (b.xh - b.xl) / tx * 0.5f;
    scaleY = (b.yh - b.yl) / ty * 0.5f;
    offCentre = true;
    nearDist = -b.zh;
    farDist = -b.zl;
    aspect = tx / ty;
    hAngle = 2 * std::atan(tx);
    vAngle = 2 * std::atan(ty);
    UpdateDerivedData();
}

void Frustum::UpdateDerivedData() {
    float wn, hn, wf, hf;
    if (perspective) {
        const float th = std::tan(hAngle / 2), tv = std::tan(vAngle / 2);
        wn = th * nearDist, hn = tv * nearDist, wf = th * farDist, hf = tv * farDist;
    } else {
        wn = wf = width * 0.5f;
        hn = hf = height * 0.5f;
    }
    const Point3 cn = position + direction * nearDist, cf = position + direction * farDist;
    const Point3 s = direction ^ up;
    // The corner index is made of bits: 1 for the +s side, 2 for the lower edge, 4 for the far
    // end. The plane table below depends on this numbering.
    corners[0] = cn + up * hn - s * wn;
    corners[1] = cn + up * hn + s * wn;
    corners[2] = cn - up * hn - s * wn;
    corners[3] = cn - up * hn + s * wn;
    corners[4] = cf + up * hf - s * wf;
    corners[5] = cf + up * hf + s * wf;
    corners[6] = cf - up * hf - s * wf;
    corners[7] = cf - up * hf + s * wf;
    // Planes in the order near, far, left, right, top, bottom. The middle index is the shared
    // corner, and the order of the outer two turns the normal inwards; swapping them would reverse
    // the test.
    static constexpr int kPlaneCorners[6][3] = {{1, 0, 2}, {5, 7, 6}, {2, 0, 4},
                                                {3, 7, 5}, {4, 0, 1}, {6, 7, 3}};
    for (int i = 0; i < 6; ++i) {
        const Point3 &p = corners[kPlaneCorners[i][0]], &q = corners[kPlaneCorners[i][1]],
                     &r = corners[kPlaneCorners[i][2]];
        planes[i].normal = (p - q).Normalize() ^ (r - q).Normalize();
        // Chosen so that normal % point + offset is 0 on the plane and positive inside.
        planes[i].offset = -(planes[i].normal % q);
    }
}

// For row vectors: the columns are the side, up and backward axes, and the last row moves the eye
// to the origin. A point one unit ahead becomes (0, 0, -1).
void Frustum::GetViewMatrix(float (*m)[4]) const {
    const Point3 s = direction ^ up;
    const Point3 cols[3] = {s, up, -direction};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            m[r][c] = cols[c][r];
        m[3][c] = -(cols[c] % position);
    }
    m[0][3] = m[1][3] = m[2][3] = 0;
    m[3][3] = 1;
}

void Frustum::GetProjMatrix(float (*m)[4]) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = 0;
    const float f = 1 / std::tan(vAngle * 0.5f);
    m[1][1] = f;
    m[0][0] = f / aspect;
    // Maps depth to 0 at the near distance and 1 at the far one after the division by w = -z. With
    // near 1 and far 3 both terms are -1.5: z = -3 gives 4.5 - 1.5 = 3, divided by 3. Equal
    // distances divide by zero.
    m[2][2] = farDist / (nearDist - farDist);
    m[3][2] = m[2][2] * nearDist;
    m[2][3] = -1;
    if (offCentre) {
        m[0][0] *= scaleX;
        m[1][1] *= scaleY;
        m[2][0] = -shiftX;
        m[2][1] = -shiftY;
    }
}

// OR of the corner codes per plane: 1 in, 2 out; all out on one plane is outside at once.
int Frustum::ClassifyCorners(const Point3 (&c)[8]) const {
    int result = 0;
    for (const Plane& p : planes) {
        int code = 0;
        for (const Point3& corner : c)
            code |= p.normal % corner + p.offset >= 0 ? INSIDE : OUTSIDE;
        if (code == OUTSIDE)
            return OUTSIDE;
        result |= code;
    }
    return result;
}

// A corner exactly on a plane does not count as inside here.
bool Frustum::AnyCornerInside(const Point3 (&c)[8]) const {
    for (const Plane& p : planes)
        if (std::none_of(c, c + 8, [&p](const Point3& corner) { return p.normal % corner + p.offset > 0; }))
            return false;
    return true;
}

int Frustum::IntersectAABB(const Box3& box) const {
    Point3 c[8];
    BoxCorners(box, c);
    return ClassifyCorners(c);
}

// Differs from IntersectAABB for a box that touches a plane from outside: this returns false,
// while the full test counts the touching corners as inside.
bool Frustum::IntersectAABBFast(const Box3& box) const {
    Point3 c[8];
    BoxCorners(box, c);
    return AnyCornerInside(c);
}

// The box is in its own space and tm takes its corners to the space of the frustum. All eight are
// transformed, so the box need not stay axis-aligned.
int Frustum::IntersectOBB(const Box3& box, const Matrix3& tm) const {
    Point3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = tm.PointTransform(box[i]);
    return ClassifyCorners(c);
}

bool Frustum::IntersectOBBFast(const Box3& box, const Matrix3& tm) const {
    Point3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = tm.PointTransform(box[i]);
    return AnyCornerInside(c);
}

int Frustum::IntersectSphere(const FSphere& s) const {
    int result = 0;
    for (const Plane& p : planes) {
        const float e = p.normal % s.centre + p.offset;
        // A sphere touching a plane from outside counts as outside. With radius 2, e = 5 is
        // inside, e = 1 intersects and e = -2 is outside.
        if (e + s.radius <= 0)
            return OUTSIDE;
        result |= e - s.radius >= 0 ? INSIDE : INTERSECTING;
    }
    return result;
}

// Uses the same rejection test as IntersectSphere, so it is false just where that returns OUTSIDE.
bool Frustum::IntersectSphereFast(const FSphere& s) const {
    for (const Plane& p : planes)
        if (p.normal % s.centre + p.offset + s.radius <= 0)
            return false;
    return true;
}
