// The mirror map of a symmetric grid of 1000 x 1000 quads, flat (an axis of zero extent) and waved
// in z: both pair every polygon inside one grid cell, so the flat grid must cost about as much as
// the waved one.

#include "bench/ratio_reporter.h"
#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/tests/MeshGenerators.h"

#include <cmath>
#include <memory>

using namespace NOMD;

namespace {

CMultiMeshUV& Grid(bool flat) {
    static std::unique_ptr<CMultiMeshUV> meshes[2];
    auto& m = meshes[flat];
    if (!m) {
        const unsigned n = 1000;
        test::SSoup s = test::QuadGrid(n, n);
        if (!flat)
            for (CVector3& p : s.positions)
                p.z = 20 * std::cos((p.x - n / 2.0) / 50) + 10 * std::sin(p.y / 30);
        m = std::make_unique<CMultiMeshUV>();
        CProgress progress;
        m->Build(progress, s.positions, s.polygons);
        m->SetVector3D("SymPlane.Point") = CVector3(n / 2.0, 0, 0);
        m->SetBool("SymPlane.Enabled") = true;
    }
    return *m;
}

void SymmetryUpdate(benchmark::State& state) {
    CMultiMeshUV& m = Grid(state.range(0) == 0);
    auto& sym = dynamic_cast<CDataSym&>(m.Set("DataSym"));
    std::size_t mirrored = 0;
    for (auto _ : state) {
        sym.Update();
        mirrored = 0;
        for (const int w : sym.GetIntsRaw())
            mirrored += w >= 0;
    }
    state.counters["polygons"] = double(m.GetPolyNB());
    state.counters["mirrored_vertices"] = double(mirrored);
}

} // namespace

// 0: flat, 1: waved.
BENCHMARK(SymmetryUpdate)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {{"SymmetryUpdate/0", "SymmetryUpdate/1", bench::AtMost(1.25)}});
}
