/*
 * Checks free helpers for axis frames, barycentric coordinates, packed normals, point-to-line
 * distances, the meeting point of several lines and ray against box. Expected values are worked
 * out by hand. Degenerate input has a fixed answer that callers can test for: (−1, 1, 1) for a
 * flat triangle, 0 for a line given by one repeated point, and false with a zeroed point when
 * lines have no single meeting point.
 */
#include "geometry/geom_utils.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(GeomUtils, FramesAndBarycentricCoordinates) {
    Matrix3 m;
    // The given axis becomes row 2 and the other two rows complete a right-handed frame around it.
    ArbAxis({0, 0, 1}, m);
    EXPECT_EQ(m.GetRow(0), Point3(1, 0, 0));
    EXPECT_EQ(m.GetRow(1), Point3(0, 1, 0));
    EXPECT_EQ(m.GetRow(2), Point3(0, 0, 1));
    ArbAxis({1, 0, 0}, m);
    EXPECT_EQ(m.GetRow(0), Point3(0, 1, 0));
    EXPECT_EQ(m.GetRow(1), Point3(0, 0, 1));
    EXPECT_EQ(m.GetRow(2), Point3(1, 0, 0));

    const Point3 a(0, 0, 0), b(2, 0, 1), c(0, 3, 1);
    EXPECT_EQ(BaryCoords(a, b, c, b), Point3(0, 1, 0));
    EXPECT_TRUE(BaryCoords(a, b, c, (a + b + c) / 3).Equals({1 / 3.f, 1 / 3.f, 1 / 3.f}, 1e-6f));
    // The three corners lie on one line. The fallback still sums to 1, but its negative first
    // weight makes an ordinary inside test reject it.
    EXPECT_EQ(BaryCoords(a, b, b * 2, c), Point3(-1, 1, 1));
    EXPECT_EQ(BaryCoords(Point2(0, 0), Point2(1, 0), Point2(0, 1), Point2(0, 1)), Point3(0, 0, 1));
    EXPECT_EQ(BaryCoords(Point2(0, 0), Point2(1, 1), Point2(2, 2), Point2(0, 1)), Point3(-1, 1, 1));
}

TEST(GeomUtils, PackedNormals) {
    const unsigned up = CompressNormal({0, 0, 1});
    // Each component takes ten bits, x highest, stored as (v + 1) · 511: 0 becomes 511 and 1
    // becomes 1022.
    EXPECT_EQ(up, (511u << 20) | (511u << 10) | 1022u);
    EXPECT_EQ(DeCompressNormal(up), Point3(0, 0, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Out-of-range components clamp instead of spilling into the neighbouring field.
    EXPECT_EQ(CompressNormal({5, -7, 1}), CompressNormal({1, -1, 1}));
    // NaN packs like 0, and minus infinity clamps to −1.
    EXPECT_EQ(CompressNormal({nan, 0, -std::numeric_limits<float>::infinity()}), CompressNormal({0, 0, -1}));
    EXPECT_LT(CompressNormal({1, 1, 1}) >> 30, 1u);
    const Point3 n = Point3(0.3f, -0.5f, 0.8f).Normalize();
    EXPECT_TRUE(DeCompressNormal(CompressNormal(n)).Equals(n, 1.0f / 511));
}

TEST(GeomUtils, LineMeetingPointsAndDistances) {
    Point3 r(9, 9, 9);
    const std::vector<Point3> o = {{0, 0, 0}, {0, 1, 0}}, d = {{1, 0, 0}, {0, 0, 1}};
    // These lines never touch. Their closest points are (0, 0, 0) and (0, 1, 0), and the answer is
    // the midpoint.
    ASSERT_TRUE(ComputeIntersectionPoint(r, o, d, false));
    EXPECT_TRUE(r.Equals({0, 0.5f, 0}, 1e-5f));
    const std::vector<Point3> o3 = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                              d3 = {{-2, 0, 0}, {0, -3, 0}, {0, 0, -1}};
    ASSERT_TRUE(ComputeIntersectionPoint(r, o3, d3, true));
    EXPECT_TRUE(r.Equals({0, 0, 0}, 1e-5f));

    const std::vector<Point3> one = {{0, 0, 0}}, parallel = {{1, 0, 0}, {1, 0, 0}};
    // One line, unequal list lengths and parallel directions are all refused.
    EXPECT_FALSE(ComputeIntersectionPoint(r, one, one, false));
    EXPECT_EQ(r, Point3());
    EXPECT_FALSE(ComputeIntersectionPoint(r, o3, d, false));
    EXPECT_FALSE(ComputeIntersectionPoint(r, o, parallel, false));
    EXPECT_EQ(r, Point3());

    Point3 a(0, 0, 0), b(2, 0, 0), p(1, 3, 4);
    // The line is the x axis, so only y and z count: the square root of 9 + 16 is 5.
    EXPECT_FLOAT_EQ(Dist3DPtToLine(&a, &b, &p), 5);
    EXPECT_FLOAT_EQ(Dist3DPtToLine(&a, &a, &p), 0);
    Point2 a2(0, 0), b2(0, 2), p2(-3, 1);
    EXPECT_FLOAT_EQ(DistPtToLine(&a2, &b2, &p2), 3);
    EXPECT_FLOAT_EQ(DistPtToLine(&a2, &a2, &p2), 0);
}

TEST(GeomUtils, RayHitsBox) {
    Box3 box({0, 0, 0}, {1, 1, 1});
    struct Case {
        Ray ray;
        bool hit;
    };
    // A hit needs the three slab intervals to overlap at or after the origin. From (−1, 2) along
    // (1, 1), x is inside for t from 1 to 2 but y for t from −2 to −1, so the ray misses.
    const Case cases[] = {
        {{{0.5f, 0.5f, 0.5f}, {0, 0, 1}}, true}, // from inside
        {{{-1, 0.5f, 0.5f}, {1, 0, 0}}, true},   // straight through
        {{{2, 0.5f, 0.5f}, {1, 0, 0}}, false},   // box behind the origin
        {{{0.5f, 1, -1}, {0, 0, 1}}, true},      // parallel to the y slab, on its face
        {{{0.5f, 1.5f, -1}, {0, 0, 1}}, false},  // parallel, outside
        {{{-1, -1, 0.5f}, {1, 1, 0}}, true},     // diagonal in z = const
        {{{-1, 2, 0.5f}, {1, 1, 0}}, false},     {{{-1, -1, -1}, {1, 1, 1}}, true},
        {{{-1, -1, 5}, {1, 1, 0.1f}}, false},
    };
    for (const Case& c : cases) {
        Ray ray = c.ray;
        EXPECT_EQ(RayHitsBox(ray, box), c.hit) << ray.p.x << " " << ray.p.y << " " << ray.p.z;
    }
}
