// The sparse matrix and its direct solve, against Eigen's SparseLU and SimplicialLDLT.
#include "ormundlib/sparse/CSMatrix.h"
#include "ormundlib/util/CEx.h"
#include "ormundlib/util/ParallelFor.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseLU>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace NOMD {
namespace {

using SpMat = Eigen::SparseMatrix<double>;

// The matrix's coefficients (duplicates summed) as an Eigen matrix.
SpMat ToEigen(const CSMatrix& m) {
    std::vector<Eigen::Triplet<double>> t;
    for (unsigned j = 0; j < m.GetColumnCount(); ++j)
        for (const auto& c : m.GetColumn(j))
            t.emplace_back(c.row, int(j), c.value);
    SpMat e(int(m.GetRowCount()), int(m.GetColumnCount()));
    // setFromTriplets adds up triplets at the same position, which matches how CSMatrix counts
    // repeated coefficients.
    e.setFromTriplets(t.begin(), t.end());
    return e;
}

// The map only views the vector's data; returning a VectorXd copies it, so the result does not
// depend on v afterwards.
Eigen::VectorXd ToEigen(const CFVector& v) {
    return Eigen::Map<const Eigen::VectorXd>(v.Data(), v.Size());
}

// Draws from the caller's generator, so an extra draw anywhere earlier in a test changes the
// numbers that follow.
CFVector RandomVector(unsigned n, std::mt19937& rng) {
    std::uniform_real_distribution<double> d(-1, 1);
    CFVector b(n);
    for (unsigned i = 0; i < n; ++i)
        b[i] = d(rng);
    return b;
}

// A random sparse matrix B (n x n, about k coefficients per column), some of them appended twice.
CSMatrix RandomSparse(unsigned n, unsigned k, std::mt19937& rng) {
    std::uniform_real_distribution<double> d(-1, 1);
    std::uniform_int_distribution<unsigned> row(0, n - 1);
    CSMatrix m;
    m.Init(n, n, k + 1);
    for (unsigned j = 0; j < n; ++j)
        for (unsigned c = 0; c < k; ++c)
            m.AddCoeff(row(rng), j, d(rng));
    return m;
}

// B B^T is symmetric with no negative eigenvalue; the 0.5 added on the diagonal lifts each
// eigenvalue to at least 0.5, so the matrix is positive definite even when B is singular.
CSMatrix RandomSPD(unsigned n, std::mt19937& rng) {
    CSMatrix b = RandomSparse(n, 3, rng), a;
    b.MultiplyByTransposed(b, a);
    for (unsigned i = 0; i < n; ++i)
        a.AddCoeff(i, i, 0.5); // a duplicate of the diagonal, summed
    return a;
}

// [[A, C^T], [C, 0]]: A SPD of order n, C m rows with one pin each (a constrained least squares).
CSMatrix RandomSaddle(unsigned n, unsigned m, std::mt19937& rng) {
    CSMatrix a = RandomSPD(n, rng);
    // Growing the matrix keeps A in the top left corner; the new bottom right block stays empty,
    // which makes the system indefinite.
    a.SetSize(n + m, n + m);
    for (unsigned c = 0; c < m; ++c) {
        // The pins must fall on different columns, or two rows of C would be equal and the system
        // singular. With 12 pins and n = 200 they are 0, 7, ... 77.
        const unsigned v = (c * 7) % n;
        a.AddCoeff(n + c, v, 1.0);
        a.AddCoeff(v, n + c, 1.0);
    }
    return a;
}

// The largest absolute entry of M x - b, computed with the matrix's own product, so it checks a
// solution without help from Eigen.
double Residual(const CSMatrix& m, const CFVector& x, const CFVector& b) {
    CFVector y;
    m.MultiplyVector(x, y);
    double r = 0;
    for (unsigned i = 0; i < b.Size(); ++i)
        r = std::max(r, std::fabs(y[i] - b[i]));
    return r;
}

TEST(SparseSolve, AgreesWithEigenOnRandomSystems) {
    std::mt19937 rng(7);
    struct SCase {
        const char* name;
        CSMatrix m;
        bool symmetric;
    };
    // The matrices are built in the order listed from one generator, so inserting or moving a case
    // changes the ones after it.
    SCase cases[] = {{"spd", RandomSPD(300, rng), true},
                     {"spd through LU", RandomSPD(200, rng), false},
                     {"saddle point", RandomSaddle(200, 12, rng), true},
                     {"saddle point LU", RandomSaddle(150, 9, rng), false},
                     {"unsymmetric", RandomSparse(250, 4, rng), false}};
    // Taken by reference because the unsymmetric matrix is changed in place. Its columns hold four
    // draws of size at most 1, so 4 on the diagonal is enough to balance them.
    for (SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Diagonal dominance keeps the random unsymmetric system well conditioned.
        if (std::string(c.name) == "unsymmetric")
            for (unsigned i = 0; i < c.m.GetColumnCount(); ++i)
                c.m.AddCoeff(i, i, 4.0);
        const CFVector b = RandomVector(c.m.GetColumnCount(), rng);
        // Converted only after the diagonal has been strengthened, so that both solvers see the
        // same system.
        const SpMat e = ToEigen(c.m);
        Eigen::VectorXd expected;
        // Only the positive definite case gets LDLT as its reference; the saddle point systems are
        // indefinite and the last one is unsymmetric, so these go through LU.
        if (std::string(c.name) == "spd") {
            Eigen::SimplicialLDLT<SpMat> ldlt(e);
            ASSERT_EQ(ldlt.info(), Eigen::Success);
            expected = ldlt.solve(ToEigen(b));
        } else {
            Eigen::SparseLU<SpMat> lu;
            lu.compute(e);
            ASSERT_EQ(lu.info(), Eigen::Success);
            expected = lu.solve(ToEigen(b));
        }
        CFVector x;
        ASSERT_EQ(c.m.Solve(x, b, c.symmetric), CSMatrix::kSolved);
        // The bound grows with the size of the solution, and the 1 keeps it from vanishing for a
        // tiny one.
        EXPECT_LT((ToEigen(x) - expected).lpNorm<Eigen::Infinity>(), 1e-8 * (1 + expected.lpNorm<Eigen::Infinity>()));
        EXPECT_LT(Residual(c.m, x, b), 1e-9);
        // A second solve on the same pattern reuses its analysis and answers the same.
        CFVector again;
        // Solves on a temporary copy of the matrix, made after the first solve.
        ASSERT_EQ(CSMatrix(c.m).Solve(again, b, c.symmetric), CSMatrix::kSolved);
        EXPECT_LT((ToEigen(again) - ToEigen(x)).lpNorm<Eigen::Infinity>(), 1e-12);
    }
}

// A symmetric solve reorders the matrix's own columns, so a position within a column noted before
// the call may point to another coefficient afterwards. Equal neighbouring rows are allowed: the
// diagonal is stored twice here.
TEST(SparseSolve, SymmetricSolveSortsTheColumns) {
    std::mt19937 rng(3);
    CSMatrix m = RandomSPD(20, rng);
    CFVector x;
    ASSERT_EQ(m.Solve(x, RandomVector(20, rng), true), CSMatrix::kSolved);
    for (unsigned j = 0; j < 20; ++j)
        for (unsigned k = 1; k < m.GetColumn(j).Size(); ++k)
            EXPECT_LE(m.GetColumn(j)[k - 1].row, m.GetColumn(j)[k].row);
}

TEST(SparseSolve, SmallOrdersInClosedForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CSMatrix m;
    CFVector x(3);
    // An empty right side counts as solved, and x shrinks from 3 entries to none.
    EXPECT_EQ(m.Solve(x, CFVector()), CSMatrix::kSolved); // empty b
    EXPECT_EQ(x.Size(), 0u);

    m.Init(1, 1, 0);
    CFVector b1(1);
    b1[0] = 2;
    EXPECT_EQ(m.Solve(x, b1), CSMatrix::kFailed); // no pivot
    m.AddCoeff(0, 0, 0.0);
    EXPECT_EQ(m.Solve(x, b1), CSMatrix::kFailed); // zero pivot
    // The stored 0 and 4 add up to the pivot, hence x = 2 / 4 = 0.5.
    m.AddCoeff(0, 0, 4.0);                        // duplicates sum: pivot 4
    ASSERT_EQ(m.Solve(x, b1), CSMatrix::kSolved);
    EXPECT_EQ(x[0], 0.5);
    m.AddCoeff(0, 0, nan);
    EXPECT_EQ(m.Solve(x, b1), CSMatrix::kFailed); // a NaN pivot is not divided by

    m.Init(2, 2, 0);
    // Add takes the column first, unlike AddCoeff, which takes the row first. The determinant is 1
    // x 4 - 2 x 3 = -2, so x0 = (5 x 4 - 2 x 6) / -2 = -4 and x1 = (1 x 6 - 3 x 5) / -2 = 4.5.
    m.Add(0, 0, 1), m.Add(0, 1, 3), m.Add(1, 0, 2), m.Add(1, 1, 4); // [[1, 2], [3, 4]]
    CFVector b2(2);
    b2[0] = 5, b2[1] = 6;
    ASSERT_EQ(m.Solve(x, b2), CSMatrix::kSolved);
    EXPECT_DOUBLE_EQ(x[0], -4);
    EXPECT_DOUBLE_EQ(x[1], 4.5);
    b2[1] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(m.Solve(x, b2), CSMatrix::kFailed);
    m.Init(2, 2, 0);
    // [[1, 2], [2, 4]] has determinant 4 - 4 = 0.
    m.Add(0, 0, 1), m.Add(0, 1, 2), m.Add(1, 0, 2), m.Add(1, 1, 4);
    // Replaces the infinity, so that the failure comes from the matrix alone.
    b2[1] = 1;
    EXPECT_EQ(m.Solve(x, b2), CSMatrix::kFailed);
    // A failed solve of order 2 leaves zeros in x, so callers have to look at the status to tell
    // this from a real zero solution.
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(x[1], 0);
}

TEST(SparseSolve, SingularAndNonFiniteSystemsFail) {
    std::mt19937 rng(5);
    CSMatrix singular = RandomSPD(30, rng);
    // Drops the coefficients but keeps the order of 30. Column 17 then gets a stored zero: the
    // pattern has a full diagonal and only the value makes the matrix singular.
    singular.ClearColumns();
    for (unsigned j = 0; j < 30; ++j)
        singular.AddCoeff(j, j, j == 17 ? 0.0 : 1.0);
    const CFVector b = RandomVector(30, rng);
    CFVector x;
    EXPECT_EQ(singular.Solve(x, b, false), CSMatrix::kFailed);
    EXPECT_EQ(singular.Solve(x, b, true), CSMatrix::kFailed);

    CSMatrix spd = RandomSPD(30, rng);
    CFVector withNaN = b;
    // The matrix is sound here, so the right side alone must cause the failure; the next solve
    // turns this round, with a finite b and an infinite diagonal entry.
    withNaN[4] = std::nan("");
    EXPECT_EQ(spd.Solve(x, withNaN, true), CSMatrix::kFailed);
    spd.AddCoeff(3, 3, std::numeric_limits<double>::infinity());
    EXPECT_EQ(spd.Solve(x, b, false), CSMatrix::kFailed);
}

TEST(SparseMatrix, ProductsCountEveryStoredCoefficient) {
    CSMatrix m;
    m.Init(2, 2, 0);
    m.AddCoeff(0, 0, 1.0);
    m.AddCoeff(0, 0, 2.0);
    // AddCoeff appends without merging, so the column holds 1 and 2 separately, and the product
    // must count both: (1 + 2) x 1 = 3.
    EXPECT_EQ(m.GetColumn(0).Size(), 2u);
    m.AddCoeff(1, 1, 5.0);
    CFVector x(2), y;
    x[0] = 1, x[1] = 2;
    m.MultiplyVector(x, y);
    EXPECT_EQ(y[0], 3.0);
    EXPECT_EQ(y[1], 10.0);

    // A factor of exactly 1 leaves a column untouched, NaN included.
    CSMatrix s;
    s.Init(1, 2, 0);
    s.AddCoeff(0, 0, std::nan(""));
    s.AddCoeff(0, 1, 2.0);
    CFVector f(2);
    // One factor per column: the second column becomes 2 x 3 = 6.
    f[0] = 1, f[1] = 3;
    s.ScaleColumns(f);
    EXPECT_TRUE(std::isnan(s.GetColumn(0)[0].value));
    EXPECT_EQ(s.GetColumn(1)[0].value, 6.0);

    // An R of the right shape keeps its pattern; coefficients without a product stay as zeros.
    CSMatrix R;
    R.Init(2, 2, 0);
    R.AddCoeff(1, 0, 9.0);
    CSMatrix d;
    d.Init(2, 1, 0);
    d.AddCoeff(0, 0, 2.0);
    // d d^T has a single product, 2 x 2 = 4 at (0, 0). The old 9 in row 1 is reset to 0 but keeps
    // its place, and the new row 0 is appended behind it, so the column is not sorted by row.
    d.MultiplyByTransposed(d, R);
    ASSERT_EQ(R.GetColumn(0).Size(), 2u);
    EXPECT_EQ(R.GetColumn(0)[0].row, 1);
    EXPECT_EQ(R.GetColumn(0)[0].value, 0.0);
    EXPECT_EQ(R.GetColumn(0)[1].value, 4.0);

    // Row-first accumulation and other^T M.
    CSMatrix a;
    a.SetSize(3, 2);
    // AccumulateCoeff adds to a coefficient already stored at that position: 1 + 1 becomes a
    // single 2.
    a.AccumulateCoeff(0, 0, 1), a.AccumulateCoeff(0, 0, 1), a.AccumulateCoeff(2, 1, 3);
    EXPECT_EQ(a.GetColumn(0).Size(), 1u);
    CSMatrix ata;
    a.TransposeTimes(a, ata);
    // An exact zero can be asked for because small integers are multiplied and added without
    // rounding.
    EXPECT_EQ((ToEigen(ata) - SpMat(ToEigen(a).transpose() * ToEigen(a))).norm(), 0.0);

    // A transpose into a reused target holds each entry once.
    CSMatrix at;
    // If the second call did not empty the target first, it would hold four entries instead of
    // two.
    a.Transpose(at), a.Transpose(at);
    EXPECT_EQ(at.GetColumn(0).Size() + at.GetColumn(2).Size(), 2u);
    EXPECT_EQ((ToEigen(at) - SpMat(ToEigen(a).transpose())).norm(), 0.0);

    // M N of rectangular factors, a row stored twice in a column of each: columns sorted by row.
    CSMatrix p, q, pq;
    p.SetSize(4, 3);
    p.AddCoeff(3, 0, 1), p.AddCoeff(1, 0, 2), p.AddCoeff(3, 0, 5), p.AddCoeff(0, 2, -1), p.AddCoeff(2, 1, 4);
    q.SetSize(3, 2);
    q.AddCoeff(2, 0, 3), q.AddCoeff(0, 0, 1), q.AddCoeff(0, 0, 1), q.AddCoeff(1, 1, 2), q.AddCoeff(0, 1, -2);
    // Column 0 of q is 2 in row 0 and 3 in row 2, so column 0 of the product is twice p's column 0
    // plus three times its column 2: -3, 4 and 12 in rows 0, 1 and 3.
    p.Times(q, pq);
    EXPECT_EQ(pq.GetRowCount(), 4u);
    EXPECT_EQ((ToEigen(pq) - SpMat(ToEigen(p) * ToEigen(q))).norm(), 0.0);
    // Strictly rising rows also prove that the repeated ones were merged.
    for (unsigned j = 0; j < pq.GetColumnCount(); ++j)
        for (unsigned k = 1; k < pq.GetColumn(j).Size(); ++k)
            EXPECT_LT(pq.GetColumn(j)[k - 1].row, pq.GetColumn(j)[k].row);
}

TEST(SparseMatrix, CheckedAccessThrows) {
    CFVector v(2);
    try {
        // An index equal to the size is the first one out of range.
        v[2] = 1;
        FAIL();
    } catch (const CCodeEx& e) {
        // The message and file name are compared literally, so rewording either in the vector's
        // check breaks this test.
        EXPECT_EQ(e.message, "Bad index for CFVector (Non Manifold Geometry ?).");
        EXPECT_EQ(e.file, "ormundlib/CSMatrix");
    }
    // The const operator has its own check to pass.
    const CFVector& c = v;
    EXPECT_THROW(c[5], CCodeEx);
}

TEST(ParallelLoop, AnExceptionReachesTheCaller) {
    EXPECT_THROW(ParallelFor(10000, 4096,
                             [](long long i) {
                                 // One iteration out of 10000 throws, and the caller must receive
                                 // that exception with its type intact.
                                 if (i == 7777)
                                     throw std::runtime_error("worker");
                             }),
                 std::runtime_error);
}

} // namespace
} // namespace NOMD
