/*
 * Implements the matrix storage, the products and the linear solvers. The solver overloads for
 * vectors and matrices check sizes, size the result and then hand pointers to one elimination
 * routine that handles several right-hand sides at once. The least-squares versions first reduce
 * their problem to a square system and use the same routine, and GetInverse solves against the
 * identity. Failure shows as false from the solvers and as a 0 x 0 result from the matrix
 * functions.
 */
#include "geometry/float_matrix.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

int NonNegative(int n) {
    return n > 0 ? n : 0;
}

// Each row of the right-hand sides paired with the same row of the solutions.
struct RowPointers {
    std::vector<float*> x;
    std::vector<const float*> b;
    RowPointers(FloatMatrix& solutions, const FloatMatrix& rhs) {
        for (int r = 0; r < rhs.GetNumberOfRows(); ++r) {
            x.push_back(solutions[r]);
            b.push_back(rhs[r]);
        }
    }
};

} // namespace

FloatMatrix::FloatMatrix() : m_data(std::make_unique<std::vector<float>>()) {}

// m_data is sized from m_rows and m_cols, which must therefore stay declared before it. The cast
// makes the product size_t, so it cannot overflow int.
FloatMatrix::FloatMatrix(int rows, int cols, bool /*init*/)
    : m_rows(NonNegative(rows)), m_cols(NonNegative(cols)),
      m_data(std::make_unique<std::vector<float>>(static_cast<std::size_t>(m_rows) * m_cols, 0.0f)) {}

FloatMatrix::FloatMatrix(const FloatMatrix& other)
    : m_rows(other.m_rows), m_cols(other.m_cols),
      m_data(std::make_unique<std::vector<float>>(*other.m_data)) {}

// Copies the elements into the existing vector, which may reallocate, so row pointers taken
// earlier may no longer be valid.
FloatMatrix& FloatMatrix::operator=(const FloatMatrix& other) {
    if (this != &other) {
        *m_data = *other.m_data;
        m_rows = other.m_rows;
        m_cols = other.m_cols;
    }
    return *this;
}

FloatMatrix::~FloatMatrix() = default;

// Elements keep their flat position, not their row and column: a 2 x 2 matrix 1 2 / 3 4 resized to
// 2 x 3 without zeroing becomes 1 2 3 / 4 0 0.
void FloatMatrix::Resize(int rows, int cols, bool zero) {
    m_rows = NonNegative(rows);
    m_cols = NonNegative(cols);
    m_data->resize(static_cast<std::size_t>(m_rows) * m_cols, 0.0f);
    if (zero)
        Initialize(0.0f);
}

void FloatMatrix::Initialize(float v) {
    std::fill(m_data->begin(), m_data->end(), v);
}

void FloatMatrix::SetIdentity(int n) {
    Resize(n, n, true);
    // Runs to m_rows rather than n, because Resize has turned a negative n into 0.
    for (int i = 0; i < m_rows; ++i)
        (*this)(i, i) = 1.0f;
}

void FloatMatrix::ScalarMultiply(float s) {
    for (float& v : *m_data)
        v *= s;
}

void FloatMatrix::GetTranspose(FloatMatrix& out) const {
    // Resizing out would change the row width of the source while it is still being read, so
    // transposing in place works from a copy.
    if (&out == this) {
        const FloatMatrix copy(*this);
        copy.GetTranspose(out);
        return;
    }
    out.Resize(m_cols, m_rows, false);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            out(c, r) = (*this)(r, c);
}

void FloatMatrix::GetInverse(FloatMatrix& out) const {
    const FloatMatrix a(*this); // out may be this matrix
    // Emptied first, so both failure paths leave the 0 x 0 result.
    out.Resize(0, 0, false);
    if (a.m_rows != a.m_cols)
        return;
    FloatMatrix identity, x;
    identity.SetIdentity(a.m_rows);
    // The solver works by rows: row j of x solves a * x_j = e_j and so is column j of the inverse.
    // The transpose puts it in place.
    if (SolveSystem(x, a, identity))
        x.GetTranspose(out);
}

void MatrixMultiply(FloatMatrix& out, const FloatMatrix& a, const FloatMatrix& b) {
    // out is cleared before the inputs are read, so a shared matrix needs a temporary. The nested
    // call has a distinct out and does not recurse again.
    if (&out == &a || &out == &b) {
        FloatMatrix result;
        MatrixMultiply(result, a, b);
        out = result;
        return;
    }
    out.Resize(0, 0, false);
    if (a.GetNumberOfColumns() != b.GetNumberOfRows())
        return;
    const int rows = a.GetNumberOfRows(), cols = b.GetNumberOfColumns(), inner = a.GetNumberOfColumns();
    out.Resize(rows, cols, true);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            float sum = 0;
            for (int k = 0; k < inner; ++k)
                sum += a(i, k) * b(k, j);
            out(i, j) = sum;
        }
}

void MatrixSum(FloatMatrix& out, const FloatMatrix& a, const FloatMatrix& b, float sa, float sb) {
    const int rows = a.GetNumberOfRows(), cols = a.GetNumberOfColumns();
    // On a mismatch an out that is also a or b is emptied too.
    if (rows != b.GetNumberOfRows() || cols != b.GetNumberOfColumns()) {
        out.Resize(0, 0, false);
        return;
    }
    if (out.GetNumberOfRows() != rows || out.GetNumberOfColumns() != cols)
        out.Resize(rows, cols, false);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out(i, j) = sa * a(i, j) + sb * b(i, j);
}

// v must not overlap out, because each out[i] is written while v is still needed for later rows.
void VectorMultiply(float* out, const FloatMatrix& m, const float* v) {
    for (int i = 0; i < m.GetNumberOfRows(); ++i) {
        out[i] = 0;
        for (int j = 0; j < m.GetNumberOfColumns(); ++j)
            out[i] += m(i, j) * v[j];
    }
}

void VectorMultiply(float* out, const float* v, const FloatMatrix& m) {
    for (int i = 0; i < m.GetNumberOfColumns(); ++i) {
        out[i] = 0;
        for (int j = 0; j < m.GetNumberOfRows(); ++j)
            out[i] += v[j] * m(j, i);
    }
}

// Gaussian elimination on a work copy of a with the right-hand sides appended as extra columns.
// Each b[j] and x[j] must have n entries. For rows (0, 2) and (3, 0) with b = (4, 6), the second
// row becomes the first pivot row, and the result is (2, 2).
bool SolveSystem(std::vector<float*>& x, const FloatMatrix& a, std::vector<const float*>& b) {
    const int n = a.GetNumberOfRows();
    const int m = static_cast<int>(b.size());
    if (n == 0 || a.GetNumberOfColumns() != n || m == 0 || x.size() != b.size())
        return false;
    const int width = n + m;
    FloatMatrix work(n, width, true);
    double sumSquares = 0;
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < n; ++c) {
            work(i, c) = a(i, c);
            sumSquares += double(a(i, c)) * a(i, c);
        }
        for (int j = 0; j < m; ++j) {
            work(i, n + j) = b[j][i];
            // b[j][i] has just been read, so x[j] may be the same array as b[j], but not as
            // another b. The zeros also remain if the system proves singular.
            x[j][i] = 0;
        }
    }
    // The smallest accepted pivot, relative to the root mean square of a, so scaling the whole
    // matrix does not change the verdict. For diag(1, 1e-7) it is about 6e-7, and the second pivot
    // is rejected.
    const float tau = static_cast<float>(std::sqrt(sumSquares / (double(n) * n))) * 1.1920929e-6f;
    // A system with non-finite entries has no usable pivot.
    if (!std::isfinite(tau))
        return false;
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    for (int k = 0; k < n; ++k) {
        float best = tau;
        int chosen = -1;
        for (int l = k; l < n; ++l) {
            const float mag = std::fabs(work(perm[l], k));
            // A zero pivot never qualifies, even when every element is zero.
            if (mag >= best && mag > 0) {
                best = mag;
                chosen = l;
            }
        }
        if (chosen < 0)
            return false;
        // Only the indices are swapped; the rows stay where they are, so work must be read through
        // perm from here on.
        std::swap(perm[k], perm[chosen]);
        float* pivotRow = work[perm[k]];
        const double inv = 1.0 / double(pivotRow[k]);
        // Scales the pivot to 1, which is why the back substitution needs no division. inv is
        // taken beforehand because the loop overwrites row[k].
        for (int c = k; c < width; ++c)
            pivotRow[c] = static_cast<float>(double(pivotRow[c]) * inv);
        for (int l = k + 1; l < n; ++l) {
            float* row = work[perm[l]];
            // Copied first, as the loop's first step clears row[k].
            const float w = row[k];
            for (int c = k; c < width; ++c)
                row[c] -= w * pivotRow[c];
        }
    }
    // Goes from the last unknown upwards, since each one needs the solutions x[j][c] with c > h.
    for (int h = n - 1; h >= 0; --h) {
        const float* row = work[perm[h]];
        for (int j = 0; j < m; ++j) {
            float v = row[n + j];
            for (int c = h + 1; c < n; ++c)
                v -= row[c] * x[j][c];
            x[j][h] = v;
        }
    }
    return true;
}

bool SolveSystem(std::vector<float>& x, const FloatMatrix& a, const std::vector<float>& b) {
    const int n = a.GetNumberOfRows();
    if (a.GetNumberOfColumns() != n || static_cast<int>(b.size()) != n)
        return false;
    x.resize(static_cast<std::size_t>(n));
    std::vector<float*> xs{x.data()};
    std::vector<const float*> bs{b.data()};
    return SolveSystem(xs, a, bs);
}

bool SolveSystem(FloatMatrix& x, const FloatMatrix& a, const FloatMatrix& b) {
    const int n = a.GetNumberOfRows();
    if (a.GetNumberOfColumns() != n || b.GetNumberOfColumns() != n)
        return false;
    const FloatMatrix rhs(b); // x may be b
    // x must not be a: this clears x before a is read.
    x.Resize(rhs.GetNumberOfRows(), n, true);
    RowPointers rows(x, rhs);
    return SolveSystem(rows.x, a, rows.b);
}

// Each b[j] needs one entry per row of a, and each x[j] one per column. With a as the column (1,
// 1) and b = (2, 4), the normal matrix is 2 and the right-hand side 6, so x = 3, the mean.
// Linearly dependent columns make the normal matrix singular and give false.
bool LSQSolveSystem(std::vector<float*>& x, const FloatMatrix& a, std::vector<const float*>& b) {
    FloatMatrix at, normal;
    a.GetTranspose(at);
    MatrixMultiply(normal, at, a);
    std::vector<std::vector<float>> atb(b.size(),
                                        std::vector<float>(static_cast<std::size_t>(a.GetNumberOfColumns())));
    // Points into atb, which must keep its size until the solve is done.
    std::vector<const float*> rhs;
    for (std::size_t j = 0; j < b.size(); ++j) {
        VectorMultiply(atb[j].data(), at, b[j]);
        rhs.push_back(atb[j].data());
    }
    return SolveSystem(x, normal, rhs);
}

bool LSQSolveSystem(std::vector<float>& x, const FloatMatrix& a, const std::vector<float>& b) {
    if (static_cast<int>(b.size()) != a.GetNumberOfRows())
        return false;
    x.resize(static_cast<std::size_t>(a.GetNumberOfColumns()));
    std::vector<float*> xs{x.data()};
    std::vector<const float*> bs{b.data()};
    return LSQSolveSystem(xs, a, bs);
}

bool LSQSolveSystem(FloatMatrix& x, const FloatMatrix& a, const FloatMatrix& b) {
    if (b.GetNumberOfColumns() != a.GetNumberOfRows())
        return false;
    const FloatMatrix rhs(b);
    x.Resize(rhs.GetNumberOfRows(), a.GetNumberOfColumns(), true);
    RowPointers rows(x, rhs);
    return LSQSolveSystem(rows.x, a, rows.b);
}
