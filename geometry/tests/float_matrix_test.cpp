/*
 * Checks a float matrix and its linear solvers against small hand-worked systems and against Eigen
 * working in double precision. Literal rows go in through one helper, and results come out through
 * another that widens them for comparison. The random tests use fixed seeds, skip badly
 * conditioned draws and scale their tolerance with the condition number. Right-hand sides given as
 * a matrix hold one system per row, so they are transposed on the way into Eigen and the answers
 * transposed back.
 */
#include "geometry/float_matrix.h"

#include <Eigen/Dense>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using ::testing::ElementsAre;

namespace {

// The first row sets the width, so no later row may be longer; an empty list gives a 0 by 0
// matrix.
FloatMatrix FromRows(const std::vector<std::vector<float>>& rows) {
    FloatMatrix m(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()), true);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            m(int(r), int(c)) = rows[r][c];
    return m;
}

Eigen::MatrixXd ToEigen(const FloatMatrix& m) {
    Eigen::MatrixXd e(m.GetNumberOfRows(), m.GetNumberOfColumns());
    for (int r = 0; r < m.GetNumberOfRows(); ++r)
        for (int c = 0; c < m.GetNumberOfColumns(); ++c)
            e(r, c) = m(r, c);
    return e;
}

} // namespace

TEST(FloatMatrix, ShapesProductsAndResize) {
    FloatMatrix m(2, 3, false);
    // i / 3 is the row and i % 3 the column, so i = 4 stores 5 in m[1][1].
    for (int i = 0; i < 6; ++i)
        m[i / 3][i % 3] = float(i + 1);
    m.Resize(3, 2, false);
    // Reading six floats from m[0] runs across row ends, so this also requires the rows to be
    // contiguous.
    EXPECT_THAT(std::vector<float>(m[0], m[0] + 6), ElementsAre(1, 2, 3, 4, 5, 6));
    // A negative size is clamped to 0 while the other dimension is kept.
    FloatMatrix neg(-2, 5, true);
    EXPECT_EQ(neg.GetNumberOfRows(), 0);
    EXPECT_EQ(neg.GetNumberOfColumns(), 5);

    const FloatMatrix a = FromRows({{1, 2}, {3, 4}, {5, 6}});
    const FloatMatrix b = FromRows({{1, 0, -1}, {2, 1, 0}});
    FloatMatrix p;
    MatrixMultiply(p, a, b);
    EXPECT_TRUE(ToEigen(p).isApprox(ToEigen(a) * ToEigen(b)));
    // A 3x2 times a 3x2 has no product; p still holds the earlier 3x3 result and has to be
    // emptied.
    MatrixMultiply(p, a, a);
    EXPECT_EQ(p.GetNumberOfRows(), 0) << "inner sizes differ";
    FloatMatrix s = a;
    // The destination is also an operand: 2a − a must give a again, so each element has to be read
    // before it is overwritten.
    MatrixSum(s, s, a, 2, -1);
    EXPECT_TRUE(ToEigen(s).isApprox(ToEigen(a)));
    // Shapes 3x2 and 2x3 cannot be added, and the mismatch is reported by an empty result.
    MatrixSum(s, a, b, 1, 1);
    EXPECT_EQ(s.GetNumberOfColumns(), 0);

    float col[3], row[2];
    const float v2[2] = {1, -1}, v3[3] = {1, 0, 1};
    VectorMultiply(col, a, v2);
    EXPECT_THAT(col, ElementsAre(-1, -1, -1));
    // A row vector on the left sums rows 0 and 2 of a: 1 + 5 = 6 and 2 + 6 = 8.
    VectorMultiply(row, v3, a);
    EXPECT_THAT(row, ElementsAre(6, 8));
    FloatMatrix t;
    a.GetTranspose(t);
    EXPECT_TRUE(ToEigen(t).isApprox(ToEigen(a).transpose()));
}

TEST(SolveSystem, PivotsAndRefusals) {
    std::vector<float> x;
    // The zero in the first pivot position forces a row exchange; the equations read y = 2 and x =
    // 3.
    ASSERT_TRUE(SolveSystem(x, FromRows({{0, 1}, {1, 0}}), {2, 3}));
    EXPECT_THAT(x, ElementsAre(3, 2));

    struct Case {
        const char* name;
        FloatMatrix a;
        std::vector<float> b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> refused = {
        {"empty", FloatMatrix(), {}},
        {"not square", FromRows({{1, 2, 3}, {4, 5, 6}}), {1, 2}},
        {"wrong right-hand side", FromRows({{1, 0}, {0, 1}}), {1, 2, 3}},
        {"singular", FromRows({{1, 2}, {2, 4}}), {1, 2}},
        {"all zero", FromRows({{0, 0}, {0, 0}}), {1, 1}},
        {"not a number", FromRows({{1, nan}, {0, 1}}), {1, 1}},
        {"infinite", FromRows({{inf, 0}, {0, 1}}), {1, 1}},
    };
    for (const Case& c : refused) {
        std::vector<float> out = {7, 7};
        EXPECT_FALSE(SolveSystem(out, c.a, c.b)) << c.name;
        for (const float v : out)
            EXPECT_TRUE(v == 7 || v == 0) << c.name; // untouched, or zeroed by a failed elimination
    }

    // The inverse has no return value to test, so singular, non-square and empty input are
    // recognised by a result with no rows.
    FloatMatrix inv;
    FromRows({{1, 2}, {2, 4}}).GetInverse(inv);
    EXPECT_EQ(inv.GetNumberOfRows(), 0);
    FromRows({{1, 2, 3}}).GetInverse(inv);
    EXPECT_EQ(inv.GetNumberOfRows(), 0);
    FloatMatrix().GetInverse(inv);
    EXPECT_EQ(inv.GetNumberOfRows(), 0);
}

TEST(SolveSystem, AgreesWithEigen) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + trial % 12;
        FloatMatrix a(n, n, true);
        // Two trials in three add 2 to the diagonal, which favours well-conditioned systems; the
        // rest stay purely random, so small pivots turn up.
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                a(r, c) = u(rng) + (r == c ? 2.0f : 0.0f) * (trial % 3 == 0 ? 0 : 1);
        const Eigen::MatrixXd ae = ToEigen(a);
        const Eigen::FullPivLU<Eigen::MatrixXd> lu(ae);
        // The cut-off keeps the tolerance below at or under 1e-4 / 1e-3 = 0.1.
        if (lu.rcond() < 1e-3)
            continue;
        FloatMatrix b(3, n, true);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < n; ++c)
                b(r, c) = u(rng) * 10;
        FloatMatrix x;
        ASSERT_TRUE(SolveSystem(x, a, b)) << "trial " << trial;
        const Eigen::MatrixXd expected = lu.solve(ToEigen(b).transpose()).transpose();
        // The allowed error grows as the system gets worse: rcond 0.1 permits 1e-3. The factor 1 +
        // norm keeps the bound usable when the expected answer is close to zero.
        const double tol = 1e-4 / lu.rcond();
        EXPECT_LT((ToEigen(x) - expected).norm(), tol * (1 + expected.norm())) << "trial " << trial;

        FloatMatrix inv;
        a.GetInverse(inv);
        ASSERT_EQ(inv.GetNumberOfRows(), n);
        EXPECT_LT((ToEigen(inv) - ae.inverse()).norm(), tol * (1 + ae.inverse().norm())) << "trial " << trial;
    }
}

TEST(LSQSolveSystem, AgreesWithEigenLeastSquares) {
    // An exactly consistent over-determined system gives its solution.
    std::vector<float> x;
    ASSERT_TRUE(LSQSolveSystem(x, FromRows({{1, 0}, {0, 1}, {1, 1}}), {2, 3, 5}));
    EXPECT_NEAR(x[0], 2, 1e-5);
    EXPECT_NEAR(x[1], 3, 1e-5);
    EXPECT_FALSE(LSQSolveSystem(x, FromRows({{1, 2, 3}}), {1})) << "fewer rows than columns";
    EXPECT_FALSE(LSQSolveSystem(x, FromRows({{1, 0}, {0, 1}}), {1, 2, 3}));

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int trial = 0; trial < 100; ++trial) {
        // There is at least one row more than columns: trial 9 gives 4 columns and 4 + 1 + 4 = 9
        // rows.
        const int cols = 1 + trial % 6, rows = cols + 1 + trial % 5;
        FloatMatrix a(rows, cols, true);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                a(r, c) = u(rng);
        FloatMatrix b(2, rows, true);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < rows; ++c)
                b(r, c) = u(rng);
        const Eigen::MatrixXd ae = ToEigen(a);
        const Eigen::JacobiSVD<Eigen::MatrixXd> svd(ae);
        // Eigen sorts singular values in decreasing order, so first over last is the condition
        // number; a zero last value gives infinity and the trial is skipped.
        const double cond = svd.singularValues()(0) / svd.singularValues()(cols - 1);
        if (cond > 30)
            continue;
        FloatMatrix xs;
        ASSERT_TRUE(LSQSolveSystem(xs, a, b));
        const Eigen::MatrixXd expected = ae.colPivHouseholderQr().solve(ToEigen(b).transpose()).transpose();
        // The bound uses the squared condition number, so at the limit of 30 it allows 1e-5 · 900
        // = 0.009.
        EXPECT_LT((ToEigen(xs) - expected).norm(), 1e-5 * cond * cond * (1 + expected.norm()))
            << "trial " << trial;
    }
}
