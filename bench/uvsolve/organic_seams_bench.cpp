// Automatic seams on a character of about 10^5 triangles (the refined elephant of the CGAL demo data,
// 88 928 triangles): the Organic finder stage by stage and as the Select step runs it (goal: within
// 2 s), and the whole unwrap after it (cut, Unfold, Optimize, Pack), stage times printed as counters; the
// contraction against its floor, the same number of sparse factorisations and solves (one and three per
// iteration) made by direct calls on the systems of its own iterations, with the solver it uses
// (CHOLMOD: the normal equations are positive definite) and with UMFPACK (goal: at most 1.3 times);
// the skeleton (contraction and collapse) against CGAL's mean-curvature-flow skeleton of the same
// mesh (goal: at most 2 times).

#include "bench/ratio_reporter.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/ConeCuts.h"
#include "ormundlib/selection/CutGroups.h"
#include "ormundlib/selection/DiskCut.h"
#include "ormundlib/selection/FinderSupport.h"
#include "ormundlib/selection/HandleCuts.h"
#include "ormundlib/selection/IslandProxy.h"
#include "ormundlib/selection/MeshContraction.h"
#include "ormundlib/selection/MeshSkeleton.h"
#include "ormundlib/selection/SeamFinders.h"
#include "ormundlib/selection/SeamNetwork.h"
#include "ormundlib/tests/EngineTestUtil.h"
#include "ormundlib/tests/SeamTestUtil.h"

#include <CGAL/Mean_curvature_flow_skeletonization.h>
#include <CGAL/extract_mean_curvature_flow_skeleton.h>
#include <suitesparse/cholmod.h>
#include <suitesparse/umfpack.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>

using namespace NOMD;
using namespace NOMD::test;

namespace {

const SSoup& Character() {
    static const SSoup soup = ReadOffSoup(DemoMesh("refined_elephant.off"));
    return soup;
}

std::unique_ptr<CMultiMeshUV> BuildCharacter() {
    auto m = std::make_unique<CMultiMeshUV>();
    Build(*m, Character());
    return m;
}

const CSubMesh& Island() {
    static const std::unique_ptr<CMultiMeshUV> mesh = BuildCharacter();
    return *mesh->GetUpdatedIsland(0);
}

class CStopwatch {
public:
    // Seconds since the last lap (or the start).
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return s;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The Organic finder's kernels in its order, with its factors, each stage timed alone: the handle
// cuts, the coarse copy and its contraction, the tips, their network, the closing paths, the disk
// completion, the cuts to the cones; the skeleton, which it builds
// only for a segment amount, is timed on the whole island's contraction.
void OrganicStages(benchmark::State& state) {
    const CSubMesh& island = Island();
    std::map<std::string, double> seconds;
    std::size_t seams = 0, tips = 0;
    for (auto _ : state) {
        CProgress progress;
        CStopwatch clock;
        CSubMesh::IDs handles, seeds, network, joins;
        CutHandles(island, handles, SSeamFactors(0.3, 0, 0, {}, {}));
        seconds["handles_s"] = clock.Lap();
        SIslandProxy proxy;
        if (!BuildIslandProxy(island, 4000, proxy))
            state.SkipWithError("no coarse copy");
        const CSubMesh& shape = *proxy.mesh->GetUpdatedIsland(0);
        seconds["proxy_s"] = clock.Lap();
        SMeshContraction contraction;
        if (!contraction.Contract(shape, progress, -1))
            state.SkipWithError("the contraction failed");
        seconds["contraction_s"] = clock.Lap();
        contraction.FindExtremityVerts(shape, 0.5, 1.0, seeds, true);
        for (unsigned& tip : seeds)
            tip = proxy.islandVert[shape.GetVert(tip).GetID()];
        seconds["extremities_s"] = clock.Lap();
        JoinSeedsBySeams(island, progress, seeds, network, SSeamFactors(0.3, 0.9, 0.9, ToIDList(handles), {}),
                         "");
        seconds["network_s"] = clock.Lap();
        ConnectCutGroups(island, joins, SSeamFactors(0.3, 0.9, 0.9, ToIDList(handles), ToIDList(network)), "",
                         true, false, false);
        seconds["cut_groups_s"] = clock.Lap();
        CSubMesh::IDs all = joins;
        all.insert(all.end(), handles.begin(), handles.end());
        all.insert(all.end(), network.begin(), network.end());
        CompleteCutToDisks(island, all);
        seconds["disks_s"] = clock.Lap();
        CutToCones(island, progress, all, 0.3, 3);
        seconds["cones_s"] = clock.Lap();
        SMeshContraction whole;
        whole.Contract(island, progress, -1);
        SSkeleton skeleton;
        ComputeMeshSkeleton(island, progress, whole.Positions, skeleton.mesh, skeleton.nodeEdges, 0, false);
        seconds["skeleton_s"] = clock.Lap();
        seams = all.size();
        tips = seeds.size();
    }
    for (const auto& [name, s] : seconds)
        state.counters[name] = s;
    state.counters["tips"] = double(tips);
    state.counters["seam_edges"] = double(seams);
}

CTaskSelectParams OrganicRequest() {
    static const CRef request = [] {
        CRef r(VT_TABLE, none);
        r->Add("PrimType", CRef(std::string("Edge"), none));
        r->Add("Organic", CRef(VT_TABLE, none));
        return r;
    }();
    return CTaskSelectParams(*request);
}

// The finder as the Select step runs it: working islands, the stages, the result folded.
void OrganicFinder(benchmark::State& state) {
    std::size_t seams = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = BuildCharacter();
        state.ResumeTiming();
        CProgress progress;
        std::vector<unsigned> edges;
        RunFinderStep(EdgeFinderSteps(), edges, progress, *mesh, OrganicRequest());
        seams = edges.size();
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["seam_edges"] = double(seams);
}

// The unwrap of a mesh without UVs: Import, the Organic seams, the cut, Unfold, Optimize, Pack.
void OrganicUnwrap(benchmark::State& state) {
    std::map<std::string, double> seconds;
    unsigned islands = 0;
    for (auto _ : state) {
        CStopwatch clock;
        COrmundAPI api;
        ImportInto(api, SoupArrays(Character()));
        seconds["import_s"] = clock.Lap();
        CMultiMeshUV& mesh = EngineOf(api).GetUpdatedMesh();
        CProgress progress;
        std::vector<unsigned> edges;
        RunFinderStep(EdgeFinderSteps(), edges, progress, mesh, OrganicRequest());
        seconds["organic_s"] = clock.Lap();
        mesh.CutOrWeldEdges(progress, edges, true);
        islands = mesh.GetIslandNB();
        seconds["cut_s"] = clock.Lap();
        CRef unfold =
            FlagTable({"ProcessNonFlats", "ProcessJustCut", "TriangleFlips", "BorderIntersections"});
        unfold->Add("Iterations", CRef(-1, none));
        api.Do("Unfold", unfold);
        seconds["unfold_s"] = clock.Lap();
        api.Do("Optimize", FlagTable({"TriangleFlips", "BorderIntersection"}));
        seconds["optimize_s"] = clock.Lap();
        CRef pack(VT_TABLE, none);
        pack->Add("LayoutScalingMode", CRef(2, none));
        pack->Add("SpacingSize", CRef(0.01, none));
        api.Do("Pack", pack);
        seconds["pack_s"] = clock.Lap();
    }
    for (const auto& [name, s] : seconds)
        state.counters[name] = s;
    state.counters["islands"] = islands;
}

// The normal equations of every iteration of the island's contraction, in compressed columns
// (upper triangle for CHOLMOD, whole for UMFPACK).
struct SIterationSystem {
    std::vector<SuiteSparse_long> starts, rows, upperStarts, upperRows;
    std::vector<double> values, upperValues;
    std::vector<std::vector<double>> rhs;
};

// Sorted columns, a row's coefficients summed; with upper, the rows up to the diagonal only.
void Compress(CSMatrix& M, bool upper, std::vector<SuiteSparse_long>& starts,
              std::vector<SuiteSparse_long>& rows, std::vector<double>& values) {
    double* v = nullptr;
    int *p = nullptr, *r = nullptr;
    M.ToCompressedArrays(v, p, r, 0, false);
    starts.assign(1, 0);
    rows.clear();
    values.clear();
    for (unsigned j = 0; j < M.GetColumnCount(); ++j) {
        for (int k = p[j]; k < p[j + 1]; ++k) {
            if (upper && unsigned(r[k]) > j)
                continue;
            if (starts.back() < SuiteSparse_long(rows.size()) && rows.back() == r[k])
                values.back() += v[k];
            else
                rows.push_back(r[k]), values.push_back(v[k]);
        }
        starts.push_back(SuiteSparse_long(rows.size()));
    }
    delete[] v, delete[] p, delete[] r;
}

const std::vector<SIterationSystem>& ContractionSystems() {
    static const std::vector<SIterationSystem> systems = [] {
        std::vector<SIterationSystem> out;
        const CSubMesh& island = Island();
        SMeshContraction contraction;
        SMeshContraction::SState s;
        if (!contraction.Start(island, s))
            return out;
        double ratio = 1;
        while (out.size() < SMeshContraction::kMaxIterations && ratio > 1e-4) {
            CSMatrix M;
            std::vector<CFVector> r;
            contraction.BuildNormalEquations(island, s, M, r);
            SIterationSystem& sys = out.emplace_back();
            Compress(M, false, sys.starts, sys.rows, sys.values);
            Compress(M, true, sys.upperStarts, sys.upperRows, sys.upperValues);
            for (const CFVector& b : r)
                sys.rhs.emplace_back(b.Data(), b.Data() + b.Size());
            if (!contraction.Iterate(island, s, ratio))
                break;
        }
        return out;
    }();
    return systems;
}

// The iterations share one pattern, so the floor analyses it once, as the solver's cache does.
bool SamePattern(const SIterationSystem& a, const SIterationSystem& b) {
    return a.starts == b.starts && a.rows == b.rows;
}

// Seconds of the direct calls on every iteration's system.
double CholmodFloor(const std::vector<SIterationSystem>& systems) {
    CStopwatch clock;
    cholmod_common cc;
    cholmod_l_start(&cc);
    {
        cholmod_factor* L = nullptr;
        for (std::size_t i = 0; i < systems.size(); ++i) {
            const SIterationSystem& sys = systems[i];
            const std::size_t n = sys.upperStarts.size() - 1;
            cholmod_sparse A{};
            A.nrow = A.ncol = n;
            A.nzmax = sys.upperValues.size();
            A.p = const_cast<SuiteSparse_long*>(sys.upperStarts.data());
            A.i = const_cast<SuiteSparse_long*>(sys.upperRows.data());
            A.x = const_cast<double*>(sys.upperValues.data());
            A.stype = 1;
            A.itype = CHOLMOD_LONG;
            A.xtype = CHOLMOD_REAL;
            A.dtype = CHOLMOD_DOUBLE;
            A.sorted = A.packed = 1;
            if (L && !SamePattern(sys, systems[i - 1]))
                cholmod_l_free_factor(&L, &cc);
            if (!L)
                L = cholmod_l_analyze(&A, &cc);
            cholmod_l_factorize(&A, L, &cc);
            for (const std::vector<double>& b : sys.rhs) {
                cholmod_dense B{};
                B.nrow = B.nzmax = B.d = n;
                B.ncol = 1;
                B.x = const_cast<double*>(b.data());
                B.xtype = CHOLMOD_REAL;
                B.dtype = CHOLMOD_DOUBLE;
                cholmod_dense* X = cholmod_l_solve(CHOLMOD_A, L, &B, &cc);
                benchmark::DoNotOptimize(X->x);
                cholmod_l_free_dense(&X, &cc);
            }
        }
        cholmod_l_free_factor(&L, &cc);
    }
    cholmod_l_finish(&cc);
    return clock.Lap();
}

double UmfpackFloor(const std::vector<SIterationSystem>& systems) {
    CStopwatch clock;
    {
        void* symbolic = nullptr;
        for (std::size_t i = 0; i < systems.size(); ++i) {
            const SIterationSystem& sys = systems[i];
            const SuiteSparse_long n = SuiteSparse_long(sys.starts.size() - 1);
            std::vector<double> x(static_cast<std::size_t>(n));
            if (symbolic && !SamePattern(sys, systems[i - 1]))
                umfpack_dl_free_symbolic(&symbolic);
            if (!symbolic)
                umfpack_dl_symbolic(n, n, sys.starts.data(), sys.rows.data(), sys.values.data(), &symbolic,
                                    nullptr, nullptr);
            void* numeric = nullptr;
            umfpack_dl_numeric(sys.starts.data(), sys.rows.data(), sys.values.data(), symbolic, &numeric,
                               nullptr, nullptr);
            for (const std::vector<double>& b : sys.rhs)
                umfpack_dl_solve(UMFPACK_A, sys.starts.data(), sys.rows.data(), sys.values.data(), x.data(),
                                 b.data(), numeric, nullptr, nullptr);
            umfpack_dl_free_numeric(&numeric);
            benchmark::DoNotOptimize(x.data());
        }
        umfpack_dl_free_symbolic(&symbolic);
    }
    return clock.Lap();
}

// The contraction and its floors in turn, each run's best kept: the machine's load reaches all three
// alike.
void Contraction(benchmark::State& state) {
    const CSubMesh& island = Island();
    const std::vector<SIterationSystem>& systems = ContractionSystems();
    double best = HUGE_VAL, cholmod = HUGE_VAL, umfpack = HUGE_VAL;
    for (auto _ : state) {
        SMeshContraction contraction;
        CProgress progress;
        CStopwatch clock;
        benchmark::DoNotOptimize(contraction.Contract(island, progress, -1));
        best = std::min(best, clock.Lap());
        state.PauseTiming();
        cholmod = std::min(cholmod, CholmodFloor(systems));
        umfpack = std::min(umfpack, UmfpackFloor(systems));
        state.ResumeTiming();
    }
    state.counters["iterations"] = double(systems.size());
    state.counters["best_s"] = best;
    state.counters["floor_s"] = cholmod;
    state.counters["floor_umfpack_s"] = umfpack;
}

unsigned EndNodes(const CMeshUV& mesh) {
    unsigned ends = 0;
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        ends += mesh.GetVert(v).id != kNoID && mesh.GetVert(v).GetEdgeNB() == 1;
    return ends;
}

// Contraction and collapse, as CGAL's skeletonisation does both; the collapse alone is a counter.
void Skeleton(benchmark::State& state) {
    const CSubMesh& island = Island();
    double collapse = 0;
    unsigned ends = 0;
    for (auto _ : state) {
        SMeshContraction contraction;
        CProgress progress;
        contraction.Contract(island, progress, -1);
        CStopwatch clock;
        SSkeleton skeleton;
        ComputeMeshSkeleton(island, progress, contraction.Positions, skeleton.mesh, skeleton.nodeEdges, 3,
                            false);
        collapse = clock.Lap();
        ends = EndNodes(skeleton.mesh);
    }
    state.counters["collapse_s"] = collapse;
    state.counters["ends"] = ends;
}

void CgalSkeleton(benchmark::State& state) {
    const CgalMesh mesh = ToCgal(Character());
    Eigen::setNbThreads(1);
    unsigned ends = 0;
    for (auto _ : state) {
        CGAL::Mean_curvature_flow_skeletonization<CgalMesh>::Skeleton skeleton;
        CGAL::extract_mean_curvature_flow_skeleton(mesh, skeleton);
        ends = 0;
        for (const auto v : CGAL::make_range(vertices(skeleton)))
            ends += degree(v, skeleton) == 1;
    }
    state.counters["ends"] = ends;
}

} // namespace

BENCHMARK(OrganicStages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OrganicFinder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OrganicUnwrap)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Contraction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Skeleton)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CgalSkeleton)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"OrganicFinder", "", bench::AtMost(2)},
                                 {"Contraction best_s", "Contraction floor_s"},
                                 {"Contraction best_s", "Contraction floor_umfpack_s", bench::AtMost(1.3)},
                                 {"Skeleton", "CgalSkeleton", bench::AtMost(2)}});
}
