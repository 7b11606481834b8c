// The heat map of the armadillo with a chain of 20 joints against the bare sparse Cholesky it rests
// on: one factorisation of a matrix of the same size and pattern and one solve per heat source.

#include "bench/ratio_reporter.h"
#include "meshtools/weightkit/binding/strategies.h"
#include "meshtools/weightkit/tests/test_meshes.h"

#include <benchmark/benchmark.h>
#include <suitesparse/cholmod.h>

namespace {

using namespace ZarnSDK::shapecoreBind;

constexpr int kJoints = 20;

struct Armadillo {
    Armadillo() {
        const auto off = weightkit_test::ReadOff(weightkit_test::CgalMesh("armadillo.off"));
        mesh = weightkit_test::ToBindMesh(off);
        skeleton = weightkit_test::SlabChain(off, kJoints, 1);
        prepareForBind(mesh, skeleton, BindKind::Heatmap);
    }
    BindMesh mesh;
    BindSkeleton skeleton;
};

Armadillo& Shared() {
    static Armadillo a;
    return a;
}

void BM_HeatmapBind(benchmark::State& state) {
    Armadillo& a = Shared();
    Algorithm::HeatmapOptions options;
    options.falloff = 0.2f;
    weightkit_test::QuietProgress quiet;
    size_t lists = 0;
    for (auto _ : state) {
        const WeightLists w = Algorithm::HeatmapBind().Bind(a.mesh, a.skeleton, &options, &quiet);
        lists = w.size();
        benchmark::DoNotOptimize(w.data());
    }
    state.counters["vertices"] = double(lists);
}
BENCHMARK(BM_HeatmapBind)->Unit(benchmark::kMillisecond);

// The graph Laplacian of the mesh plus the identity (the heat system's size and pattern), factored by
// CHOLMOD and solved once per source: a chain of 20 joints has 20 sources.
void BM_CholmodFactorAndSolves(benchmark::State& state) {
    Armadillo& a = Shared();
    cholmod_common c;
    cholmod_start(&c);
    const size_t n = a.mesh.vertices.size();
    size_t entries = 0;
    for (size_t v = 0; v < n; ++v)
        for (auto w : a.mesh.vertexNeighbours[v])
            entries += w < v ? 1 : 0;
    cholmod_triplet* t = cholmod_allocate_triplet(n, n, entries + n, -1, CHOLMOD_REAL, &c);
    auto* ti = static_cast<int*>(t->i);
    auto* tj = static_cast<int*>(t->j);
    auto* tx = static_cast<double*>(t->x);
    size_t k = 0;
    for (size_t v = 0; v < n; ++v) {
        for (auto w : a.mesh.vertexNeighbours[v]) {
            if (w < v) {
                ti[k] = int(v), tj[k] = int(w), tx[k] = -1.0;
                ++k;
            }
        }
        ti[k] = int(v), tj[k] = int(v), tx[k] = 1.0 + double(a.mesh.vertexNeighbours[v].size());
        ++k;
    }
    t->nnz = k;
    cholmod_sparse* matrix = cholmod_triplet_to_sparse(t, k, &c);
    cholmod_free_triplet(&t, &c);
    cholmod_dense* b = cholmod_ones(n, 1, CHOLMOD_REAL, &c);
    for (auto _ : state) {
        cholmod_factor* factor = cholmod_analyze(matrix, &c);
        cholmod_factorize(matrix, factor, &c);
        for (int s = 0; s < kJoints; ++s) {
            cholmod_dense* x = cholmod_solve(CHOLMOD_A, factor, b, &c);
            benchmark::DoNotOptimize(x->x);
            cholmod_free_dense(&x, &c);
        }
        cholmod_free_factor(&factor, &c);
    }
    cholmod_free_dense(&b, &c);
    cholmod_free_sparse(&matrix, &c);
    cholmod_finish(&c);
}
BENCHMARK(BM_CholmodFactorAndSolves)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_HeatmapBind", "BM_CholmodFactorAndSolves", bench::AtMost(2)}});
}
