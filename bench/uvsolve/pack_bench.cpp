// Packing 1k, 5k and 20k generated islands through the Pack task: the time, and the utilisation
// (island area over the used box). Anchors in the same run: a shelf packer of the islands' boxes
// (next fit, decreasing height, turned 90 degrees to lie flat) and the limit 1.0. Goals: utilisation
// at least 1.15 times the shelf packer's, and 20k islands in at most 5 times the 5k time.

#include "bench/ratio_reporter.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/tests/PackFixtures.h"

#include <algorithm>
#include <cmath>

using namespace NOMD;
using namespace NOMD::test;

namespace {

CMultiMeshUV& MeshOf(COrmundAPI& api) {
    return dynamic_cast<COrmund&>(api.Set("Lib")).GetMesh();
}

double IslandArea(CMultiMeshUV& m) {
    double sum = 0;
    for (unsigned i = 0; i < m.GetIslandNB(); ++i)
        sum += m.GetIsland(i)->GetDouble("SurfUV");
    return sum;
}

void Pack(benchmark::State& state) {
    const SArrays islands = GeneratedIslands(int(state.range(0)), 1);
    double utilisation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        COrmundAPI api;
        api.Do("Import", islands.Params());
        CRef p(VT_TABLE, none);
        p->Add("Translate", CRef(true, none));
        p->Add("Rotate.Step", CRef(90.0, none));
        state.ResumeTiming();
        api.Do("Pack", p);
        state.PauseTiming();
        CMultiMeshUV& m = MeshOf(api);
        const CBox3D b = m.GetBox3D("BBoxUV");
        utilisation = IslandArea(m) / ((b.xmax - b.xmin) * (b.ymax - b.ymin));
        state.ResumeTiming();
    }
    state.counters["utilisation"] = utilisation;
}

// Next-fit shelves of the islands' boxes, each turned to lie flat, tallest first, on a strip as wide
// as the square of their total area.
void Shelf(benchmark::State& state) {
    const SArrays islands = GeneratedIslands(int(state.range(0)), 1);
    COrmundAPI api;
    api.Do("Import", islands.Params());
    CMultiMeshUV& m = MeshOf(api);
    double utilisation = 0;
    for (auto _ : state) {
        std::vector<std::pair<double, double>> boxes; // (width, height), width >= height
        double area = 0;
        for (unsigned i = 0; i < m.GetIslandNB(); ++i) {
            const CBox3D b = m.GetIsland(i)->GetBox3D("BBoxUV");
            const double w = b.xmax - b.xmin, h = b.ymax - b.ymin;
            boxes.emplace_back(std::max(w, h), std::min(w, h));
            area += w * h;
        }
        std::sort(boxes.begin(), boxes.end(),
                  [](const auto& a, const auto& b) { return a.second > b.second; });
        const double strip = std::max(std::sqrt(area), boxes.empty() ? 0.0 : boxes.front().first);
        double x = 0, y = 0, shelf = 0, used = 0;
        for (const auto& [w, h] : boxes) {
            if (x + w > strip)
                y += shelf, x = 0, shelf = 0;
            if (shelf == 0)
                shelf = h;
            x += w;
            used = std::max(used, x);
        }
        y += shelf;
        utilisation = IslandArea(m) / (used * y);
        benchmark::DoNotOptimize(utilisation);
    }
    state.counters["utilisation"] = utilisation;
}

void Limit(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
    state.counters["utilisation"] = 1.0;
}

BENCHMARK(Pack)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Shelf)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Limit)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"Pack/* utilisation", "Shelf/* utilisation"},
                                 {"Pack/* utilisation", "Limit utilisation"},
                                 {"Pack/20000", "Pack/5000"}});
}
