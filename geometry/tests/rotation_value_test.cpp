/*
 * Checks how RotationValue converts, applies and accumulates rotations in its Euler and quaternion
 * forms. M turns a value into a matrix, and most comparisons use those matrices, because different
 * stored numbers can describe the same rotation. Probe exposes the protected conversions so that
 * tests can rebuild a value from its own output.
 */
#include "geometry/rotation_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Opens the protected conversions.
struct Probe : RotationValue {
    using RotationValue::RotationValue;
    using RotationValue::ToEulerAngles;
    using RotationValue::ToQuat;
};

Matrix3 M(const RotationValue& r) {
    return Matrix3(r);
}

} // namespace

TEST(RotationValue, ConversionsForEveryType) {
    const Point3 angles(0.3f, -0.6f, 1.1f);
    // The same number serves as the storage type and, cast below, as the EulerType to extract, so
    // the two numberings must stay aligned.
    for (int type = 0; type <= 8; ++type) {
        SCOPED_TRACE(type);
        const Probe r(angles, type);
        const Matrix3 m = M(r);
        // Applying from either side of the identity gives the same rotation as the conversion.
        Matrix3 post, pre;
        r.PostApplyTo(post);
        r.PreApplyTo(pre);
        EXPECT_TRUE(post.Equals(m, 1e-6f));
        EXPECT_TRUE(pre.Equals(m, 1e-6f));
        // From either side of another matrix.
        const Matrix3 other = RotateXMatrix(0.4f) * TransMatrix(Point3(1, 2, 3));
        Matrix3 a = other, b = other;
        r.PostApplyTo(a);
        r.PreApplyTo(b);
        EXPECT_TRUE(a.Equals(other * m, 1e-5f));
        EXPECT_TRUE(b.Equals(m * other, 1e-5f));

        const Point3 e = r.ToEulerAngles(static_cast<RotationValue::EulerType>(type));
        // The extracted angles are not compared with the originals; they only have to rebuild the
        // same matrix.
        EXPECT_TRUE(M(Probe(e, type)).Equals(m, 2e-6f));
        EXPECT_TRUE(r.ToQuat() == Quat(m));
        const Probe q(r.ToQuat());
        EXPECT_EQ(q.GetType(), RotationValue::kQuat);
        EXPECT_TRUE(M(q).Equals(m, 1e-5f));
    }
    // Per-axis storage for types 0 to 5: type 2 (y, z, x) applies v[1] first.
    EXPECT_TRUE(M(Probe(Point3(0.5f, 0, 0), RotationValue::kYZX)).Equals(RotateXMatrix(0.5f), 1e-6f));
    EXPECT_TRUE(M(Probe(Point3(0, 0.5f, 0), RotationValue::kYZX)).Equals(RotateYMatrix(0.5f), 1e-6f));
}

TEST(RotationValue, UnknownTypesAreTheIdentity) {
    const Probe odd(Point3(1, 2, 3), 50);
    EXPECT_TRUE(M(odd).IsIdentity());
    Matrix3 m = RotateZMatrix(0.3f);
    odd.PreApplyTo(m);
    odd.PostApplyTo(m);
    EXPECT_EQ(m, RotateZMatrix(0.3f));
    Probe copy = odd;
    // Rotating a value of unknown type changes nothing, so the stored 1 must survive.
    copy.PostRotate(AngAxis(Point3(0, 0, 1), 1));
    EXPECT_EQ(copy[0], 1.0f);
    EXPECT_EQ(copy.ToEulerAngles(static_cast<RotationValue::EulerType>(42)), Point3(0, 0, 0));
}

TEST(RotationValue, PostRotateAlongAnEulerAxisAddsTheAngle) {
    Probe r(Point3(0, 0, 0), RotationValue::kXYZ);
    // z is the last axis applied in this order, so the angle can simply be added and the other two
    // stay exactly zero.
    r.PostRotate(AngAxis(Point3(0, 0, 1), 0.7f));
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], 0.7f);
    // The opposite axis subtracts: 0.7 - 0.2 = 0.5.
    r.PostRotate(AngAxis(Point3(0, 0, -1), 0.2f));
    EXPECT_NEAR(r[2], 0.5f, 1e-7f);
    // Many turns stay counted in the angle.
    r.PostRotate(AngAxis(Point3(0, 0, 1), 20.0f));
    // 20.5 radians is more than three turns, which a detour through a matrix or quaternion would
    // lose.
    EXPECT_NEAR(r[2], 20.5f, 1e-5f);
}

TEST(RotationValue, PostRotateComposesWithTheHeldRotation) {
    // (1, 2, 2) has length 3, so the division makes it a unit vector.
    const Point3 axis = Point3(1, 2, 2) / 3.0f; // along no Euler axis
    struct Case {
        int type;
        float angle;
    } cases[] = {{RotationValue::kXYZ, 0.4f}, {RotationValue::kXYZ, 5.0f}, {RotationValue::kZXY, -5.0f},
                 {RotationValue::kYXZ, 1.0f}, {RotationValue::kZXZ, 2.0f}, {RotationValue::kXYX, -0.3f},
                 {RotationValue::kQuat, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " angle " << c.angle);
        Probe r = c.type == RotationValue::kQuat ? Probe(Quat(Point3(0.1f, 0.2f, 0.3f), 0.9f))
                                                 : Probe(Point3(0.3f, 0.2f, 0.1f), c.type);
        const Matrix3 before = M(r);
        r.PostRotate(AngAxis(axis, c.angle));
        // The new rotation multiplies on the right of the held one. Angles of 5 and -5 cover turns
        // beyond a half-turn.
        EXPECT_TRUE(M(r).Equals(before * RotAngleAxisMatrix(axis, c.angle), 1e-4f));
        if (c.type != RotationValue::kQuat) {
            // The fourth slot must stay zero for Euler types, even if the calculation goes through
            // a quaternion.
            EXPECT_EQ(r[3], 0.0f);
        }
    }
    Probe frozen(Point3(0.3f, 0.2f, 0.1f), RotationValue::kXYZ);
    // An infinite angle leaves the stored angles as they were.
    frozen.PostRotate(AngAxis(axis, INFINITY));
    EXPECT_EQ(frozen[0], 0.3f);
    // Nothing is asserted after this; the call only has to return for a huge finite angle.
    frozen.PostRotate(AngAxis(axis, 1e30f));
}
