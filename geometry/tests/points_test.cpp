/*
 * Fixes the observable contract of the point types: memory layout, compile-time constants,
 * zero-length handling, rounding, indexing, integer wrapping and conversions. The static_asserts
 * stop the build, while the two global constants are initialised before any test runs and are read
 * back by the first one. Many float checks are exact on purpose, because the precision used inside
 * a method is part of what is being tested, so a harmless-looking change of float to double can
 * fail them.
 */
#include "geometry/dpoint2.h"
#include "geometry/dpoint3.h"
#include "geometry/ipoint3.h"
#include "geometry/point4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

// Callers read the components directly and through pointers, so the layout is part of the contract.
static_assert(sizeof(Point2) == 8 && sizeof(Point3) == 12 && sizeof(Point4) == 16);
static_assert(sizeof(IPoint2) == 8 && sizeof(IPoint3) == 12);
static_assert(sizeof(DPoint2) == 16 && sizeof(DPoint3) == 24);
static_assert(std::is_standard_layout_v<Point3> && std::is_trivially_copyable_v<Point3>);
static_assert(offsetof(Point4, w) == 12 && offsetof(DPoint3, z) == 16);

// Other modules build their own constants from these during static initialisation.
constinit Point3 kDiagonal = Point3::XAxis + Point3::YAxis + Point3::ZAxis;
// constinit rejects the build unless the initialiser is a constant expression, so the order in
// which source files initialise their globals cannot matter.
constinit Point4 kW = Point4::WAxis;
static_assert(IPoint3::ZAxis == IPoint3(0, 0, 1) && DPoint2::YAxis == DPoint2(0, 1));

TEST(Points, ConstantsAreUsableInStaticInitialisers) {
    EXPECT_EQ(kDiagonal, Point3(1, 1, 1));
    EXPECT_EQ(kW, Point4(0, 0, 0, 1));
    EXPECT_EQ(Point3::Origin, Point3());
}

// The types differ here: Point3 and Point4 fall back to the x axis, while Point2 and the
// double-precision types stay zero.
TEST(Points, ZeroVectorsNormalise) {
    EXPECT_EQ(Point3(0, 0, 0).Normalize(), Point3(1, 0, 0));
    EXPECT_EQ(Point3(0, 0, 0).FNormalize(), Point3(1, 0, 0));
    EXPECT_EQ(Point4(0, 0, 0, 0).Normalize(), Point4(1, 0, 0, 0));
    EXPECT_EQ(Point4(0, 0, 0, 0).FNormalize(), Point4(1, 0, 0, 0));
    EXPECT_EQ(Point2(0, 0).Normalize(), Point2(0, 0));
    EXPECT_EQ(DPoint2(0, 0).Normalize(), DPoint2(0, 0));
    EXPECT_EQ(DPoint3(0, 0, 0).Normalize(), DPoint3(0, 0, 0));

    Point3 zero;
    // LengthUnify returns the length from before scaling and, unlike Point3's Normalize, leaves a
    // zero vector at zero.
    EXPECT_EQ(zero.LengthUnify(), 0.0f);
    EXPECT_EQ(zero, Point3(0, 0, 0));
    Point3 p(3, 4, 0);
    EXPECT_EQ(p.LengthUnify(), 5.0f);
    EXPECT_EQ(p, Point3(0.6f, 0.8f, 0.0f));
}

// Inputs found where the single- and double-precision routes round differently in the last bit.
TEST(Points, LengthAndNormalizeFollowTheirPrecision) {
    // Hexadecimal literals name exact floats. The two expected lengths below, ending in 26 and 28,
    // are neighbouring floats, so a tolerance would hide the difference.
    const Point3 a(0x1.8413f8p+1f, 0x1.7190dep+2f, -0x1.03ee0cp+3f);
    EXPECT_EQ(a.Length(), 0x1.4d5926p+3f);              // float sum, double root
    // LengthUnify changes its object, so it runs on a temporary copy of the const point.
    EXPECT_EQ(Point3(a).LengthUnify(), 0x1.4d5928p+3f); // double throughout

    const Point3 b(-0x1.2ddb8cp+3f, 0x1.adc782p+2f, -0x1.583b8cp+0f);
    EXPECT_EQ(b.Normalize(), Point3(-0x1.9e51b6p-1f, 0x1.26f334p-1f, -0x1.d87b4ap-4f));
    // x agrees with the result of Normalize, while y and z each differ by one unit in the last
    // place.
    EXPECT_EQ(b.FNormalize(), Point3(-0x1.9e51b6p-1f, 0x1.26f336p-1f, -0x1.d87b4cp-4f));

    const Point2 c(-0x1.ac4ce2p+1f, 0x1.1b8002p+2f);
    EXPECT_EQ(c.Length(), 0x1.634ad0p+2f); // single precision throughout
    EXPECT_EQ(Point2(c).LengthUnify(), 0x1.634acep+2f);

    // The same integer sum: IPoint2 takes the root in double, IPoint3 converts the sum to float first.
    EXPECT_EQ(IPoint2(41046, 6553).Length(), 0x1.44bb9ap+15f);
    // The sum is 1727715925. Floats of that size are 128 apart, so it becomes 1727715968 before
    // the root is taken, which moves the result up by one float.
    EXPECT_EQ(IPoint3(41046, 6553, 0).Length(), 0x1.44bb9cp+15f);
}

TEST(Points, DivisionByScalar) {
    Point4 p4(1, 2, 3, 4);
    // Point4 replaces a zero divisor with 0.000001 and multiplies by the reciprocal, so the
    // results stay finite. The expected values are built the same way to match exactly.
    p4 /= 0.0f;
    const float inv = 1.0f / 0.000001f;
    EXPECT_EQ(p4, Point4(inv, 2 * inv, 3 * inv, 4 * inv));
    EXPECT_NEAR(p4.x, 1e6f, 1.0f);

    Point3 p3(1, 2, 3);
    // Point3 has no such replacement, and dividing by zero gives infinities.
    p3 /= 0.0f;
    EXPECT_TRUE(std::isinf(p3.x) && std::isinf(p3.y) && std::isinf(p3.z));

    IPoint2 i2(7, -7);
    // Integer division truncates toward zero, so -7 / 2 gives -3 and not -4.
    i2 /= 2;
    EXPECT_EQ(i2, IPoint2(3, -3));
    EXPECT_EQ(DPoint3(1, 2, 3) / 4.0, DPoint3(0.25, 0.5, 0.75));
}

TEST(Points, ComponentSelectionAndIndexing) {
    // Components are compared by magnitude: for (-4, 3) the largest is index 0. On a tie the
    // two-component rows expect index 1, whereas the wider types expect the first of the tied
    // components.
    struct Case {
        int got, want;
    } cases[] = {
        {Point2(5, 5).MaxComponent(), 1},      {Point2(5, 5).MinComponent(), 1},
        {Point3(5, -5, 5).MaxComponent(), 0},  {Point3(1, -1, 1).MinComponent(), 0},
        {IPoint2(-3, 3).MinComponent(), 1},    {IPoint2(-4, 3).MaxComponent(), 0},
        {IPoint3(1, -9, 9).MaxComponent(), 1}, {Point4(1, 2, -3, 3).MaxComponent(), 2},
        {DPoint2(-2, 1).MaxComponent(), 0},    {DPoint3(2, 1, -1).MinComponent(), 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;

    // On the two-component types an index other than 0 reads y, including 7 and -1.
    EXPECT_EQ(Point2(1, 2)[7], 2.0f);
    EXPECT_EQ(IPoint2(1, 2)[-1], 2);
    EXPECT_EQ(DPoint2(1, 2)[0], 1.0);
    Point3 p(1, 2, 3);
    p[2] = 9;
    const float* raw = p;
    EXPECT_EQ(raw[2], 9.0f);
}

TEST(Points, NanIsUnequalToItself) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Point3 p(nan, 0, 0);
    // Comparison has to go by float value; a bytewise compare would call these equal.
    EXPECT_FALSE(p == p);
    EXPECT_TRUE(p != p);
    EXPECT_FALSE(Point2(0, nan) == Point2(0, nan));
}

TEST(Points, ArithmeticPrecisionAndWrapping) {
    // In single precision this sum would round to exactly 1.
    EXPECT_EQ((DPoint3(1e-10, 0, 0) + DPoint3(1, 0, 0)).x, 1.0000000001);
    // 46341² exceeds INT_MAX and wraps in 32-bit arithmetic.
    EXPECT_EQ(IPoint2(46341, 0).LengthSquared(), static_cast<int>(46341u * 46341u));
    // 46341² is 2147488281, which less 2^32 is -2147479015. The expected value above is computed
    // unsigned because signed overflow is undefined.
    EXPECT_LT(IPoint2(46341, 0).LengthSquared(), 0);
    // The smallest int has no positive counterpart, so its negation wraps back to itself.
    EXPECT_EQ(-IPoint3(std::numeric_limits<int>::min(), 0, 1),
              IPoint3(std::numeric_limits<int>::min(), 0, -1));

    // Negation flips the sign bit, so zero becomes negative zero.
    EXPECT_TRUE(std::signbit((-Point3(0, 0, 0)).x));
    EXPECT_EQ(Point3(1, 0, 0) ^ Point3(0, 1, 0), Point3(0, 0, 1));
    EXPECT_EQ(IPoint3(1, 0, 0) ^ IPoint3(0, 1, 0), IPoint3(0, 0, 1));
    EXPECT_EQ(DPoint3(0, 1, 0).CrossProd(DPoint3(1, 0, 0)), DPoint3(0, 0, -1));
    // The % operator is the dot product, 4 + 10 + 18, and ^ above is the cross product.
    EXPECT_EQ(Point3(1, 2, 3) % Point3(4, 5, 6), 32.0f);
    EXPECT_EQ(Point3(1, 2, 3) * Point3(2, 2, 2) - Point3(1, 1, 1), Point3(1, 3, 5));
    EXPECT_EQ(Point2(1, 2) += 1.5f, Point2(2.5f, 3.5f));
    // The tolerance applies to each component. Two differences of 0.1 pass at 0.11, though the
    // distance between the points is about 0.14.
    EXPECT_TRUE(Point3(1, 2, 3).Equals(Point3(1.1f, 2, 2.9f), 0.11f));
    EXPECT_FALSE(Point3(1, 2, 3).Equals(Point3(1.2f, 2, 3), 0.11f));
}

TEST(Points, ConversionsBetweenPrecisions) {
    const DPoint3 d(0.1, 1.0 / 3.0, 1e40);
    // 1e40 is beyond the float range, so z becomes infinity while x and y round to the nearest
    // float.
    const Point3 p = d;
    EXPECT_EQ(p.x, 0.1f);
    EXPECT_EQ(p.y, 1.0f / 3.0f);
    EXPECT_TRUE(std::isinf(p.z));
    DPoint2 d2;
    d2 = Point2(0.5f, 0.25f);
    EXPECT_EQ(d2, DPoint2(0.5, 0.25));
    EXPECT_EQ(static_cast<Point2>(DPoint2(0.1, 0.2)), Point2(0.1f, 0.2f));

    EXPECT_EQ(Point3(Point4(1, 2, 3, 4)), Point3(1, 2, 3));
    EXPECT_EQ(Point3(Color(0.5f, 0.25f, 1.0f)), Point3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(Point4(AColor(1, 2, 3, 4)), Point4(1, 2, 3, 4));
    EXPECT_EQ(Point2(IPoint2(3, -4)), Point2(3, -4));
    EXPECT_EQ(Point3(1, 2.5, 3.0f), Point3(1.0f, 2.5f, 3.0f));
    EXPECT_EQ(Point3(1, 2, 3).XY(), Point2(1, 2));
    const float raw[4] = {4, 3, 2, 1};
    EXPECT_EQ(Point4(raw), Point4(4, 3, 2, 1));
}

TEST(Points, FourDimensionalCrossProductIsOrthogonal) {
    const Point4 a(1, 2, 3, 4), b(-2, 0.5f, 1, 3), c(0, 1, -1, 2);
    const Point4 n = CrossProd(a, b, c);
    for (const Point4& v : {a, b, c})
        EXPECT_NEAR(n % v, 0.0f, 1e-4f);
    // A zero vector would pass the orthogonality checks trivially, so the length is checked as
    // well.
    EXPECT_GT(n.Length(), 1.0f);
    // Only the magnitude is tested here, so either direction along w would pass.
    EXPECT_EQ(CrossProd(Point4::XAxis, Point4::YAxis, Point4::ZAxis).LengthSquared(), 1.0f);
}
