/*
 * Stores coefficients as per-column lists, multiplies and transposes them, and solves square
 * systems by closed formulas or the sparse solver. Appending may leave several coefficients on one
 * row; products and solves add them up, while the lookups stop at the first. Solve goes through
 * SolveDirect, which answers orders 0 to 2 itself and passes larger ones to SolveSparse;
 * SolveSeveral takes the same two routes. In Times, MultiplyByTransposed and Transpose the result
 * must be another object than the operands, because it is emptied or zeroed first.
 */
#include "ormundlib/sparse/CSMatrix.h"

#include "ormundlib/util/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>

namespace NOMD {

// Later duplicates of the row keep their values and still count: with 1 and 2 stored on row 3,
// setting 5 makes the row sum to 7.
void CSMatrix::CSVector::SetCoeff(int row, double value) {
    for (SCoeff& c : *this)
        if (c.row == row) {
            c.value = value;
            return;
        }
    PushCoeff(row, value);
}

void CSMatrix::CSVector::Accumulate(int row, double value) {
    for (SCoeff& c : *this)
        if (c.row == row) {
            c.value += value;
            return;
        }
    PushCoeff(row, value);
}

// The pointer goes into the column's storage, so a push that makes the column grow invalidates it.
const CSMatrix::SCoeff* CSMatrix::CSVector::Find(int row) const {
    for (const SCoeff& c : *this)
        if (c.row == row)
            return &c;
    return nullptr;
}

CSMatrix::CSMatrix() = default;
// A copy shares the solver cache only if one exists already; SolveSparse creates it, so a matrix
// copied before its first sparse solve gets its own.
CSMatrix::CSMatrix(const CSMatrix& other) = default;
CSMatrix& CSMatrix::operator=(const CSMatrix& other) = default;
CSMatrix::CSMatrix(CSMatrix&&) noexcept = default;
CSMatrix& CSMatrix::operator=(CSMatrix&&) noexcept = default;
CSMatrix::~CSMatrix() = default;

// Surviving columns keep their coefficients, including those on rows at or beyond a smaller new
// row count.
void CSMatrix::SetSize(unsigned rows_, unsigned columnCount) {
    columns.resize(columnCount);
    rows = rows_;
}

void CSMatrix::Init(unsigned rows_, unsigned columnCount, unsigned reservePerColumn) {
    ClearColumns();
    columns.resize(columnCount);
    if (reservePerColumn)
        for (CSVector& c : columns)
            c.Reserve(reservePerColumn);
    rows = rows_;
}

void CSMatrix::ClearColumns() {
    for (CSVector& c : columns)
        c.SetCount(0);
}

void CSMatrix::ZeroValues() {
    for (CSVector& c : columns)
        for (SCoeff& k : c)
            k.value = 0;
}

void CSMatrix::SetSym(unsigned i, unsigned j, double value) {
    columns[j].SetCoeff(int(i), value);
    columns[i].SetCoeff(int(j), value);
}

// x may be shorter than the column count, the absent variables counting as zero, but not longer,
// since columns[j] is unchecked. y must not be x, which would be zeroed before it is read.
void CSMatrix::MultiplyVector(const CFVector& x, CFVector& y) const {
    if (y.Size() != rows)
        y.Reset(rows);
    y.Zero();
    for (unsigned j = 0; j < x.Size(); ++j)
        for (const SCoeff& c : columns[j])
            y[unsigned(c.row)] += x[j] * c.value;
}

void CSMatrix::MultiplyTransposedVector(const CFVector& x, CFVector& y) const {
    if (y.Size() != GetColumnCount())
        y.Resize(GetColumnCount());
    for (unsigned j = 0; j < GetColumnCount(); ++j) {
        double s = 0;
        for (const SCoeff& c : columns[j])
            s += c.value * x[unsigned(c.row)];
        y.Set(j, s);
    }
}

// Column i of both matrices contributes the products of its entries: 2 on row 0 here and 3 on row
// 1 of N add 6 to R(0, 1). R is square of this matrix's row count, so N's rows must lie below it
// and N needs at least as many columns as this matrix.
void CSMatrix::MultiplyByTransposed(const CSMatrix& N, CSMatrix& R) const {
    if (R.GetColumnCount() != rows || R.rows != rows) {
        R.ClearColumns();
        R.columns.resize(rows);
        R.rows = rows;
    }
    // A kept pattern may hold entries that receive no product this time; they stay as stored
    // zeros.
    R.ZeroValues();
    for (unsigned i = 0; i < GetColumnCount(); ++i)
        for (const SCoeff& m : columns[i])
            for (const SCoeff& n : N.columns[i])
                R.columns[unsigned(n.row)].Accumulate(m.row, m.value * n.value);
}

void CSMatrix::Times(const CSMatrix& N, CSMatrix& R) const {
    R.Init(rows, N.GetColumnCount(), 0);
    // Each column summed in a dense accumulator, its rows listed once and in order: a search
    // through the column per product made the normal equations of large meshes slow.
    std::vector<double> sum(rows, 0.0);
    // mark[r] is the last column that used row r; the initial ~0u matches no column, so sum[r] is
    // reset on first use and no full clearing per column is needed.
    std::vector<unsigned> mark(rows, ~0u), touched;
    for (unsigned j = 0; j < N.GetColumnCount(); ++j) {
        touched.clear();
        for (const SCoeff& n : N.columns[j])
            if (unsigned(n.row) < GetColumnCount())
                for (const SCoeff& m : columns[unsigned(n.row)]) {
                    const unsigned r = unsigned(m.row);
                    if (r >= rows)
                        continue;
                    if (mark[r] != j) {
                        mark[r] = j;
                        sum[r] = 0;
                        touched.push_back(r);
                    }
                    // If N's column holds 2 on row 0 and 3 on row 1, and columns 0 and 1 here hold
                    // 1 and 5 on row 4, sum[4] ends at 2 + 15 = 17, as one coefficient.
                    sum[r] += m.value * n.value;
                }
        std::sort(touched.begin(), touched.end());
        CSVector& out = R.columns[j];
        out.Reserve(unsigned(touched.size()));
        // Sums that cancel to zero are stored too, so the pattern depends on the operands'
        // patterns alone and the cached symbolic analysis can still match.
        for (const unsigned r : touched)
            out.PushCoeff(int(r), sum[r]);
    }
}

void CSMatrix::TransposeTimes(const CSMatrix& other, CSMatrix& result) const {
    // (other^T M)(i, j) = sum over k of other(k, i) M(k, j): the rows of other are needed.
    CSMatrix otherT;
    other.Transpose(otherT);
    otherT.Times(*this, result);
}

// Solving the scaled system gives unknowns divided by s: with s[j] = 2, a solved 3 stands for 6 in
// the original variable.
void CSMatrix::ScaleColumns(const CFVector& s) {
    for (unsigned j = 0; j < GetColumnCount(); ++j) {
        const double f = s[j];
        if (f == 1.0)
            continue;
        for (SCoeff& c : columns[j])
            c.value *= f;
    }
}

// A right-hand side has to be scaled by the same factors for the solution to stay the same.
void CSMatrix::ScaleRows(const CFVector& s) {
    for (CSVector& col : columns)
        for (SCoeff& c : col)
            c.value *= s[unsigned(c.row)];
}

void CSMatrix::Transpose(CSMatrix& T) const {
    if (T.GetColumnCount() != rows || T.rows != GetColumnCount()) {
        T.ClearColumns();
        T.columns.resize(rows);
        T.rows = GetColumnCount();
    }
    // Emptied, not zeroed: the entries are pushed, so a reused target would grow by a copy each time.
    T.ClearColumns();
    // Since j ascends, each column of T comes out sorted by row, whatever the order here.
    for (unsigned j = 0; j < GetColumnCount(); ++j)
        for (const SCoeff& c : columns[j])
            T.columns[unsigned(c.row)].PushCoeff(int(j), c.value);
}

void CSMatrix::SortColumns() {
    const auto byRow = [](const SCoeff& a, const SCoeff& b) { return unsigned(a.row) < unsigned(b.row); };
    // Sorted columns (products come sorted) need no thread team: on a busy machine its start and
    // barrier cost more than the check.
    if (std::all_of(columns.begin(), columns.end(),
                    [&](const CSVector& col) { return std::is_sorted(col.begin(), col.end(), byRow); }))
        return;
    ParallelFor(static_cast<long long>(columns.size()), 4096, [&](long long j) {
        CSVector& col = columns[std::size_t(j)];
        if (std::is_sorted(col.begin(), col.end(), byRow))
            return;
        std::vector<SCoeff> tmp(col.begin(), col.end());
        // Stability keeps duplicates of a row in insertion order, and so the order in which they
        // are later summed. Each iteration touches its own column, so no lock is needed.
        std::stable_sort(tmp.begin(), tmp.end(), byRow);
        std::copy(tmp.begin(), tmp.end(), col.begin());
    });
}

// Duplicates are exported separately, not merged. Columns of 2, 0 and 1 coefficients with base 1
// give starts 1, 3, 3, 4. The coefficient count plus base must fit in an int.
void CSMatrix::ToCompressedArrays(double*& values, int*& starts, int*& indices, int base, bool useMalloc) {
    SortColumns();
    std::size_t nnz = 0;
    for (const CSVector& c : columns)
        nnz += c.Size();
    const std::size_t n = columns.size();
    if (useMalloc) {
        // At least one element is requested because malloc(0) may return null, which the test
        // below would take for exhausted memory.
        values = static_cast<double*>(std::malloc(std::max<std::size_t>(1, nnz) * sizeof(double)));
        indices = static_cast<int*>(std::malloc(std::max<std::size_t>(1, nnz) * sizeof(int)));
        starts = static_cast<int*>(std::malloc((n + 1) * sizeof(int)));
        if (!values || !indices || !starts) {
            std::free(values), std::free(indices), std::free(starts);
            throw std::bad_alloc();
        }
    } else {
        values = new double[nnz];
        indices = new int[nnz];
        starts = new int[n + 1];
    }
    std::size_t k = 0;
    for (std::size_t j = 0; j < n; ++j) {
        starts[j] = base + int(k);
        for (const SCoeff& c : columns[j]) {
            values[k] = c.value;
            indices[k] = base + c.row;
            ++k;
        }
    }
    starts[n] = base + int(nnz);
}

bool CSMatrix::HasNonFiniteCoeff(unsigned n) const {
    // The bound matters because SolveDirect and SolveSeveral call this before they reject an n
    // above the column count.
    for (unsigned j = 0; j < std::min(n, GetColumnCount()); ++j)
        for (const SCoeff& c : columns[j])
            if (!std::isfinite(c.value))
                return true;
    return false;
}

int CSMatrix::Solve(CFVector& x, const CFVector& b, bool symmetric) {
    return SolveDirect(x, b, symmetric);
}

namespace {

// The sum of the coefficients at (row, column), duplicates counted as the products count them;
// whether there is any.
double SumAt(const CSMatrix& m, unsigned row, unsigned column, bool* present = nullptr) {
    double s = 0;
    bool any = false;
    for (const CSMatrix::SCoeff& c : m.GetColumn(column))
        if (c.row == int(row))
            s += c.value, any = true;
    if (present)
        *present = any;
    return s;
}

} // namespace

int CSMatrix::SolveDirect(CFVector& x, const CFVector& b, bool symmetric) {
    if (x.Size() != GetColumnCount())
        x.Reset(GetColumnCount());
    // The order of the system is the length of b, not the column count; columns beyond it take no
    // part.
    const unsigned n = b.Size();
    if (n == 0)
        return kSolved;
    // A coefficient, right-hand side or solution that is not finite is a failure: the callers keep
    // their previous layout on failure, never a NaN one.
    if (b.HasNonFinite() || HasNonFiniteCoeff(n) || n > GetColumnCount())
        return kFailed;
    if (n == 1) {
        x.Reset(1);
        bool present = false;
        const double pivot = SumAt(*this, 0, 0, &present);
        if (!present || pivot == 0)
            return kFailed;
        const double r = b[0] / pivot;
        if (!std::isfinite(r))
            return kFailed;
        x[0] = r;
        return kSolved;
    }
    if (n == 2) {
        x.Reset(2);
        const double m00 = SumAt(*this, 0, 0), m01 = SumAt(*this, 0, 1);
        const double m10 = SumAt(*this, 1, 0), m11 = SumAt(*this, 1, 1);
        // Cramer's rule: rows (2, 1) and (1, 3) with b = (5, 10) give det 5, x0 = (15 - 10) / 5 =
        // 1 and x1 = (20 - 5) / 5 = 3. A tiny det passes this test, and an overflow it causes is
        // caught by the finiteness check.
        const double det = m00 * m11 - m10 * m01;
        if (det == 0)
            return kFailed;
        const double x0 = (b[0] * m11 - m01 * b[1]) / det, x1 = (b[1] * m00 - m10 * b[0]) / det;
        if (!std::isfinite(x0) || !std::isfinite(x1))
            return kFailed;
        x[0] = x0;
        x[1] = x1;
        return kSolved;
    }
    // SolveSparse writes into xs only after the whole result proved finite, so on failure the
    // values copied in here come back unchanged.
    std::vector<CFVector> xs{x};
    const int result = SolveSparse(xs, {b}, symmetric);
    x = std::move(xs[0]);
    return result;
}

int CSMatrix::SolveSeveral(std::vector<CFVector>& xs, const std::vector<CFVector>& bs, bool symmetric) {
    xs.resize(bs.size());
    if (bs.empty())
        return kSolved;
    const unsigned n = bs[0].Size();
    // Orders below 3 have no factorisation to share, so they are solved one by one; a failure
    // stops the loop with the earlier solutions already written.
    if (n < 3) {
        for (std::size_t i = 0; i < bs.size(); ++i)
            if (const int r = SolveDirect(xs[i], bs[i], symmetric); r != kSolved)
                return r;
        return kSolved;
    }
    for (std::size_t i = 0; i < bs.size(); ++i) {
        if (xs[i].Size() != GetColumnCount())
            xs[i].Reset(GetColumnCount());
        // Equal lengths are required because SolveSparse takes the order from bs[0] and the
        // solvers read that many values from each right-hand side through a raw pointer.
        if (bs[i].Size() != n || bs[i].HasNonFinite())
            return kFailed;
    }
    if (HasNonFiniteCoeff(n) || n > GetColumnCount())
        return kFailed;
    return SolveSparse(xs, bs, symmetric);
}

} // namespace NOMD
