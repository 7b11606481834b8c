// Find and Remediate on a grid of a million quads with one face in a hundred flipped, on all cores.
// Anchors in the same run: a radix sort of the directed half-edges (what any detection must at least
// do) and CGAL's orient_polygon_soup, which also duplicates non-manifold vertices.

#include "bench/ratio_reporter.h"
#include "meshtools/topocheck/remediate_non_manifold_geometry.h"

#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 1000; // kSide x kSide quads

// Faces stored flat: face f owns corners[offsets[f]] up to, but not including, corners[offsets[f +
// 1]]. The leading 0 gives offsets one entry more than there are faces, which is why loops over
// faces stop at f + 1 < offsets.size().
struct Grid {
    std::vector<int> corners, offsets{0};
    int vertexCount = (kSide + 1) * (kSide + 1);
};

Grid MakeGrid(bool damaged) {
    Grid g;
    std::uint32_t state = 41;
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const int a = r * (kSide + 1) + c;
            // One winding for the whole grid: the first quad is 0, 1, 1002, 1001, so neighbours
            // run along their shared edge in opposite directions.
            int quad[4] = {a, a + 1, a + kSide + 2, a + kSide + 1};
            // A fixed seed and wrapping unsigned arithmetic give the same flipped faces on each
            // run. Reversing a quad turns its half-edges around, so they coincide with those of
            // its unflipped neighbours and the same directed edge occurs twice.
            state = state * 1664525u + 1013904223u;
            if (damaged && state % 100 == 0)
                std::reverse(quad, quad + 4);
            g.corners.insert(g.corners.end(), quad, quad + 4);
            g.offsets.push_back(static_cast<int>(g.corners.size()));
        }
    }
    return g;
}

const Grid& DamagedGrid() {
    static const Grid grid = MakeGrid(true);
    return grid;
}

void BM_RadixSortHalfEdges(benchmark::State& state) {
    const Grid& g = DamagedGrid();
    std::vector<std::uint64_t> keys(g.corners.size()), scratch(g.corners.size());
    for (auto _ : state) {
        for (std::size_t f = 0; f + 1 < g.offsets.size(); ++f) {
            const int first = g.offsets[f], end = g.offsets[f + 1];
            // The start vertex fills the high half of the key and the end vertex the low half. The
            // last corner wraps to the first: quad 0, 1, 1002, 1001 ends with the edge 1001 to 0.
            for (int k = first; k < end; ++k)
                keys[k] = std::uint64_t(g.corners[k]) << 32 |
                          std::uint32_t(g.corners[k + 1 == end ? first : k + 1]);
        }
        // Four passes of 16 bits.
        for (int shift = 0; shift < 64; shift += 16) {
            std::vector<std::size_t> count(1 << 16, 0);
            for (const std::uint64_t key : keys)
                ++count[(key >> shift) & 0xFFFF];
            std::size_t sum = 0;
            // Turns counts into start positions: counts 3, 0, 2 become 0, 3, 3, and sum ends at 5.
            for (std::size_t& c : count)
                sum += std::exchange(c, sum);
            // Walking the keys forwards keeps equal digits in their previous order. The passes go
            // from the lowest digit up, so without this a later pass would undo the earlier ones.
            for (const std::uint64_t key : keys)
                scratch[count[(key >> shift) & 0xFFFF]++] = key;
            keys.swap(scratch);
        }
        // Equal keys are now adjacent, so comparing neighbours counts the directed edges that
        // occur more than once.
        std::size_t repeated = 0;
        for (std::size_t i = 1; i < keys.size(); ++i)
            repeated += keys[i] == keys[i - 1];
        benchmark::DoNotOptimize(repeated);
    }
}

// On the undamaged grid Find is detection alone; with non-manifold edges it also works out, on a copy,
// how many vertices a repair would find non-manifold.
template <bool Remediate, bool Damaged = true>
void BM_Validator(benchmark::State& state) {
    static const Grid undamaged = MakeGrid(false);
    const Grid& g = Damaged ? DamagedGrid() : undamaged;
    std::uint64_t vertices = 0, edges = 0;
    for (auto _ : state) {
        // Constructed anew in each pass, so its setup is part of the measured time.
        ZarnSDK::RemediateNonManifoldGeometry v(g.corners, g.offsets,
                                                static_cast<std::uint64_t>(g.vertexCount), false);
        if (Remediate)
            v.RemediateNonManifoldEdgesAndVertices(vertices, edges);
        else
            v.FindNonManifoldEdgesAndVertices(vertices, edges);
        benchmark::DoNotOptimize(edges);
    }
    state.counters["nonManifoldEdges"] = static_cast<double>(edges);
    state.counters["nonManifoldVertices"] = static_cast<double>(vertices);
}

void BM_CgalOrientPolygonSoup(benchmark::State& state) {
    using Point = CGAL::Simple_cartesian<double>::Point_3;
    const Grid& g = DamagedGrid();
    std::vector<Point> points;
    // Undoes the numbering of MakeGrid: the remainder is the column and the quotient the row, so
    // vertex 1002 lies at (1, 1, 0).
    for (int v = 0; v < g.vertexCount; ++v)
        points.emplace_back(v % (kSide + 1), v / (kSide + 1), 0);
    std::vector<std::vector<std::size_t>> polygons;
    for (std::size_t f = 0; f + 1 < g.offsets.size(); ++f)
        polygons.emplace_back(g.corners.begin() + g.offsets[f], g.corners.begin() + g.offsets[f + 1]);
    for (auto _ : state) {
        // orient_polygon_soup changes both containers in place, so each pass needs fresh copies of
        // the damaged soup. Copying them is kept off the clock.
        state.PauseTiming();
        std::vector<Point> p = points;
        std::vector<std::vector<std::size_t>> q = polygons;
        state.ResumeTiming();
        benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::orient_polygon_soup(p, q));
    }
}

} // namespace

BENCHMARK(BM_RadixSortHalfEdges)->Unit(benchmark::kMillisecond);
// Wall time is used because the default CPU time covers the main thread and would miss work done
// on others.
BENCHMARK(BM_Validator<false>)->Name("BM_Find")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Validator<false, false>)->Name("BM_FindUndamaged")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Validator<true>)->Name("BM_Remediate")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CgalOrientPolygonSoup)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_Find", "BM_RadixSortHalfEdges", bench::AtMost(3)},
                                 {"BM_FindUndamaged", "BM_RadixSortHalfEdges", bench::AtMost(3)},
                                 {"BM_Remediate", "BM_CgalOrientPolygonSoup", bench::AtMost(1)}});
}
