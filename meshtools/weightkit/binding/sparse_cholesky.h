#pragma once
// L·Lᵀ factorisation of a sparse symmetric positive definite matrix given by the lower triangle of
// its rows, factored once and solved for many right-hand sides.

#include <memory>
#include <utility>
#include <vector>

namespace ZarnSDK::shapecoreBind {

// Per row, (column, value) entries with column ≤ row.
using LowerRows = std::vector<std::vector<std::pair<int, double>>>;

class SparseCholesky {
public:
    // Null when the matrix is not positive definite (or the rows are not sound).
    static std::unique_ptr<SparseCholesky> factor(const LowerRows& rows);
    ~SparseCholesky();
    SparseCholesky(const SparseCholesky&) = delete;
    SparseCholesky& operator=(const SparseCholesky&) = delete;

    // Replaces b, `columns` right-hand sides one after the other, by the solutions of A x = b.
    void solve(std::vector<double>& b, size_t columns = 1);

    struct State;
    explicit SparseCholesky(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

} // namespace ZarnSDK::shapecoreBind
