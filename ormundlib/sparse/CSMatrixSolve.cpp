// The sparse direct solve: the compressed columns of the system with duplicates summed, factorised
// by CHOLMOD on the symmetric path (when the matrix turns out positive definite) or by UMFPACK, both
// with 64-bit indices (the 32-bit ones run out of room at about a million unknowns). The analysis of
// a pattern is kept for the next system of that pattern, and the factors for the next system of the
// same values too: an iteration that changes only the right-hand side solves without factorising.
#include "ormundlib/sparse/CSMatrix.h"

#include <suitesparse/cholmod.h>
#include <suitesparse/umfpack.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace NOMD {

// The symbolic analyses of the last pattern solved through the matrix or one of its copies.
struct CSMatrix::SSolverCache {
    std::mutex mutex;
    using Index = SuiteSparse_long;
    std::vector<Index> starts, rows;
    void* lu = nullptr;                           // UMFPACK symbolic object
    void* numeric = nullptr;                      // UMFPACK factors of the values below
    cholmod_factor* chol = nullptr;               // CHOLMOD analysis, and its factors of the values below
    std::vector<double> factoredLU, factoredChol; // the values the factors are of; empty for none
    bool notPositiveDefinite = false;             // CHOLMOD refused this pattern's last values
    cholmod_common common{};
    bool commonStarted = false;

    SSolverCache() = default;
    SSolverCache(const SSolverCache&) = delete;
    SSolverCache& operator=(const SSolverCache&) = delete;
    ~SSolverCache() {
        Forget();
        if (commonStarted)
            cholmod_l_finish(&common);
    }
    void Forget() {
        ForgetFactors();
        if (lu)
            umfpack_dl_free_symbolic(&lu);
        if (chol)
            cholmod_l_free_factor(&chol, &common);
        lu = nullptr;
        chol = nullptr;
        notPositiveDefinite = false;
    }
    void ForgetFactors() {
        if (numeric)
            umfpack_dl_free_numeric(&numeric);
        numeric = nullptr;
        factoredLU.clear();
        factoredChol.clear();
    }
    cholmod_common& Common() {
        if (!commonStarted) {
            cholmod_l_start(&common);
            common.print = 0;
            common.quick_return_if_not_posdef = 1;
            commonStarted = true;
        }
        return common;
    }
    // Keeps the analyses when the pattern is the one they were made for.
    void Match(const std::vector<Index>& s, const std::vector<Index>& r) {
        if (s == starts && r == rows)
            return;
        Forget();
        starts = s;
        rows = r;
    }
};

namespace {

// Compressed columns (base 0), each sorted by row with the coefficients of one row summed.
void Compress(const CSMatrix& m, unsigned n, std::vector<SuiteSparse_long>& starts,
              std::vector<SuiteSparse_long>& rows, std::vector<double>& values) {
    starts.assign(n + 1, 0);
    std::size_t nnz = 0;
    for (unsigned j = 0; j < n; ++j)
        nnz += m.GetColumn(j).Size();
    rows.clear();
    values.clear();
    rows.reserve(nnz);
    values.reserve(nnz);
    std::vector<CSMatrix::SCoeff> col;
    for (unsigned j = 0; j < n; ++j) {
        const CSMatrix::CSVector& c = m.GetColumn(j);
        col.assign(c.begin(), c.end());
        const auto byRow = [](const CSMatrix::SCoeff& a, const CSMatrix::SCoeff& b) {
            return unsigned(a.row) < unsigned(b.row);
        };
        if (!std::is_sorted(col.begin(), col.end(), byRow))
            std::stable_sort(col.begin(), col.end(), byRow);
        for (std::size_t k = 0; k < col.size(); ++k) {
            if (k > 0 && col[k].row == col[k - 1].row)
                values.back() += col[k].value;
            else
                rows.push_back(col[k].row), values.push_back(col[k].value);
        }
        starts[j + 1] = SuiteSparse_long(rows.size());
    }
}

int FromUmfpack(int status) {
    if (status == UMFPACK_OK)
        return CSMatrix::kSolved;
    return status == UMFPACK_ERROR_out_of_memory ? CSMatrix::kOutOfMemory : CSMatrix::kFailed;
}

// kSolved, kOutOfMemory, kFailed, or -1 when the matrix is not positive definite.
int SolveCholesky(CSMatrix::SSolverCache& cache, unsigned n, std::vector<double>& values,
                  const std::vector<CFVector>& bs, std::vector<std::vector<double>>& outs) {
    cholmod_common& cc = cache.Common();
    cholmod_sparse A{};
    A.nrow = A.ncol = n;
    A.nzmax = values.size();
    A.p = cache.starts.data();
    A.i = cache.rows.data();
    A.x = values.data();
    A.stype = 1; // the upper triangle; the matrix is symmetric
    A.itype = CHOLMOD_LONG;
    A.xtype = CHOLMOD_REAL;
    A.dtype = CHOLMOD_DOUBLE;
    A.sorted = 1;
    A.packed = 1;
    if (!cache.chol) {
        cache.chol = cholmod_l_analyze(&A, &cc);
        if (!cache.chol)
            return cc.status == CHOLMOD_OUT_OF_MEMORY ? CSMatrix::kOutOfMemory : CSMatrix::kFailed;
    }
    if (cache.factoredChol != values) {
        cache.factoredChol.clear();
        if (!cholmod_l_factorize(&A, cache.chol, &cc))
            return cc.status == CHOLMOD_OUT_OF_MEMORY ? CSMatrix::kOutOfMemory : CSMatrix::kFailed;
        if (cc.status == CHOLMOD_NOT_POSDEF || cache.chol->minor < std::size_t(n))
            return -1;
        cache.factoredChol = values;
    }
    outs.resize(bs.size());
    for (std::size_t i = 0; i < bs.size(); ++i) {
        cholmod_dense B{};
        B.nrow = n;
        B.ncol = 1;
        B.nzmax = n;
        B.d = n;
        B.x = const_cast<double*>(bs[i].Data());
        B.xtype = CHOLMOD_REAL;
        B.dtype = CHOLMOD_DOUBLE;
        cholmod_dense* X = cholmod_l_solve(CHOLMOD_A, cache.chol, &B, &cc);
        if (!X)
            return cc.status == CHOLMOD_OUT_OF_MEMORY ? CSMatrix::kOutOfMemory : CSMatrix::kFailed;
        const double* x = static_cast<const double*>(X->x);
        outs[i].assign(x, x + n);
        cholmod_l_free_dense(&X, &cc);
    }
    return CSMatrix::kSolved;
}

int SolveLU(CSMatrix::SSolverCache& cache, unsigned n, const std::vector<double>& values,
            const std::vector<CFVector>& bs, std::vector<std::vector<double>>& outs) {
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_dl_defaults(control);
    if (!cache.lu) {
        const SuiteSparse_long status = umfpack_dl_symbolic(n, n, cache.starts.data(), cache.rows.data(),
                                                            values.data(), &cache.lu, control, info);
        if (status != UMFPACK_OK) {
            cache.lu = nullptr;
            return FromUmfpack(int(status));
        }
    }
    SuiteSparse_long status = UMFPACK_OK;
    if (!cache.numeric || cache.factoredLU != values) {
        if (cache.numeric)
            umfpack_dl_free_numeric(&cache.numeric);
        cache.numeric = nullptr;
        cache.factoredLU.clear();
        status = umfpack_dl_numeric(cache.starts.data(), cache.rows.data(), values.data(), cache.lu,
                                    &cache.numeric, control, info);
        if (status != UMFPACK_OK) { // a singular matrix is a warning of UMFPACK's, a failure here
            if (cache.numeric)
                umfpack_dl_free_numeric(&cache.numeric);
            cache.numeric = nullptr;
            return FromUmfpack(int(status));
        }
        cache.factoredLU = values;
    }
    outs.resize(bs.size());
    for (std::size_t i = 0; i < bs.size() && status == UMFPACK_OK; ++i) {
        outs[i].assign(n, 0.0);
        status = umfpack_dl_solve(UMFPACK_A, cache.starts.data(), cache.rows.data(), values.data(),
                                  outs[i].data(), bs[i].Data(), cache.numeric, control, info);
    }
    return FromUmfpack(int(status));
}

} // namespace

int CSMatrix::SolveSparse(std::vector<CFVector>& xs, const std::vector<CFVector>& bs, bool symmetric) {
    const unsigned n = bs[0].Size();
    try {
        if (symmetric)
            SortColumns();
        std::vector<SuiteSparse_long> starts, rowIDs;
        std::vector<double> values;
        Compress(*this, n, starts, rowIDs, values);
        if (!cache)
            cache = std::make_shared<SSolverCache>();
        std::lock_guard<std::mutex> lock(cache->mutex);
        cache->Match(starts, rowIDs);
        std::vector<std::vector<double>> outs;
        int result = -1;
        if (symmetric && !cache->notPositiveDefinite) {
            result = SolveCholesky(*cache, n, values, bs, outs);
            cache->notPositiveDefinite = result == -1;
        }
        if (result == -1)
            result = SolveLU(*cache, n, values, bs, outs);
        if (result != kSolved)
            return result;
        for (const std::vector<double>& out : outs)
            for (const double v : out)
                if (!std::isfinite(v))
                    return kFailed;
        for (std::size_t k = 0; k < xs.size(); ++k)
            for (unsigned i = 0; i < n && i < xs[k].Size(); ++i)
                xs[k].Set(i, outs[k][i]);
        return kSolved;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

} // namespace NOMD
