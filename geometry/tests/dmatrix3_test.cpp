/*
 * Checks the double-precision matrix against hand-worked values and against the single-precision
 * Matrix3. Besides its rows, a matrix carries flags saying which parts are identity: 1 for
 * position, 2 for rotation and 4 for scale, so 7 is the full identity. Operations may go by those
 * flags in place of the elements, so the tests look at both. Tolerances fit for floats are too
 * loose here, hence the tiny deviations that must keep a flag clear.
 */
#include "geometry/dmatrix3.h"
#include "geometry/quat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

DMatrix3 Diag(double a, double b, double c, DPoint3 t = DPoint3()) {
    return DMatrix3(DPoint3(a, 0, 0), DPoint3(0, b, 0), DPoint3(0, 0, c), t);
}

} // namespace

// constinit makes this fail to compile unless Identity can be copied at compile time, so the order
// of static initialisation cannot matter.
constinit DMatrix3 kIdentityCopy = DMatrix3::Identity;

TEST(DMatrix3, IdentityAndFlagsWithoutTolerance) {
    EXPECT_EQ(kIdentityCopy.GetIdentFlags(), 7u);
    EXPECT_TRUE(DMatrix3::Identity.IsIdentity());
    EXPECT_TRUE(DMatrix3(true).IsIdentity());

    // Axis rows of length 1 + 1e-12: unit for single precision, not for double.
    const double len = 1 + 1e-12;
    const DMatrix3 d = Diag(len, len, len);
    EXPECT_EQ(d.GetIdentFlags(), 3u);
    const Matrix3 f{Point3(d[0]), Point3(d[1]), Point3(d[2]), Point3()};
    EXPECT_EQ(f.GetIdentFlags(), 7u);

    DMatrix3 s;
    s.SetScale(DPoint3(2, 2, 2));
    EXPECT_EQ(s.GetIdentFlags(), 3u);
    EXPECT_EQ(ScaleMatrix(DPoint3(0, 0, 0)).GetIdentFlags(), 7u);
    EXPECT_EQ(RotateZMatrix(0.0).GetIdentFlags(), 7u);
    EXPECT_EQ(RotateZMatrix(0.5).GetIdentFlags(), 5u);
    EXPECT_EQ(TransMatrix(DPoint3(1, 0, 0)).GetIdentFlags(), 6u);
}

TEST(DMatrix3, RoundTripThroughMatrix3IsExact) {
    Matrix3 f = RotAngleAxisMatrix(Point3(0, 0.6f, 0.8f), 0.3f);
    f.Translate(Point3(0.1f, 0.2f, 0.3f));
    DMatrix3 d;
    d.FromMatrix3(f);
    EXPECT_EQ(d.GetIdentFlags(), f.GetIdentFlags());
    const Matrix3 back = d.ToMatrix3();
    // A float converts to double exactly, so the trip there and back must reproduce the same
    // bytes, flags included.
    EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
    EXPECT_EQ(back.GetIdentFlags(), f.GetIdentFlags());
    EXPECT_EQ(d.GetColumn(0), f.GetColumn(0));
}

TEST(DMatrix3, ProductsAndInverseInDouble) {
    const DMatrix3 a = RotateXMatrix(0.3), b = RotateZMatrix(1.1);
    // Both factors have flags 5 and neither translates, yet the product has 4: a cleared bit does
    // not prove that the part is non-trivial.
    EXPECT_EQ((a * b).GetIdentFlags(), 4u);
    const DPoint3 p(1, 2, 3);
    EXPECT_TRUE((p * (a * b)).Equals((p * a) * b, 1e-14));

    DMatrix3 m = a * b;
    m.Translate(DPoint3(4, 5, 6));
    EXPECT_TRUE((m * Inverse(m)).Equals(DMatrix3::Identity, 1e-14));
    DMatrix3 general = Diag(2, 4, 8, DPoint3(2, 4, 8));
    general.Invert();
    EXPECT_EQ(general, Diag(0.5, 0.25, 0.125, DPoint3(-1, -1, -1)));
    const DMatrix3 singular(DPoint3(1, 2, 0), DPoint3(2, 4, 0), DPoint3(0, 0, 1), DPoint3());
    // The determinant is 0. The expected row is the cofactors 4 and -2 divided by 1e-7, so the
    // inverse stays finite.
    EXPECT_EQ(Inverse(singular).GetRow(0), DPoint3(4e7, -2e7, 0));
    DMatrix3 forced = Diag(2, 2, 2);
    // With flags claiming identity, Inverse hands back the matrix unchanged; worked from the
    // elements it would have 0.5 on the diagonal.
    forced.SetIdentFlags(7);
    EXPECT_EQ(Inverse(forced), Diag(2, 2, 2));
}

TEST(DMatrix3, MatchesMatrix3WhereThePrecisionsAgree) {
    Matrix3 f;
    f.SetRotate(0.3f, 0.2f, 0.1f);
    DMatrix3 d;
    d.SetRotate(0.3f, 0.2f, 0.1f);
    DMatrix3 wide;
    wide.FromMatrix3(f);
    EXPECT_TRUE(d.Equals(wide, 1e-6));
    double yaw, pitch, roll;
    d.GetYawPitchRoll(&yaw, &pitch, &roll);
    // 0.3f differs from 0.3 by about 1e-8, more than the tolerance, so the expected value is the
    // widened float.
    EXPECT_NEAR(yaw, double(0.3f), 1e-12);
    EXPECT_NEAR(pitch, double(0.2f), 1e-12);
    EXPECT_NEAR(roll, double(0.1f), 1e-12);

    const Quat q = Quat(Point3(0.1f, 0.2f, 0.3f), 0.9f);
    DMatrix3 dq;
    dq.SetRotate(q);
    Matrix3 fq;
    fq.SetRotate(q);
    EXPECT_EQ(dq.ToMatrix3(), fq);
    EXPECT_EQ(dq.GetIdentFlags(), fq.GetIdentFlags());
    DMatrix3 da;
    da.SetRotate(AngAxis(Point3(0, 0, 1), 0.5f));
    EXPECT_TRUE(da.Equals(RotateZMatrix(double(0.5f)), 1e-15));

    const Point4 plane(0, 0, 1, -1);
    EXPECT_EQ(TransformPlane(TransMatrix(DPoint3(0, 0, 2)), plane), Point4(0, 0, 1, -3));
}

TEST(DMatrix3, NoScaleAndOrthogonalize) {
    DMatrix3 m = RotateZMatrix(0.4);
    m.PreScale(DPoint3(2, 3, 4));
    m.NoScale();
    EXPECT_NE(m.GetIdentFlags() & IDENT_SCALE, 0u);
    EXPECT_TRUE(m.Equals(RotateZMatrix(0.4), 1e-15));

    // A skew of 1e-10 is far inside the single-precision tolerance but outside the double one.
    DMatrix3 skew(DPoint3(1, 1e-10, 0), DPoint3(0, 1, 0), DPoint3(0, 0, 1), DPoint3());
    skew.ClearIdentFlag(IDENT_SCALE);
    // The rows come out with unit length, but a dot product of about 1e-10 keeps them from
    // counting as orthogonal, so the scale bit stays clear.
    skew.NoScale();
    EXPECT_EQ(skew.GetIdentFlags() & IDENT_SCALE, 0u);

    DMatrix3 zero(DPoint3(1, 0.1, 0), DPoint3(0, 1, 0), DPoint3(), DPoint3());
    // The third row is zero, so normalising it blindly would divide by zero.
    zero.Orthogonalize();
    EXPECT_NE(zero.GetIdentFlags() & IDENT_SCALE, 0u);
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            EXPECT_NEAR(zero.GetRow(i) % zero.GetRow(j), 0.0, 1e-5);

    DMatrix3 mirrored = DMatrix3::Identity;
    MirrorMatrix(mirrored, Z_AXIS, true);
    EXPECT_TRUE(mirrored.Parity());
    EXPECT_EQ(mirrored.GetIdentFlags(), 0u);

    DPoint3 pts[2] = {DPoint3(1, 0, 0), DPoint3(0, 1, 0)};
    TransMatrix(DPoint3(1, 1, 1)).TransformVectors(pts, 2);
    EXPECT_EQ(pts[0], DPoint3(1, 0, 0));
    TransMatrix(DPoint3(1, 1, 1)).TransformPoints(pts, 2);
    EXPECT_EQ(pts[1], DPoint3(1, 2, 1));
}
