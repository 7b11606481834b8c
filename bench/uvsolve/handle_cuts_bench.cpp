// Handle cuts on quad tori of about 100k and 1M triangles: the run should stay near linear in the
// island's size, the 1M torus taking at most 12 times the 100k one.

#include "bench/ratio_reporter.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/HandleCuts.h"
#include "ormundlib/tests/MeshGenerators.h"

#include <cmath>
#include <map>
#include <memory>

using namespace NOMD;

namespace {

// A torus of nu x nv quads, nu = 2 nv (tube and ring of like edge lengths): 2 nu nv triangles.
const CMultiMeshUV& TorusOf(long triangles) {
    static std::map<long, std::unique_ptr<CMultiMeshUV>> tori;
    auto& m = tori[triangles];
    if (!m) {
        const unsigned nv = unsigned(std::sqrt(double(triangles) / 4));
        const test::SSoup s = test::Torus(2 * nv, nv);
        m = std::make_unique<CMultiMeshUV>();
        CProgress progress;
        m->Build(progress, s.positions, s.polygons);
    }
    return *m;
}

void HandleCuts(benchmark::State& state) {
    const CSubMesh& island = *TorusOf(state.range(0)).GetUpdatedIsland(0);
    const SSeamFactors factors(0, 0, 0, {}, {});
    CSubMesh::IDs cut;
    for (auto _ : state) {
        CutHandles(island, cut, factors);
        benchmark::DoNotOptimize(cut.data());
    }
    state.counters["triangles"] = double(island.GetTriNB());
    state.counters["cut"] = double(cut.size());
}

} // namespace

BENCHMARK(HandleCuts)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {{"HandleCuts/1000000", "HandleCuts/100000", bench::AtMost(12)}});
}
