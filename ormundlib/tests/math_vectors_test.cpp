/*
 * Checks the 2, 3 and 4 component vectors, concentrating on edge cases: tiny divisors, null
 * vectors, bad indices, malformed text and arrays of the wrong length. Several rules differ
 * between the 3D and 4D types, so code cannot be moved from one to the other without checking
 * them.
 */
#include "ormundlib/math/CVector4.h"
#include "ormundlib/util/CEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace NOMD;

namespace {
constexpr double kPiD = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(Vectors, DivisionsGuardTinyDivisors) {
    // Dividing by zero, or by something as small as 1e-39, leaves the vector unchanged instead of
    // producing infinities.
    EXPECT_EQ(CVector2(1, 2) / 0, CVector2(1, 2));
    CVector2 v(1, 2);
    v /= 0;
    EXPECT_EQ(v, CVector2(1, 2));
    EXPECT_EQ(CVector3(2, 4, 6) / 1e-39, CVector3(2, 4, 6));
    EXPECT_EQ(CVector3(2, 4, 6) / 2, CVector3(1, 2, 3));

    // CVector4 scales its 3D part only in the compound forms.
    CVector4 w(2, 2, 2, 2);
    w *= 0.5;
    EXPECT_EQ(w, CVector4(1, 1, 1, 2));
    // The binary operator scales w too, so w = w * 0.5 and w *= 0.5 give different results.
    EXPECT_EQ(CVector4(2, 2, 2, 2) * 0.5, CVector4(1, 1, 1, 1));
    CVector4 d(2, 2, 2, 2);
    d /= 2;
    EXPECT_EQ(d, CVector4(1, 1, 1, 2));
}

TEST(Vectors, IndexingNegationAndFiniteness) {
    CVector3 v(1, 2, 3);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    // An index out of range falls back to x.
    EXPECT_EQ(v[7], 1);
    v[2] = 9;
    EXPECT_EQ(v.z, 9);
    EXPECT_EQ(CVector4(1, 2, 3, 4)[3], 4);

    // Zero and negative zero compare equal, so only the sign bit can show the negation.
    EXPECT_TRUE(std::signbit(CVector3(0, 0, 0).Negate().x));
    EXPECT_EQ(CVector3(1, 5, -2).Min(), -2);
    EXPECT_EQ(CVector3(1, 2, 3).GetXY(CVector3::planeYZ), CVector2(2, 3));
    // The axes follow cyclic order, so the ZX plane gives (z, x); an unknown plane falls back to
    // (x, y).
    EXPECT_EQ(CVector3(1, 2, 3).GetXY(CVector3::planeZX), CVector2(3, 1));
    EXPECT_EQ(CVector3(1, 2, 3).GetXY(CVector3::EPLANES(9)), CVector2(1, 2));

    EXPECT_TRUE(CVector2(kInf, 0).IsFinite());
    EXPECT_FALSE(CVector2(1.7976931348623157e308, 0).IsFinite());
    EXPECT_FALSE(CVector2(kNaN, 0).IsFinite());
    EXPECT_NE(CVector3(kNaN, 0, 0), CVector3(kNaN, 0, 0));
    EXPECT_EQ(CVector3(0, 0, 0), CVector3(-0.0, 0, 0));
    EXPECT_DOUBLE_EQ((CVector2(1, 2), CVector2(3, 4)), 11);
}

TEST(Vectors, NormalizeInPlaceOfNullVectors) {
    CVector3 a;
    // The return value is the length before normalising. With false a null 3D vector becomes the x
    // axis; with true it stays null.
    EXPECT_EQ(a.NormalizeInPlace(false), 0);
    EXPECT_EQ(a, CVector3(1, 0, 0));
    CVector3 b;
    EXPECT_EQ(b.NormalizeInPlace(true), 0);
    EXPECT_EQ(b, CVector3(0, 0, 0));
    CVector3 c(3, 0, 4);
    EXPECT_EQ(c.NormalizeInPlace(true), 5);
    EXPECT_DOUBLE_EQ(c.Norm(), 1);

    CVector4 d;
    EXPECT_EQ(d.NormalizeInPlace(false), 0);
    // The 4D type has no such fallback: a null vector with false turns into NaN, which has to be
    // tested with isnan because it equals nothing.
    EXPECT_TRUE(std::isnan(d.x) && std::isnan(d.w));
    CVector4 e;
    EXPECT_EQ(e.NormalizeInPlace(true), 0);
    EXPECT_TRUE(e.IsNull());
}

TEST(Vectors, Angles) {
    const CVector3 x(1, 0, 0), y(0, 1, 0);
    EXPECT_DOUBLE_EQ(x.Angle(CVector3(-1, 0, 0)), kPiD);
    EXPECT_DOUBLE_EQ(x.Angle(y), kPiD / 2);
    EXPECT_DOUBLE_EQ(x.Angle(CVector3()), 0);
    EXPECT_NEAR(x.Angle(CVector3(-1, 1, 0)), 3 * kPiD / 4, 1e-15);

    EXPECT_DOUBLE_EQ(CVector3(0, 1, 0).AngleInXY(), kPiD / 2);
    EXPECT_DOUBLE_EQ(CVector3(0, -1, 0).AngleInXY(), -kPiD / 2);
    EXPECT_DOUBLE_EQ(CVector3(-1, 0, 0).AngleInXY(), kPiD);
    // A null vector gives pi, the same as the negative x axis, so the angle alone cannot tell them
    // apart.
    EXPECT_DOUBLE_EQ(CVector3().AngleInXY(), kPiD);

    // Three coinciding points count as an equilateral triangle, which keeps the angle sum at pi.
    const CVector3 same = CVector3(2, 2, 2).Angles(CVector3(2, 2, 2), CVector3(2, 2, 2));
    EXPECT_DOUBLE_EQ(same.x, kPiD / 3);
    EXPECT_DOUBLE_EQ(same.y, kPiD / 3);
    EXPECT_DOUBLE_EQ(same.z, kPiD / 3);
    // The angles come in the order of the points, starting with the object itself, where the right
    // angle lies.
    const CVector3 right = CVector3().Angles(x, y);
    EXPECT_DOUBLE_EQ(right.x, kPiD / 2);
    EXPECT_DOUBLE_EQ(right.y, kPiD / 4);
    EXPECT_DOUBLE_EQ(right.z, kPiD / 4);
}

TEST(Vectors, PerturbIsRepeatable) {
    const CVector3 p = CVector3(1, 2, 3).Perturb(0.5, 4);
    EXPECT_EQ(p, CVector3(1, 2, 3).Perturb(0.5, 4));
    // The offset is the amplitude times a sine whose phase grows with the component: 4 for x and 6
    // for z.
    EXPECT_DOUBLE_EQ(p.x, 1 + 0.5 * std::sin(4.0));
    EXPECT_DOUBLE_EQ(p.z, 3 + 0.5 * std::sin(6.0));
}

TEST(Vectors, TextSetAndStr) {
    EXPECT_EQ(CVector3(1, 0.5, 2).Str(','), "1,0.5,2");
    // Text keeps six significant digits, so writing a vector and reading it back can lose
    // precision.
    EXPECT_EQ(CVector3(0.1234567, 1e6, -3).Str(' '), "0.123457 1e+06 -3");
    EXPECT_EQ(CVector4(1, 2, 3, 4).Str(';'), "1;2;3;4");

    CVector3 v(7, 7, 7);
    // Pieces that are not numbers are skipped, so three values remain; with fewer than three the
    // vector keeps its old contents.
    EXPECT_TRUE(v.Set("1;x;2;3", ';'));
    EXPECT_EQ(v, CVector3(1, 2, 3));
    EXPECT_FALSE(v.Set("4;5", ';'));
    EXPECT_EQ(v, CVector3(1, 2, 3));
    CVector4 w;
    EXPECT_TRUE(w.Set(" 1, 2.5e1 ,3,4", ','));
    EXPECT_EQ(w, CVector4(1, 25, 3, 4));
}

TEST(Vectors, ArrayConstructorsDemandThreeElements) {
    EXPECT_EQ(CVector3(std::vector<int>{1, 2, 3}), CVector3(1, 2, 3));
    EXPECT_EQ(CVector3(std::vector<float>{1.5f, 2, 3}), CVector3(1.5, 2, 3));
    // Returning the text lets a missing exception show up as a readable mismatch.
    const auto message = [](auto make) {
        try {
            make();
        } catch (const CCodeEx& e) {
            return e.message;
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([] {
                  CVector3(std::vector<double>{1, 2});
              }),
              "CVector3 needs vector<double> of size 3");
    EXPECT_EQ(message([] { CVector3(std::vector<int>{}); }), "CVector3 needs vector<int> of size 3");
    EXPECT_EQ(message([] { CVector3(std::vector<float>(4)); }), "CVector3 needs vector<float> of size 3");
}
