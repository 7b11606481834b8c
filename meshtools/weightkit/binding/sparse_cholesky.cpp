/*
 * Solves sparse symmetric systems through CHOLMOD. The rows pass through a triplet list and a
 * compressed matrix into a factor, and only that factor is kept, together with its workspace.
 * Solving reuses it for further right-hand sides, so a changed matrix needs a new object.
 */
#include "meshtools/weightkit/binding/sparse_cholesky.h"

#include <suitesparse/cholmod.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace ZarnSDK::shapecoreBind {

// Each factorisation has a workspace of its own, so that binds on several threads share nothing.
struct SparseCholesky::State {
    State() { cholmod_start(&common); }
    ~State() {
        // The factor goes first, since freeing it still needs the workspace that the next call
        // closes.
        if (factor)
            cholmod_free_factor(&factor, &common);
        cholmod_finish(&common);
    }
    cholmod_common common;
    cholmod_factor* factor = nullptr;
    size_t n = 0;
};

SparseCholesky::SparseCholesky(std::unique_ptr<State> state) : state_(std::move(state)) {}
SparseCholesky::~SparseCholesky() = default;

std::unique_ptr<SparseCholesky> SparseCholesky::factor(const LowerRows& rows) {
    auto state = std::make_unique<State>();
    cholmod_common& c = state->common;
    c.print = 0;
    c.error_handler = nullptr;
    const size_t n = rows.size();
    size_t entries = 0;
    for (const auto& row : rows)
        entries += row.size();
    // The -1 marks the matrix as symmetric with its lower triangle stored, so an entry at (3, 1)
    // also stands for (1, 3).
    cholmod_triplet* t = cholmod_allocate_triplet(n, n, entries, -1, CHOLMOD_REAL, &c);
    if (!t)
        return nullptr;
    auto* ti = static_cast<int*>(t->i);
    auto* tj = static_cast<int*>(t->j);
    auto* tx = static_cast<double*>(t->x);
    size_t k = 0;
    for (size_t r = 0; r < n; ++r) {
        for (const auto& [column, value] : rows[r]) {
            if (column < 0 || size_t(column) > r) {
                cholmod_free_triplet(&t, &c);
                return nullptr;
            }
            ti[k] = int(r);
            tj[k] = column;
            tx[k] = value;
            ++k;
        }
    }
    t->nnz = k;
    // Entries that name the same cell twice are summed in this conversion.
    cholmod_sparse* a = cholmod_triplet_to_sparse(t, k, &c);
    cholmod_free_triplet(&t, &c);
    if (!a)
        return nullptr;
    state->factor = cholmod_analyze(a, &c);
    // Factorize can return true after stopping at a bad pivot, so status and minor are checked
    // too: a stop at column 3 leaves minor at 3, below n.
    const bool ok = state->factor && cholmod_factorize(a, state->factor, &c) && c.status == CHOLMOD_OK &&
                    state->factor->minor == n;
    cholmod_free_sparse(&a, &c);
    if (!ok)
        return nullptr;
    state->n = n;
    return std::make_unique<SparseCholesky>(std::move(state));
}

void SparseCholesky::solve(std::vector<double>& b, size_t columns) {
    cholmod_common& c = state_->common;
    const size_t n = state_->n;
    if (b.size() != n * columns)
        throw std::invalid_argument("right-hand sides of the wrong size");
    if (n == 0 || columns == 0)
        return;
    cholmod_dense* rhs = cholmod_allocate_dense(n, columns, n, CHOLMOD_REAL, &c);
    if (!rhs)
        throw std::bad_alloc();
    std::memcpy(rhs->x, b.data(), b.size() * sizeof(double));
    cholmod_dense* x = cholmod_solve(CHOLMOD_A, state_->factor, rhs, &c);
    // Freed before the check below, so that the throw does not leak it.
    cholmod_free_dense(&rhs, &c);
    if (!x)
        throw std::bad_alloc();
    std::memcpy(b.data(), x->x, b.size() * sizeof(double));
    cholmod_free_dense(&x, &c);
}

} // namespace ZarnSDK::shapecoreBind
