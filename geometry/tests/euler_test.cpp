/*
 * Checks conversions between Euler angles, matrices and quaternions for 24 axis orders. Different
 * angles can describe one rotation, so the round trips rebuild a matrix and compare matrices
 * instead of angles. FromEuler is the common route from angles, in radians, to a matrix. The
 * continuous conversion reads the previous angles from the array it writes to, and picks the
 * solution nearest them.
 */
#include "geometry/euler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Matrix3 FromEuler(float a, float b, float c, int type) {
    float xyz[3] = {a, b, c};
    Matrix3 m;
    EulerToMatrix(xyz, m, type);
    return m;
}

// Types 0 to 11 turn about fixed axes, and adding 16 gives the types whose axes turn along. The
// numbers 12 to 15 and 28 to 31 are unused.
std::vector<int> AllTypes() {
    std::vector<int> types;
    for (int t = 0; t < 12; ++t) {
        types.push_back(t);
        types.push_back(t + 16);
    }
    return types;
}

} // namespace

TEST(Euler, OrderTableAndDefaults) {
    EXPECT_EQ(EulerAngles().order, 21);
    EXPECT_EQ(EulerOrder(16), 21);
    EXPECT_EQ(EulerOrder(5), 20);
    EXPECT_EQ(EulerOrder(11), 22);
    EXPECT_EQ(EulerOrder(27), 23);
    for (int unused : {12, 15, 28, 31, -1, 32, 1000})
        EXPECT_EQ(EulerOrder(unused), 0) << unused;
    EXPECT_EQ(FromEuler(0.1f, 0.2f, 0.3f, 99), FromEuler(0.1f, 0.2f, 0.3f, 0));
}

TEST(Euler, QuarterTurnAboutYAndItsGimbalReading) {
    const Matrix3 m = FromEuler(0, kPi / 2, 0, 0);
    EXPECT_TRUE(m.Equals(Matrix3(Point3(0, 0, -1), Point3(0, 1, 0), Point3(1, 0, 0), Point3()), 1e-7f));
    EXPECT_EQ(m.GetIdentFlags(), 0u);
    float xyz[3];
    MatrixToEuler(m, xyz, 0, false);
    EXPECT_NEAR(xyz[0], 0, 1e-6f);
    EXPECT_NEAR(xyz[1], kPi / 2, 1e-6f);
    // With the middle angle at a quarter turn, the first and third angles turn about the same
    // line, so only their combination is known. The third is set to exactly 0 and the first takes
    // the rest.
    EXPECT_EQ(xyz[2], 0.0f);
}

TEST(Euler, RotatingAxesReverseTheStaticSequence) {
    // Turning about moving axes equals turning about fixed ones in the opposite order, so the
    // angles are reversed too: type 16 with (a, b, c) is type 5 with (c, b, a).
    EXPECT_TRUE(FromEuler(0.3f, -0.7f, 1.2f, 16).Equals(FromEuler(1.2f, -0.7f, 0.3f, 5), 1e-6f));
    EXPECT_TRUE(FromEuler(0.3f, 0.7f, 1.2f, 22).Equals(FromEuler(1.2f, 0.7f, 0.3f, 6), 1e-6f));
}

TEST(Euler, EveryOrderRoundTripsThroughMatricesAndQuaternions) {
    const float angles[][3] = {{0.3f, -0.7f, 1.2f}, {-2.5f, 0.4f, 0.1f}, {1.0f, 1.2f, -3.0f}};
    for (int type : AllTypes()) {
        for (const auto& a : angles) {
            SCOPED_TRACE(testing::Message()
                         << "type " << type << " angles " << a[0] << " " << a[1] << " " << a[2]);
            float in[3] = {a[0], a[1], a[2]};
            const Matrix3 m = FromEuler(in[0], in[1], in[2], type);
            EXPECT_NEAR(m.GetRow(0).Length(), 1.0f, 1e-6f);
            EXPECT_FALSE(m.Parity());

            float back[3];
            for (bool smallest : {false, true}) {
                MatrixToEuler(m, back, type, smallest);
                EXPECT_TRUE(FromEuler(back[0], back[1], back[2], type).Equals(m, 2e-6f));
            }
            float both[2][3];
            MatrixToEuler(m, both[0], type, false);
            MatrixToEuler(m, both[1], type, true);
            // Two sets of angles give the same rotation; with the last argument true, the one with
            // the smaller sum of magnitudes is wanted. Both calls may agree, hence LE.
            auto sum = [](const float* e) { return std::fabs(e[0]) + std::fabs(e[1]) + std::fabs(e[2]); };
            EXPECT_LE(sum(both[1]), sum(both[0]));

            // The quaternion of the same angles turns the matrix's way when built transposed.
            Quat q;
            EulerToQuat(in, q, type);
            EXPECT_NEAR(q % q, 1.0f, 1e-6f);
            Matrix3 fromQ;
            q.MakeMatrix(fromQ, true);
            EXPECT_TRUE(fromQ.Equals(m, 2e-6f));
            QuatToEuler(q, back, type, true);
            EXPECT_TRUE(FromEuler(back[0], back[1], back[2], type).Equals(m, 2e-6f));
            const EulerAngles e = EulerFromQuat(q, EulerOrder(type), true);
            EXPECT_EQ(e.order, EulerOrder(type));
            EXPECT_TRUE(EulerToQuat(e) == q);
        }
    }
}

TEST(Euler, ContinuousAnglesKeepTheirTurns) {
    // Three whole turns are invisible in the quaternion, so the third angle must come back as 6 pi
    // + 0.05 and not 0.05.
    const float turns3 = 2 * kPi * 3;
    float prev[3] = {0.01f, 0.02f, turns3 + 0.03f};
    // The quaternion whose (untransposed) matrix is the Euler matrix.
    const Quat q(FromEuler(0.02f, 0.03f, 0.05f, 0));
    ContinuousQuatToEuler(q, prev, 0);
    EXPECT_NEAR(prev[0], 0.02f, 1e-4f);
    EXPECT_NEAR(prev[1], 0.03f, 1e-4f);
    EXPECT_NEAR(prev[2], turns3 + 0.05f, 1e-4f);

    // The other solution of the same rotation is taken when it lies nearer the previous angles.
    float near[3] = {kPi - 0.1f, kPi - 0.2f, kPi - 0.3f};
    Matrix3 m = FromEuler(near[0], near[1], near[2], 0);
    // The same rotation is also (-0.1, 0.2, -0.3), which is smaller but lies far from the previous
    // angles.
    float xyz[3] = {near[0] + 0.01f, near[1] + 0.01f, near[2] + 0.01f};
    ContinuousQuatToEuler(Quat(m), xyz, 0);
    EXPECT_NEAR(xyz[0], near[0], 1e-3f);
    EXPECT_NEAR(xyz[1], near[1], 1e-3f);
    EXPECT_NEAR(xyz[2], near[2], 1e-3f);

    // Gimbal lock: the angles split the free rotation by the previous angles; the matrix is kept.
    const Quat gq(FromEuler(0.2f, kPi / 2, 0.1f, 0));
    float guess[3] = {0.25f, kPi / 2, 0.05f};
    ContinuousQuatToEuler(gq, guess, 0);
    EXPECT_TRUE(FromEuler(guess[0], guess[1], guess[2], 0).Equals(FromEuler(0.2f, kPi / 2, 0.1f, 0), 2e-3f));

    // Near 3e9 neighbouring floats are 256 apart, so adding 2 pi changes nothing; code that
    // stepped turn by turn would not finish.
    float huge[3] = {1e30f, -1e30f, 3e9f};
    ContinuousQuatToEuler(q, huge, 0);
}

TEST(Euler, AngleRatios) {
    Matrix3 a = FromEuler(0.3f, 0.2f, 0.1f, 0), b = a;
    float ea[3], eb[3];
    EXPECT_EQ(GetEulerMatAngleRatio(a, b, ea, eb, 0), 0.0f);
    EXPECT_NEAR(ea[0], 0.3f, 1e-6f);
    Quat qa(a), qb = Quat(a) * 2.0f;
    EXPECT_EQ(GetEulerQuatAngleRatio(qa, qb, ea, eb, 0), 0.0f);
    // The call normalises qb in place: it went in with length 2.
    EXPECT_NEAR(qb % qb, 1.0f, 1e-6f);
    Matrix3 c = FromEuler(0.4f, 0.2f, 0.1f, 0);
    EXPECT_GT(GetEulerMatAngleRatio(a, c, ea, eb, 0), 0.0f);
}
