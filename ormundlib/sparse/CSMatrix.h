#pragma once
// Sparse matrix stored by columns, assembled coefficient by coefficient, combined into normal
// equations and solved for one right-hand side. Column j of the matrix multiplies variable j of the
// system Solve solves. The appending operations do not merge coefficients of the same row: products
// and the solve count every stored coefficient (duplicates add up). Orders 1 and 2 are solved in
// closed form, larger systems by a sparse direct factorisation (Cholesky on the symmetric path when
// the matrix is positive definite, LU otherwise); copies of a matrix share the symbolic analysis of
// their pattern, so a system rebuilt on the same pattern is not analysed again.

#include "ormundlib/sparse/CFVector.h"
#include "ormundlib/uvsolve_export.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NOMD {

// A growable array whose storage grows to n * 3 / 2 + 1 when n exceeds it and never shrinks.
template <class T>
class CFastVector {
public:
    CFastVector() = default;
    CFastVector(const CFastVector& o) { *this = o; }
    CFastVector& operator=(const CFastVector& o) {
        if (this != &o) {
            Grow(o.count);
            for (unsigned i = 0; i < o.count; ++i)
                elements[i] = o.elements[i];
            count = o.count;
        }
        return *this;
    }
    CFastVector(CFastVector&&) noexcept = default;
    CFastVector& operator=(CFastVector&&) noexcept = default;

    unsigned Size() const { return count; }
    unsigned Capacity() const { return capacity; }
    T& operator[](unsigned i) { return elements[i]; }
    const T& operator[](unsigned i) const { return elements[i]; }
    T* begin() { return elements.get(); }
    T* end() { return elements.get() + count; }
    const T* begin() const { return elements.get(); }
    const T* end() const { return elements.get() + count; }
    void SetCount(unsigned n) {
        Grow(n);
        count = n;
    }
    void Push(const T& v) {
        Grow(count + 1);
        elements[count++] = v;
    }
    // Exactly n when the storage is smaller.
    void Reserve(unsigned n) {
        if (n > capacity)
            Reallocate(n);
    }

private:
    void Grow(unsigned n) {
        if (n > capacity)
            Reallocate(n * 3 / 2 + 1);
    }
    void Reallocate(unsigned n) {
        auto fresh = std::make_unique<T[]>(n);
        for (unsigned i = 0; i < count; ++i)
            fresh[i] = elements[i];
        elements = std::move(fresh);
        capacity = n;
    }

    std::unique_ptr<T[]> elements;
    unsigned count = 0;
    unsigned capacity = 0;
};

class UVSOLVE_EXPORT CSMatrix {
public:
    struct SCoeff {
        std::int32_t row = 0;
        double value = 0;
    };
    // One column.
    class UVSOLVE_EXPORT CSVector : public CFastVector<SCoeff> {
    public:
        void PushCoeff(int row, double value) { Push({row, value}); }
        // The first coefficient of the row gets the value (appended when absent).
        void SetCoeff(int row, double value);
        // Adds to the first coefficient of the row (appended when absent).
        void Accumulate(int row, double value);
        // The first coefficient of the row, or null.
        const SCoeff* Find(int row) const;
    };
    // Where the symbolic analyses of one pattern live; shared by copies.
    struct SSolverCache;

    // Results of Solve.
    enum : int { kSolved = 0, kOutOfMemory = 1, kFailed = 2 };

    CSMatrix();
    CSMatrix(const CSMatrix& other);
    CSMatrix& operator=(const CSMatrix& other);
    CSMatrix(CSMatrix&&) noexcept;
    CSMatrix& operator=(CSMatrix&&) noexcept;
    ~CSMatrix();

    void SetSize(unsigned rows, unsigned columns);
    // Every column emptied (storage kept), resized, reserved; row count := rows.
    void Init(unsigned rows, unsigned columns, unsigned reservePerColumn);
    void ClearColumns();
    // The pattern stays.
    void ZeroValues();
    unsigned GetRowCount() const { return rows; }
    unsigned GetColumnCount() const { return unsigned(columns.size()); }
    const CSVector& GetColumn(unsigned j) const { return columns[j]; }
    CSVector& GetColumn(unsigned j) { return columns[j]; }

    // Appending, without looking for a coefficient of the same row.
    void AddCoeff(unsigned row, unsigned column, double value) { columns[column].PushCoeff(int(row), value); }
    void Add(unsigned column, unsigned row, double value) { columns[column].PushCoeff(int(row), value); }
    // Adds into the coefficient at (row, column), inserting it when absent (row first).
    void AccumulateCoeff(unsigned row, unsigned column, double value) {
        columns[column].Accumulate(int(row), value);
    }
    // (i, j) and (j, i) := value, each on the first coefficient of its row.
    void SetSym(unsigned i, unsigned j, double value);

    // y := M x (checked writes into y).
    void MultiplyVector(const CFVector& x, CFVector& y) const;
    // y := M^T x.
    void MultiplyTransposedVector(const CFVector& x, CFVector& y) const;
    void TransposeTimesVector(const CFVector& x, CFVector& y) const { MultiplyTransposedVector(x, y); }
    // R := M N^T, keeping R's pattern when it already has the shape.
    void MultiplyByTransposed(const CSMatrix& N, CSMatrix& R) const;
    // R := M N.
    void Times(const CSMatrix& N, CSMatrix& R) const;
    // result := other^T M.
    void TransposeTimes(const CSMatrix& other, CSMatrix& result) const;
    void ScaleColumns(const CFVector& s);
    void ScaleRows(const CFVector& s);
    void Transpose(CSMatrix& T) const;
    // Sorts every column by row (stable) and exports the compressed-column arrays with the given
    // index base; the caller owns them (free() with useMalloc, delete[] otherwise).
    void ToCompressedArrays(double*& values, int*& starts, int*& indices, int base, bool useMalloc);

    // Solves M x = b for a square M of the order of b; kSolved, kOutOfMemory or kFailed (singular,
    // non-finite coefficients, right-hand side or solution, or any solver error). In symmetric mode
    // the columns end sorted by row.
    int Solve(CFVector& x, const CFVector& b, bool symmetric = false);
    int SolveDirect(CFVector& x, const CFVector& b, bool symmetric);
    // The same for several right-hand sides of one order, factorising once.
    int SolveSeveral(std::vector<CFVector>& xs, const std::vector<CFVector>& bs, bool symmetric);

private:
    void SortColumns();
    // Some coefficient of the first n columns is not finite.
    bool HasNonFiniteCoeff(unsigned n) const;
    int SolveSparse(std::vector<CFVector>& xs, const std::vector<CFVector>& bs, bool symmetric);

    unsigned rows = 0;
    std::vector<CSVector> columns;
    std::shared_ptr<SSolverCache> cache;
};

} // namespace NOMD
