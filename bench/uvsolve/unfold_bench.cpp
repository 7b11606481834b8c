// The solvers against CGAL's parameterizers on the same cut mesh, in the same run: Unfold without
// the Optimize pass on 10^5- and 10^6-triangle disks (a hemisphere's polar grid, its rim the border)
// against LSCM (goal: at most 3 times its time, with a lower angle distortion), Optimize against ARAP
// for the same number of iterations on the 10^5 disk (goal: at most 2 times), and the sparse solve
// against a direct UMFPACK call on the same system (goal: at most 1.1 times). The unfold's stages
// (flattening, system, solve) are timed on their own and printed as counters.

#include "bench/ratio_reporter.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/solvers/CABF.h"
#include "ormundlib/solvers/SUVConstraints.h"
#include "ormundlib/tests/CgalParameterizers.h"
#include "ormundlib/tests/EngineTestUtil.h"

#include <suitesparse/umfpack.h>

#include <chrono>
#include <map>

using namespace NOMD;
using namespace NOMD::test;

namespace {

const SCutMesh& Disk(int triangles) {
    static std::map<int, SCutMesh> disks;
    auto it = disks.find(triangles);
    if (it == disks.end()) {
        // About 2 nr na triangles, na = 2 nr.
        const unsigned nr = unsigned(std::sqrt(triangles / 4.0));
        it = disks.emplace(triangles, PolarDisk(nr, 2 * nr, true)).first;
    }
    return it->second;
}

std::unique_ptr<COrmundAPI> Imported(const SCutMesh& m) {
    auto api = std::make_unique<COrmundAPI>();
    api->Do("Import", m.Arrays().Params());
    return api;
}

CRef Params(int iterations) {
    CRef p = UnfoldParams(iterations);
    return p;
}

void Unfold(benchmark::State& state) {
    const SCutMesh& m = Disk(int(state.range(0)));
    double angle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto api = Imported(m);
        state.ResumeTiming();
        api->Do("Unfold", Params(-1));
        state.PauseTiming();
        angle = Measure(EngineOf(*api).GetUpdatedMesh()).angleMean;
        api.reset();
        state.ResumeTiming();
    }
    state.counters["angle_distortion"] = angle;
}

void Lscm(benchmark::State& state) {
    const SCutMesh& m = Disk(int(state.range(0)));
    SLayoutMesh layout;
    for (auto _ : state)
        CgalLayout(m, ECgalMethod::LSCM, layout);
    state.counters["angle_distortion"] = MeasureLayout(layout).angleMean;
}

constexpr unsigned kIterations = 5;

void Optimize(benchmark::State& state) {
    const SCutMesh& m = Disk(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto api = Imported(m);
        api->Do("Unfold", Params(-1));
        CRef p(VT_TABLE, none);
        p->Add("Iterations", CRef(int(kIterations), none));
        state.ResumeTiming();
        api->Do("Optimize", p);
        state.PauseTiming();
        api.reset();
        state.ResumeTiming();
    }
}

void Arap(benchmark::State& state) {
    const SCutMesh& m = Disk(int(state.range(0)));
    SLayoutMesh layout;
    for (auto _ : state)
        CgalLayout(m, ECgalMethod::ARAP, layout, kIterations);
}

double Seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The unfold's stages on one island, each timed alone.
void UnfoldStages(benchmark::State& state) {
    const SCutMesh& m = Disk(int(state.range(0)));
    auto api = Imported(m);
    CMultiMeshUV& mesh = EngineOf(*api).GetUpdatedMesh();
    CSubMesh& island = *mesh.GetUpdatedIsland(0);
    double abf = 0, system = 0, solve = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        CFVector angles;
        CABF::ComputeAngles(island, 1e-5, angles);
        abf = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        SUVConstraints C;
        C.Init(island, 1, "");
        C.AddAnchors(1e-6, false);
        CSMatrix M;
        CFVector b, x;
        CABF::BuildUVSystem(island, 1e-5, angles, M, b);
        C.AppendRows(M);
        C.AppendRhs(b);
        system = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        M.Solve(x, b, false);
        solve = Seconds(t0);
    }
    state.counters["flattening_s"] = abf;
    state.counters["system_s"] = system;
    state.counters["solve_s"] = solve;
}

// The unfold's UV system of the 10^5 disk, pinned; the direct call gets it in compressed columns with
// 64-bit indices, as the solve hands it to UMFPACK.
struct SSystem {
    CSMatrix M;
    CFVector b;
    std::vector<SuiteSparse_long> starts, rows;
    std::vector<double> values;
};

const SSystem& System() {
    static const SSystem s = [] {
        SSystem out;
        auto api = Imported(Disk(100000));
        CSubMesh& island = *EngineOf(*api).GetUpdatedMesh().GetUpdatedIsland(0);
        CFVector angles;
        CABF::ComputeAngles(island, 1e-5, angles);
        SUVConstraints C;
        C.Init(island, 1, "");
        C.AddAnchors(1e-6, false);
        CABF::BuildUVSystem(island, 1e-5, angles, out.M, out.b);
        C.AppendRows(out.M);
        C.AppendRhs(out.b);
        for (unsigned i = 0; i < out.b.Size(); ++i)
            out.b[i] += 1e-3 * (i % 7); // a right-hand side that is not all zeros
        CSMatrix copy = out.M;
        double* v = nullptr;
        int *p = nullptr, *r = nullptr;
        copy.ToCompressedArrays(v, p, r, 0, false);
        const unsigned n = copy.GetColumnCount();
        out.starts.assign(p, p + n + 1);
        out.rows.assign(r, r + p[n]);
        out.values.assign(v, v + p[n]);
        delete[] v, delete[] p, delete[] r;
        return out;
    }();
    return s;
}

void SparseSolve(benchmark::State& state) {
    const SSystem& s = System();
    for (auto _ : state) {
        CSMatrix M = s.M; // a fresh matrix: no analysis to reuse
        CFVector x;
        benchmark::DoNotOptimize(M.Solve(x, s.b, false));
    }
}

void DirectUmfpack(benchmark::State& state) {
    const SSystem& s = System();
    const SuiteSparse_long n = SuiteSparse_long(s.b.Size());
    std::vector<double> x(static_cast<std::size_t>(n));
    for (auto _ : state) {
        void *symbolic = nullptr, *numeric = nullptr;
        umfpack_dl_symbolic(n, n, s.starts.data(), s.rows.data(), s.values.data(), &symbolic, nullptr,
                            nullptr);
        umfpack_dl_numeric(s.starts.data(), s.rows.data(), s.values.data(), symbolic, &numeric, nullptr,
                           nullptr);
        umfpack_dl_solve(UMFPACK_A, s.starts.data(), s.rows.data(), s.values.data(), x.data(), s.b.Data(),
                         numeric, nullptr, nullptr);
        umfpack_dl_free_numeric(&numeric);
        umfpack_dl_free_symbolic(&symbolic);
        benchmark::DoNotOptimize(x.data());
    }
}

} // namespace

BENCHMARK(Unfold)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Lscm)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(UnfoldStages)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Optimize)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Arap)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SparseSolve)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DirectUmfpack)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"Unfold/*", "Lscm/*"},
                                 {"Unfold/* angle_distortion", "Lscm/* angle_distortion"},
                                 {"Optimize/*", "Arap/*"},
                                 {"SparseSolve", "DirectUmfpack"}});
}
