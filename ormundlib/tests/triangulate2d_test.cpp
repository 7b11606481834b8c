// Ear clipping of 2D polygons.

#include "ormundlib/kernels/Triangulate2D.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NOMD;

namespace {

// Half the cross product of two sides: positive for a counter-clockwise triangle, negative for a
// clockwise one. The first three entries of t are indices into p.
double SignedArea(const std::vector<CVector2>& p, const STriangle2D& t) {
    const CVector2 a = p[t[0]], b = p[t[1]], c = p[t[2]];
    return 0.5 * (b - a).Cross(c - a);
}

} // namespace

TEST(Triangulate2D, SquaresKeepTheirWinding) {
    const std::vector<CVector2> ccw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<CVector2> cw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    EXPECT_FLOAT_EQ(GetPolygonArea2D(ccw), 1.0f);
    EXPECT_FLOAT_EQ(GetPolygonArea2D(cw), -1.0f);
    for (const auto* square : {&ccw, &cw}) {
        std::vector<STriangle2D> t;
        ASSERT_TRUE(TriangulatePolygon2D(*square, t));
        ASSERT_EQ(t.size(), 2u);
        // Comparing addresses tells which square the loop is on. Each of the two triangles covers
        // half the unit square, so its signed area must be 0.5 or -0.5, with the sign of the
        // polygon itself.
        const double sign = square == &ccw ? 1 : -1;
        for (const STriangle2D& tri : t) {
            EXPECT_DOUBLE_EQ(SignedArea(*square, tri), 0.5 * sign);
            EXPECT_EQ(tri[3], -1);
            EXPECT_EQ(tri[5], -1);
        }
    }
}

TEST(Triangulate2D, ConcavePolygonIsCovered) {
    // A comb: the clipped triangles cover exactly the polygon's area and all keep its winding.
    std::vector<CVector2> comb = {{0, 0}, {10, 0}, {10, 3}};
    // The top side runs from right to left with five notches; i = 4 gives the points at x = 9.5, 9
    // and 8.5. Each notch is 1 wide and 2 deep, so the comb's area is 30 - 5 = 25, and it has 3 +
    // 15 + 1 = 19 corners, hence 17 triangles.
    for (int i = 4; i >= 0; --i) {
        comb.emplace_back(2 * i + 1.5, 3);
        comb.emplace_back(2 * i + 1, 1);
        comb.emplace_back(2 * i + 0.5, 3);
    }
    comb.emplace_back(0, 3);
    std::vector<STriangle2D> t;
    ASSERT_TRUE(TriangulatePolygon2D(comb, t));
    EXPECT_EQ(t.size(), comb.size() - 2);
    double sum = 0;
    for (const STriangle2D& tri : t) {
        // Both checks are needed: a sum alone could hide a flipped triangle that cancels an
        // overlapping one.
        EXPECT_GT(SignedArea(comb, tri), 0);
        sum += SignedArea(comb, tri);
    }
    EXPECT_NEAR(sum, GetPolygonArea2D(comb), 1e-4);
}

TEST(Triangulate2D, Refusals) {
    // Each outline fails for its own reason. The tiny square's corners have a cross product of
    // only 0.05 * 0.05 = 0.0025, and the two loops of the self-intersecting outline cancel to a
    // signed area of 0.
    struct SCase {
        const char* name;
        std::vector<CVector2> points;
    } cases[] = {
        {"two points", {{0, 0}, {1, 0}}},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}},
        // The convexity tolerance is absolute: a tiny square has no ear.
        {"tiny square", {{0, 0}, {0.05, 0}, {0.05, 0.05}, {0, 0.05}}},
        {"self-intersecting", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
    };
    for (const SCase& c : cases) {
        std::vector<STriangle2D> t;
        EXPECT_FALSE(TriangulatePolygon2D(c.points, t)) << c.name;
    }
}

TEST(Triangulate2D, PointOnASideBlocksTheEar) {
    const CVector2 a(0, 0), b(2, 0), c(0, 2);
    EXPECT_TRUE(IsPointInTriangle2D(a, b, c, {1, 0}));
    EXPECT_TRUE(IsPointInTriangle2D(a, b, c, {0.5, 0.5}));
    EXPECT_FALSE(IsPointInTriangle2D(a, b, c, {2, 2}));
    const std::vector<CVector2> p = {{0, 0}, {2, 0}, {0, 2}, {1, 0}};
    const std::vector<int> V = {0, 1, 2, 3};
    // Vertex 3 lies on the side from 0 to 1, which counts as inside. With four entries of V taken
    // into account it blocks the ear; with three it is left out and the ear stands.
    EXPECT_FALSE(IsEar2D(p, 0, 1, 2, 4, V));
    EXPECT_TRUE(IsEar2D(p, 0, 1, 2, 3, V));
}
