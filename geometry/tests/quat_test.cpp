/*
 * Checks quaternion construction, algebra, interpolation and conversion to and from matrices,
 * angle-axis values and Euler angles. Much of it pins down conventions that callers depend on:
 * operand order, turning direction, and which operations normalise. The kind of comparison
 * matters: ExpectQuatNear compares signed components, whereas operator== also accepts a quaternion
 * of opposite sign or different scale, so swapping one for the other changes what a test proves.
 */
#include "geometry/quat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
void ExpectQuatNear(const Quat& got, const Quat& want, float eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
    EXPECT_NEAR(got.w, want.w, eps);
}

// The vector-and-scalar constructor normalises; these inputs have a squared length of 1.02. The
// four-float constructor keeps its values as given.
const Quat kSample = Quat(Point3(0.2f, -0.5f, 0.3f), 0.8f);

} // namespace

TEST(Quat, ConstructionNormalises) {
    // A zero quaternion cannot be normalised and becomes the identity.
    const Quat zero(Point3(0, 0, 0), 0);
    EXPECT_EQ(zero.w, 1.0f);
    EXPECT_EQ(zero.x, 0.0f);
    const Quat z(Point3(0, 0, 2), 0);
    EXPECT_EQ(z.z, 1.0f);
    EXPECT_EQ(z.w, 0.0f);
    EXPECT_NEAR(kSample % kSample, 1.0f, 1e-6f);
}

TEST(Quat, IdentityAndEquality) {
    EXPECT_FALSE(Quat(1, 0, 0, 0).IsIdentity());
    EXPECT_TRUE(Quat(0, 0, 0, -1).IsIdentity());
    // The vector part decides: x is within the tolerance, and neither a w of 7 nor the negative w
    // above matters.
    EXPECT_TRUE(Quat(0.000009f, 0, 0, 7).IsIdentity());
    EXPECT_TRUE(kSample == -kSample);
    EXPECT_TRUE(kSample == kSample * 3.0f);
    EXPECT_TRUE(kSample != Quat(0, 0, 0, 1));
    EXPECT_TRUE(kSample.Equals(kSample * 2.0f, 1e-6f));
    // Equals ignores scale, as the line above shows, but not sign, so it is stricter than
    // operator==.
    EXPECT_FALSE(kSample.Equals(-kSample, 1e-6f));
}

TEST(Quat, InverseAndArithmetic) {
    const Quat inv = Quat(0, 0, 0, 0).Inverse();
    // Inverting zero skips the division by the squared length but still negates the vector part,
    // which leaves negative zeros.
    EXPECT_TRUE(std::signbit(inv.x) && std::signbit(inv.y) && std::signbit(inv.z));
    EXPECT_EQ(inv.w, 0.0f);
    EXPECT_TRUE(std::isfinite(inv.x));

    ExpectQuatNear(kSample * kSample.Inverse(), Quat(0, 0, 0, 1));
    // The inverse divides by the squared length, so w goes from 2 to 2 / 4 = 0.5.
    ExpectQuatNear(Quat(0, 0, 0, 2).Inverse(), Quat(0, 0, 0, 0.5f));
    const Quat other = Quat(Point3(1, 1, 0), 0.3f);
    // Division multiplies by the inverse on the left: a / b is b⁻¹ * a, which cancels the leading
    // factor here.
    ExpectQuatNear((other * kSample) / other, kSample);
    // The + operator composes rotations just as * does, and - matches / in its order. Plus is the
    // componentwise sum.
    ExpectQuatNear(kSample + other, kSample * other);
    ExpectQuatNear(kSample - other, other.Inverse() * kSample);
    Quat q = kSample;
    q -= other;
    ExpectQuatNear(q, kSample - other);
    EXPECT_EQ(Quat(1, 2, 3, 4).Plus(Quat(1, 1, 1, 1)), Quat(2, 3, 4, 5));
    EXPECT_EQ(Quat(1, 2, 3, 4) % Quat(1, 1, 1, 1), 10.0f);
    Quat closest = -kSample;
    // The dot product of the two is negative, so MakeClosest flips the sign to bring them to the
    // same side.
    closest.MakeClosest(kSample);
    EXPECT_EQ(closest.w, kSample.w);
}

TEST(Quat, MatrixConversionsAgree) {
    // Rotations that reach the trace branch and each diagonal branch of the matrix conversion.
    const Matrix3 cases[] = {
        RotAngleAxisMatrix(Point3(0, 0, 1), 0.4f),        RotAngleAxisMatrix(Point3(1, 0, 0), 3.0f),
        RotAngleAxisMatrix(Point3(0, 1, 0), 3.0f),        RotAngleAxisMatrix(Point3(0, 0, 1), 3.0f),
        RotAngleAxisMatrix(Point3(1, 2, 2) / 3.0f, 2.5f), RotAngleAxisMatrix(Point3(0, 0.6f, 0.8f), 3.14159f),
    };
    // The trace of a rotation is 1 + 2 cos(angle): about 2.84 at 0.4 radians but -0.98 at 3.0.
    // Near a half-turn the largest diagonal entry therefore picks the branch, and the three axes
    // reach one each.
    for (const Matrix3& m : cases) {
        const Quat q(m);
        EXPECT_NEAR(q % q, 1.0f, 1e-5f);
        Matrix3 back;
        q.MakeMatrix(back);
        EXPECT_TRUE(back.Equals(m, 1e-5f));
        // Translation and scale are marked as identity while the rotation bit stays clear, so code
        // that relies on the flags will not skip the rotation.
        EXPECT_EQ(back.GetIdentFlags(), IDENT_TRANSLATION | IDENT_SCALE);
        Matrix3 transposed;
        q.MakeMatrix(transposed, true);
        EXPECT_TRUE(transposed.Equals(AffineTranspose(m), 1e-5f));

        // A quaternion product matches the matrix product of its factors.
        const Quat r(cases[4]);
        Matrix3 prod;
        (q * r).MakeMatrix(prod);
        // The order is the same on both sides: q * r corresponds to m * cases[4].
        EXPECT_TRUE(prod.Equals(m * cases[4], 1e-5f));

        // Quaternions and angle-axis values turn the other way from SetAngleAxis matrices.
        const AngAxis aa(m);
        EXPECT_TRUE(RotAngleAxisMatrix(aa.axis, -aa.angle).Equals(m, 1e-4f));
    }
    Matrix3 flagged = RotateZMatrix(1.0f);
    // The cells still hold a turn of one radian, but the conversion goes by the flag and returns
    // the identity.
    flagged.SetIdentFlags(IDENT_ROTATION);
    EXPECT_EQ(Quat(flagged), Quat(0, 0, 0, 1));
    const Quat flaggedQ(flagged);
    EXPECT_EQ(flaggedQ.z, 0.0f);

    Matrix3 m;
    m.SetRotate(kSample);
    Matrix3 viaAxis;
    const AngAxis aa(kSample);
    // The angle is negated because the angle-axis and quaternion overloads of SetRotate turn in
    // opposite directions.
    viaAxis.SetRotate(AngAxis(aa.axis, -aa.angle));
    EXPECT_TRUE(m.Equals(viaAxis, 1e-5f));
}

TEST(Quat, AngleAxisConversions) {
    // Both outputs start non-zero, which shows that the identity writes a zero angle and a zero
    // axis instead of leaving them alone.
    float angle = 1;
    Point3 axis(1, 1, 1);
    AngAxisFromQ(Quat(0, 0, 0, 1), &angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Point3(0, 0, 0));

    const Quat q = QFromAngAxis(1.2f, Point3(0, 0, 1));
    // The components use half the angle: 1.2 radians gives sin and cos of 0.6.
    EXPECT_EQ(q, Quat(0, 0, std::sin(0.6f), std::cos(0.6f)));
    AngAxis aa(q);
    EXPECT_NEAR(aa.angle, 1.2f, 1e-6f);
    EXPECT_TRUE(aa.axis.Equals(Point3(0, 0, 1), 1e-6f));
    ExpectQuatNear(Quat(aa), q);

    AngAxis seven(Point3(0, 0, 1), 7.0f);
    EXPECT_EQ(seven.GetNumRevs(), 1);
    // The argument is added as whole turns to the current angle, so 7 becomes 7 - 2π, about 0.717.
    seven.SetNumRevs(-1);
    EXPECT_EQ(seven.angle, 7.0f - 6.2831855f);
    EXPECT_NEAR(seven.angle, 0.7168145f, 1e-7f);
    // -13 radians is about -2.07 turns; the count truncates toward zero, and below it saturates
    // for huge angles and gives 0 for NaN.
    EXPECT_EQ(AngAxis(Point3(), -13.0f).GetNumRevs(), -2);
    EXPECT_EQ(AngAxis(Point3(), 1e30f).GetNumRevs(), std::numeric_limits<int>::max());
    EXPECT_EQ(AngAxis(Point3(), std::nanf("")).GetNumRevs(), 0);

    Point3 rel;
    const float between =
        QangAxis(QFromAngAxis(0.2f, Point3(1, 0, 0)), QFromAngAxis(0.7f, Point3(1, 0, 0)), rel);
    EXPECT_NEAR(between, 0.5f, 1e-5f);
    EXPECT_TRUE(rel.Equals(Point3(1, 0, 0), 1e-5f));
}

TEST(Quat, FixedOrderEulerRoundTrip) {
    // The third row has y at a quarter turn, where x and z act about the same axis and many angle
    // pairs give one rotation. The loop therefore compares rotations, not angles.
    const float angles[][3] = {{0.1f, 0.2f, 0.3f}, {-1.0f, 0.5f, 2.0f}, {0.3f, 1.5707964f, 0}, {0, 0, 0}};
    for (const auto& a : angles) {
        Quat q = EulerToQuat(a[0], a[1], a[2]);
        Matrix3 m;
        m.RotateX(a[0]);
        m.RotateY(a[1]);
        m.RotateZ(a[2]);
        EXPECT_EQ(q, Quat(m));
        float xyz[3];
        QuatToEuler(q, xyz);
        Quat again;
        EulerToQuat(xyz, again);
        EXPECT_TRUE(again == q) << a[0] << " " << a[1] << " " << a[2];
    }
    float xyz[3];
    // Away from that quarter turn the original angles themselves must come back.
    Quat q = EulerToQuat(0.2f, -0.4f, 0.6f);
    QuatToEuler(q, xyz);
    EXPECT_NEAR(xyz[0], 0.2f, 1e-5f);
    EXPECT_NEAR(xyz[1], -0.4f, 1e-5f);
    EXPECT_NEAR(xyz[2], 0.6f, 1e-5f);
}

TEST(Quat, ExpLogAndControlPoints) {
    // Exp reads only the vector part, so a w of 5 has no influence.
    EXPECT_EQ(Quat(0, 0, 0, 5).Exp(), Quat(0, 0, 0, 1));
    EXPECT_EQ(Quat(0, 0, 0, 1).LogN(), Quat(0, 0, 0, 0));
    ExpectQuatNear(kSample.LogN().Exp(), kSample);
    ExpectQuatNear(LnDif(kSample, kSample), Quat(0, 0, 0, 0));
    // With three equal keys both log differences vanish, and the control point is the key itself.
    ExpectQuatNear(QCompA(kSample, kSample, kSample), kSample);
    const Point3 axis(0, 0, 1);
    ExpectQuatNear(qorthog(Quat(0, 0, 0, 1), axis), Quat(0, 0, 1, 0));
}

TEST(Quat, SlerpAndSquad) {
    const Quat p = QFromAngAxis(0.2f, Point3(0, 1, 0)), q = QFromAngAxis(1.0f, Point3(0, 1, 0));
    EXPECT_EQ(Slerp(p, p, 0.5f), p);
    ExpectQuatNear(Slerp(p, q, 0), p);
    ExpectQuatNear(Slerp(p, q, 1), q);
    ExpectQuatNear(Slerp(p, q, 0.5f), QFromAngAxis(0.6f, Point3(0, 1, 0)));

    // Opposite ends go through the perpendicular quaternion (−p.y, p.x, −p.w, p.z).
    const Quat mid = Slerp(p, -p, 0.5f);
    ExpectQuatNear(mid, Quat(-p.y, p.x, -p.w, p.z));
    // The midpoint is perpendicular to p, so it can match neither end. Plain interpolation between
    // p and -p would pass through zero.
    EXPECT_FALSE(mid.Equals(p, 1e-3f) || mid.Equals(-p, 1e-3f));
    ExpectQuatNear(Slerp(p, -p, 0), p);

    // The end key is repeated where a neighbouring key would normally go.
    const Quat a = QCompA(p, p, q), b = QCompA(p, q, q);
    ExpectQuatNear(Squad(p, a, b, q, 0), p);
    ExpectQuatNear(Squad(p, a, b, q, 1), q);
    // For a turn this small the extra-revolution handling must not change the result.
    EXPECT_EQ(squadrev(1.0f, Point3(0, 1, 0), p, a, b, q, 0.3f), Squad(p, a, b, q, 0.3f));

    // More than a half-turn: the ends still match, and huge or infinite angles return.
    const Point3 y(0, 1, 0);
    const Quat p0(0, 0, 0, 1), q0 = QFromAngAxis(9.0f, y);
    ExpectQuatNear(squadrev(9.0f, y, p0, p0, q0, q0, 0), p0);
    // The results are dropped, since what counts is that each call returns; counting off turns one
    // by one would never finish for an infinite angle.
    for (float angle : {1e30f, std::numeric_limits<float>::infinity()})
        for (float t : {0.0f, 0.5f, 1.0f})
            (void)squadrev(angle, y, p0, p0, q0, q0, t);
}

TEST(Quat, MatrixHelpersAndDecomposition) {
    Point3 t, s;
    Quat q;
    Matrix3 m = ScaleMatrix(Point3(2, 3, 4));
    m.SetTrans(Point3(1, 2, 3));
    DecomposeMatrix(m, t, q, s);
    EXPECT_EQ(s, Point3(2, 3, 4));
    EXPECT_EQ(t, Point3(1, 2, 3));
    EXPECT_TRUE(q.IsIdentity());

    const Matrix3 rot = RotAngleAxisMatrix(Point3(0, 0.6f, 0.8f), 1.1f);
    Matrix3 srt = rot;
    srt.PreScale(Point3(2, 0, 5)); // one axis row collapses to zero
    DecomposeMatrix(srt, t, q, s);
    EXPECT_TRUE(s.Equals(Point3(2, 0, 5), 1e-5f));

    DecomposeMatrix(rot, t, q, s);
    EXPECT_EQ(s, Point3(1, 1, 1));
    EXPECT_TRUE(q == Quat(rot));

    Matrix3 pre = TransMatrix(Point3(1, 2, 3));
    PreRotateMatrix(pre, Quat(rot));
    // The translation makes the two products differ, so multiplying on the wrong side would fail
    // here or in the next check.
    EXPECT_TRUE(pre.Equals(rot * TransMatrix(Point3(1, 2, 3)), 1e-6f));
    Matrix3 post = TransMatrix(Point3(1, 2, 3));
    RotateMatrix(post, Quat(rot));
    EXPECT_TRUE(post.Equals(TransMatrix(Point3(1, 2, 3)) * rot, 1e-6f));

    // The matrix acts on the vector part only: (1, 2, 3) doubles and w stays 4.
    const Quat tq = TransformQuat(ScaleMatrix(Point3(2, 2, 2)), Quat(1, 2, 3, 4));
    EXPECT_EQ(tq, Quat(2, 4, 6, 4));
}
