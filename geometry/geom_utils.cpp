/*
 * Answers small geometric queries on points, frames, packed normals and rays, keeping no state
 * between calls. Zero-area triangles and zero-length lines get a fixed answer or a substitute
 * divisor before the division they would spoil. CompressNormal and DeCompressNormal form a pair
 * and must keep the same field order and scale.
 */
#include "geometry/geom_utils.h"

#include "geometry/float_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

void ArbAxis(const Point3& z, Matrix3& m) {
    constexpr float kSmall = 1.0f / 64;
    // World Z × z gives the first row, but nearly vanishes when z is close to the Z axis, so world
    // Y × z replaces it there. z = (0, 0, 1) takes that branch and yields x = (1, 0, 0).
    const Point3 x =
        std::fabs(z.x) < kSmall && std::fabs(z.y) < kSmall ? Point3(z.z, 0, -z.x) : Point3(-z.y, z.x, 0);
    const Point3 y = z ^ x;
    m.SetRow(0, x.Normalize());
    m.SetRow(1, y.Normalize());
    m.SetRow(2, z.Normalize());
    m.SetRow(3, Point3());
    m.ValidateFlags();
}

Point3 BaryCoords(Point3 p0, Point3 p1, Point3 p2, Point3 p) {
    const Point3 a = p1 - p0, b = p2 - p0, q = p - p0;
    const Point3 n = a ^ b;
    const int k = n.MaxComponent();
    if (n[k] == 0)
        return {-1, 1, 1};
    // Axis k is dropped and the weights are solved in the other two, where n[k] is twice the
    // projected signed area; p's offset along k has no effect.
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const float w1 = (b[j] * q[i] - b[i] * q[j]) / n[k];
    const float w2 = (a[i] * q[j] - a[j] * q[i]) / n[k];
    return {1 - w1 - w2, w1, w2};
}

Point3 BaryCoords(Point2 p0, Point2 p1, Point2 p2, Point2 p) {
    const float c = (p2.y - p0.y) * (p1.x - p0.x) - (p2.x - p0.x) * (p1.y - p0.y);
    if (c == 0)
        return {-1, 1, 1};
    // For (0,0), (4,0), (0,4) and p = (1,2), c is 16 and the weights come out as (0.25, 0.25,
    // 0.5).
    const Point2 q = p - p0;
    const float w1 = (q.x * (p2.y - p0.y) - q.y * (p2.x - p0.x)) / c;
    const float w2 = (q.y * (p1.x - p0.x) - q.x * (p1.y - p0.y)) / c;
    return {1 - w1 - w2, w1, w2};
}

unsigned int CompressNormal(Point3 n) {
    unsigned int word = 0;
    for (int k = 0; k < 3; ++k) {
        const float c = std::isnan(n[k]) ? 0.0f : std::clamp(n[k], -1.0f, 1.0f);
        // The constant adds about half a step, so truncation rounds to nearest: -1, 0 and 1 pack
        // as 0, 511 and 1022, which unpack exactly.
        word = (word << 10) | static_cast<unsigned int>((c + 1.0009785f) * 511.0f);
    }
    return word;
}

Point3 DeCompressNormal(unsigned int v) {
    const auto field = [v](int shift) { return static_cast<float>((v >> shift) & 0x3FF) / 511.0f - 1.0f; };
    return {field(20), field(10), field(0)};
}

bool ComputeIntersectionPoint(Point3& result, geo::span<const Point3> origins,
                              geo::span<const Point3> directions, bool normalize) {
    result = Point3();
    const std::size_t n = directions.size();
    if (n < 2 || origins.size() != n || n > static_cast<std::size_t>(std::numeric_limits<int>::max() / 3))
        return false;
    std::vector<Point3> d(directions.begin(), directions.end());
    if (normalize)
        for (Point3& v : d)
            v = v.Normalize();
    const int lines = static_cast<int>(n);
    FloatMatrix a(3 * lines, lines, true);
    std::vector<float> rhs(3 * n);
    for (int i = 0; i < lines; ++i) {
        // Each line is paired with the next, cyclically, and gives three equations o_i + t_i d_i =
        // o_e + t_e d_e; the result averages the solved points.
        const int e = (i + 1) % lines;
        for (int axis = 0; axis < 3; ++axis) {
            const int row = 3 * i + axis;
            a(row, i) = d[i][axis];
            a(row, e) = -d[e][axis];
            rhs[row] = origins[e][axis] - origins[i][axis];
        }
    }
    std::vector<float> t;
    if (!LSQSolveSystem(t, a, rhs))
        return false;
    Point3 sum;
    for (int i = 0; i < lines; ++i)
        sum += origins[i] + d[i] * t[i];
    result = sum * (1.0f / static_cast<float>(lines));
    return true;
}

float Dist3DPtToLine(Point3* a, Point3* b, Point3* p) {
    const Point3 d = *b - *a, w = *p - *a;
    float dd = d.LengthSquared();
    // With a equal to b the cross product is zero too, so this only avoids 0/0 and the distance is
    // 0.
    if (dd == 0)
        dd = 1e-6f;
    return std::sqrt((w ^ d).LengthSquared() / dd);
}

float DistPtToLine(Point2* a, Point2* b, Point2* p) {
    const float len = (*b - *a).Length();
    if (len == 0)
        return 0;
    return std::fabs(((p->x - a->x) * (b->y - a->y) - (p->y - a->y) * (b->x - a->x)) / len);
}

bool RayHitsBox(Ray& ray, Box3& box) {
    const Point3& o = ray.p;
    const Point3& d = ray.dir;
    // The running interval of t shared by the slabs so far; an empty one misses, and one wholly
    // below zero lies behind the origin.
    float nearT = -1e30f, farT = 1e30f;
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] != 0) {
            float t1 = (box.pmin[axis] - o[axis]) / d[axis];
            float t2 = (box.pmax[axis] - o[axis]) / d[axis];
            if (t1 > t2)
                std::swap(t1, t2);
            if (t1 > nearT)
                nearT = t1;
            if (t2 < farT)
                farT = t2;
            if (nearT > farT || farT < 0)
                return false;
        } else if (box.pmin[axis] > o[axis] || box.pmax[axis] < o[axis]) {
            return false;
        }
    }
    if (d.z == 0)
        return box.pmin.z <= o.z && o.z <= box.pmax.z;
    float t1 = (box.pmin.z - o.z) / d.z;
    float t2 = (box.pmax.z - o.z) / d.z;
    if (t1 > t2)
        std::swap(t1, t2);
    const float farZ = std::min(t2, farT);
    const float nearZ = std::max(t1, nearT);
    return nearZ <= farZ && farZ >= 0;
}
