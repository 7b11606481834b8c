/*
 * Checks the 2x2, 3x3 and 4x4 matrices against hand-worked values, defining identities and the
 * Eigen library as an independent reference. The 2x2 eigenvector and SVD tests share one list of
 * difficult matrices and scale their tolerances by the largest eigenvalue or singular value,
 * because the entries span hundreds of orders of magnitude. Entries are stored row by row, which
 * the helpers and the Eigen initialisers both follow. Singular input has a defined result that
 * differs by size: the 2x2 inverse falls back to the identity, the larger ones to zero with a flag
 * raised.
 */
#include "ormundlib/math/CMatrix2.h"
#include "ormundlib/math/CMatrix3.h"
#include "ormundlib/math/CMatrix4.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

using namespace NOMD;

namespace {

CMatrix2 M2(double a, double b, double c, double d) {
    CMatrix2 m;
    m.m[0] = a, m.m[1] = b, m.m[2] = c, m.m[3] = d;
    return m;
}

CVector2 Col(const CMatrix2& a, int j) {
    return {a.m[j], a.m[2 + j]};
}

void ExpectOrthonormal(const CMatrix2& q, const char* what) {
    EXPECT_NEAR(Col(q, 0).Norm(), 1, 1e-12) << what;
    EXPECT_NEAR(Col(q, 1).Norm(), 1, 1e-12) << what;
    // The comma between the two vectors is an overloaded operator giving their dot product. The
    // inner parentheses are needed, or the macro would take the columns as separate arguments.
    EXPECT_NEAR((Col(q, 0), Col(q, 1)), 0, 1e-12) << what;
}

// 2x2 matrices that trip closed forms: diagonal ones in both orders, scalar, zero, rank one,
// rotations, reflections, nearly equal singular values, tiny and huge scales.
std::vector<CMatrix2> HardMatrices() {
    std::vector<CMatrix2> cases = {
        M2(3, 0, 0, 1),
        M2(1, 0, 0, 3),
        M2(-3, 0, 0, 1),
        M2(0, 0, 0, 5),
        M2(2, 0, 0, 2),
        M2(0, 0, 0, 0),
        M2(1, 2, 2, 4),
        M2(0, 1, -1, 0),
        M2(0, 1, 1, 0),
        M2(1, 0, 0, -1),
        M2(1, 1e-9, 0, 1),
        M2(1e-200, 0, 0, 2e-200),
        M2(1e150, 3e150, -2e150, 1e150),
        M2(0, 2, 0, 0),
        M2(1, 1e-20, 1e-20, 1),
    };
    // The fixed seed gives the same random matrices on every run of a build, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int i = 0; i < 200; ++i)
        cases.push_back(M2(u(rng), u(rng), u(rng), u(rng)));
    return cases;
}

} // namespace

TEST(Matrix2, InvertSolveAndNormalize) {
    // The determinant is 1 * 4 - 2 * 2 = 0, so the inverse falls back to the identity; Solve
    // likewise hands back its right-hand side.
    EXPECT_EQ(M2(1, 2, 2, 4).Invert(), CMatrix2().Identity());
    const CMatrix2 inv = M2(4, 7, 2, 6).Invert();
    const CMatrix2 id = M2(4, 7, 2, 6) * inv;
    EXPECT_NEAR(id.m[0], 1, 1e-15);
    EXPECT_NEAR(id.m[1], 0, 1e-15);
    EXPECT_EQ(M2(1, 2, 2, 4).Solve(CVector2(3, 5)), CVector2(3, 5));

    CMatrix2 c = M2(3, 0, 4, 0);
    double n0 = 0, n1 = 0;
    // The second column is null, so the call reports false, yet the first column (3, 4) is still
    // divided by its length 5.
    EXPECT_FALSE(c.ColNormalize(n0, n1));
    EXPECT_EQ(n0, 5);
    EXPECT_EQ(n1, 0);
    EXPECT_DOUBLE_EQ(c.m[0], 0.6);
}

TEST(Matrix2, ApproxRot) {
    const double a = 0.3;
    const CMatrix2 rot = M2(std::cos(a), -std::sin(a), std::sin(a), std::cos(a));
    const CMatrix2 r = (rot * 2.5).ApproxRot(true);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r.m[i], rot.m[i], 1e-15);
    EXPECT_EQ(CMatrix2().ApproxRot(true), CMatrix2());
    // Without normalising, the result is the rotation-like part of the matrix: (1 + 4) / 2 = 2.5
    // on the diagonal and (2 - 3) / 2 = -0.5 beside it.
    EXPECT_EQ(M2(1, 2, 3, 4).ApproxRot(false), M2(2.5, -0.5, 0.5, 2.5));
}

TEST(Matrix2, EigenVectorsSatisfyTheirEquation) {
    double l1, l2;
    CMatrix2 v;
    // The eigenvalue -3 is reported as 3, so the sign is lost here. The loop below avoids this by
    // using A times its transpose, whose eigenvalues cannot be negative.
    EXPECT_TRUE(M2(-3, 0, 0, 1).Eigen(v, l1, l2, true));
    EXPECT_EQ(l1, 3);
    EXPECT_EQ(l2, 1);
    // Scalar matrices have every vector as eigenvector; the result is still a basis.
    EXPECT_TRUE(CMatrix2().Identity().Eigen(v, l1, l2, true));
    EXPECT_EQ(l1, 1);
    EXPECT_EQ(l2, 1);
    ExpectOrthonormal(v, "identity");

    for (const CMatrix2& a : HardMatrices()) {
        // Symmetric input has real eigenvalues; check A v = lambda v with the signed eigenvalue.
        const CMatrix2 s = a * a.Trans();
        // The 1e150 case has off-diagonal entries near 1e300 here, and their product exceeds the
        // range of a double.
        if (!std::isfinite(4 * s.m[1] * s.m[2])) // the closed form's discriminant overflows
            continue;
        ASSERT_TRUE(s.Eigen(v, l1, l2, true));
        ASSERT_GE(l1, l2);
        // The floor keeps the tolerance above zero for the zero matrix and for the 1e-200 case,
        // whose squares underflow to zero.
        const double scale = std::max(1e-300, std::fabs(l1));
        for (int j = 0; j < 2; ++j) {
            const CVector2 x = Col(v, j);
            const CVector2 residual = s * x - x * (j == 0 ? l1 : l2);
            EXPECT_LE(residual.Norm(), 1e-12 * scale)
                << a.m[0] << " " << a.m[1] << " " << a.m[2] << " " << a.m[3];
        }
    }
}

TEST(Matrix2, SvdMatchesEigenJacobi) {
    for (const CMatrix2& a : HardMatrices()) {
        CMatrix2 u, v;
        // Singular values cannot be negative, so -1 exposes an output that was never written.
        double s1 = -1, s2 = -1;
        a.SVD(u, v, s1, s2);
        Eigen::Matrix2d e;
        e << a.m[0], a.m[1], a.m[2], a.m[3];
        const Eigen::JacobiSVD<Eigen::Matrix2d> svd(e, Eigen::ComputeFullU | Eigen::ComputeFullV);
        const double scale = std::max(1e-300, svd.singularValues()(0));
        const auto where = ::testing::Message() << a.m[0] << " " << a.m[1] << " " << a.m[2] << " " << a.m[3];
        EXPECT_NEAR(s1, svd.singularValues()(0), 1e-13 * scale) << where;
        EXPECT_NEAR(s2, svd.singularValues()(1), 1e-13 * scale) << where;
        ExpectOrthonormal(u, "U");
        ExpectOrthonormal(v, "V");
        // U diag(s) V^T rebuilds the matrix.
        CMatrix2 d;
        // Only the diagonal is filled in; this relies on a default matrix being all zeros.
        d.m[0] = s1, d.m[3] = s2;
        const CMatrix2 back = u * d * v.Trans();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(back.m[i], a.m[i], 1e-13 * scale) << where;
        // Singular vectors agree up to sign where the singular values are distinct.
        if (svd.singularValues()(0) - svd.singularValues()(1) > 1e-6 * scale) {
            // Both vectors have unit length, so an absolute dot product of 1 means they are
            // parallel whatever their sign. The first columns are enough, since the second ones
            // were shown to be perpendicular to them. The case with 1e-9 off the diagonal is
            // skipped, its singular values being only about 1e-9 apart.
            EXPECT_NEAR(std::fabs(Col(v, 0).x * svd.matrixV()(0, 0) + Col(v, 0).y * svd.matrixV()(1, 0)), 1,
                        1e-9)
                << where;
            EXPECT_NEAR(std::fabs(Col(u, 0).x * svd.matrixU()(0, 0) + Col(u, 0).y * svd.matrixU()(1, 0)), 1,
                        1e-9)
                << where;
        }
    }
}

TEST(Matrix2, SvdOfNonFiniteInputFallsBackToIdentity) {
    CMatrix2 u, v;
    // These start uninitialised, so the fallback has to write both of them.
    double s1, s2;
    M2(NAN, 0, 0, 1).SVD(u, v, s1, s2);
    EXPECT_EQ(u, CMatrix2().Identity());
    EXPECT_EQ(v, CMatrix2().Identity());
    EXPECT_EQ(s1, 1);
    EXPECT_EQ(s2, 1);
}

TEST(Matrix2, PrintIJVal) {
    std::ostringstream os;
    M2(1, 2, 3, 4.5).PrintIJVal(os);
    EXPECT_EQ(os.str(), "\t0\t\t0\t1\n\t0\t\t1\t2\n\t1\t\t0\t3\n\t1\t\t1\t4.5\n\n");
}

TEST(Matrix3, InvertAndSingularity) {
    // The determinant is 1e-4 cubed, or 1e-12, which counts as singular under a tolerance of 1e-9
    // but not under 0. The second call must also clear the flag left true by the first.
    CMatrix3 a = CMatrix3().Identity() * 1e-4;
    bool singular = false;
    EXPECT_EQ(a.Invert(singular, 1e-9), CMatrix3());
    EXPECT_TRUE(singular);
    a.Invert(singular, 0);
    EXPECT_FALSE(singular);

    const CMatrix3 b(std::vector<double>{2, -1, 0, -1, 2, -1, 0, -1, 2});
    const CMatrix3 inv = b.Invert(singular, 1e-12);
    EXPECT_FALSE(singular);
    Eigen::Matrix3d e;
    e << 2, -1, 0, -1, 2, -1, 0, -1, 2;
    const Eigen::Matrix3d ei = e.inverse();
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            EXPECT_NEAR(inv(i, j), ei(i, j), 1e-15);
    EXPECT_NEAR(b.Det(), e.determinant(), 1e-14);
    const CVector3 x = b.Solve(CVector3(1, 0, 1), singular, 1e-12);
    EXPECT_NEAR((b * x - CVector3(1, 0, 1)).Norm(), 0, 1e-14);
}

TEST(Matrix3, RotationsAndQuaternions) {
    EXPECT_EQ(CMatrix3().Euler(0, 0, 0), CMatrix3().Identity());
    EXPECT_EQ(CMatrix3().RotXRotY(0, 0), CMatrix3().Identity());
    // The scalar part of the quaternion comes last, so (0, 0, 0, 1) is no rotation.
    EXPECT_EQ(CMatrix3(CQuat(0, 0, 0, 1)), CMatrix3().Identity());
    CMatrix3 r, rt;
    r.Euler(0.3, -1.1, 2.4);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            rt(i, j) = r(j, i);
    const CMatrix3 rrt = r * rt;
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            EXPECT_NEAR(rrt(i, j), i == j ? 1 : 0, 1e-15);

    // A half turn about z.
    const CQuat q(0, 0, 1, 0);
    const CMatrix3 m = CMatrix3(q);
    EXPECT_EQ(m * CVector3(1, 2, 3), CVector3(-1, -2, 3));
    // Multiplying by a quaternion applies its rotation matrix.
    const CMatrix3 a(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10});
    // The order matters: a * m negates the first two columns of a, while m * a would negate its
    // first two rows.
    EXPECT_EQ(a * q, a * m);
}

TEST(Matrix3, CrossAndText) {
    const CVector3 v(1, -2, 3), u(0.5, 4, -1);
    CMatrix3 c;
    c.Cross(v);
    EXPECT_EQ(c * u, v.Cross(u));

    CMatrix3 a;
    EXPECT_TRUE(a.Set("1,2,3,4,5,6,7,8,9", ','));
    EXPECT_EQ(a(2, 1), 8);
    EXPECT_EQ(a.Str(' '), "1 2 3 4 5 6 7 8 9");
    // Eight pieces are too few, and the count is checked before anything is stored, so the old
    // entries survive. A piece that is not a number fails only when it is reached, leaving the
    // matrix partly overwritten.
    EXPECT_FALSE(a.Set("9,9,9,9,9,9,9,9", ','));
    EXPECT_EQ(a(0, 0), 1);
    EXPECT_FALSE(a.Set("0,0,0,0,x,0,0,0,0", ','));
    EXPECT_EQ(a[3], 0); // the four entries before the bad piece were stored
    EXPECT_EQ(a[4], 5);
}

TEST(Matrix4, DetInvertAndProducts) {
    Eigen::Matrix4d e;
    e << 4, 1, 0, 2, 1, 3, -1, 0, 0, -1, 5, 1, 2, 0, 1, 6;
    CMatrix4 a;
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            a(i, j) = e(i, j);
    EXPECT_NEAR(a.Det(), e.determinant(), 1e-10);
    // Starting from true proves that a successful inversion clears the flag.
    bool singular = true;
    const CMatrix4 inv = a.Invert(singular, 1e-12);
    EXPECT_FALSE(singular);
    const Eigen::Matrix4d ei = e.inverse();
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_NEAR(inv(i, j), ei(i, j), 1e-14);
    const CVector4 x = a.Solve(CVector4(1, 2, 3, 4), singular, 1e-12);
    EXPECT_NEAR((a * x - CVector4(1, 2, 3, 4)).Norm(), 0, 1e-13);
    EXPECT_EQ(CMatrix4().Invert(singular, 1e-12), CMatrix4());
    EXPECT_TRUE(singular);

    CMatrix4 id;
    id.Identity();
    EXPECT_EQ(a * id, a);
    // This changes id in place, so it is no longer the identity: its first entry becomes 1 + 4 =
    // 5.
    id += a;
    EXPECT_EQ(id(0, 0), 5);
    EXPECT_EQ(a.GetRow(3), CVector4(2, 0, 1, 6));
    EXPECT_EQ(a.GetCol(1), CVector4(1, 3, -1, 0));
    CMatrix4 t;
    EXPECT_TRUE(t.Set("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", ' '));
    EXPECT_EQ(t, CMatrix4().Identity());
}
