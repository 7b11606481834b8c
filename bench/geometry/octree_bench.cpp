// Point octree build and radius queries against a brute-force scan of the same points.

#include "bench/ratio_reporter.h"
#include "geometry/point_octree.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times the building of a point octree by itself, and its radius lookups against a scan that tests
// every point. Cloud and Queries are each filled once from a fixed seed, so the benchmarks in a
// run work on the same data. One iteration of either query benchmark answers all 1,000 queries,
// which makes their times directly comparable in main.
constexpr int kPoints = 1000000;
constexpr int kQueries = 1000;
// The sphere's volume is about 0.065 and the cloud has 1,000 points per cubic unit, hence 65;
// queries near the cube's sides find fewer.
constexpr float kRadius = 0.25f; // about 65 points per query in the 10-unit cube

const std::vector<Point3>& Cloud() {
    static const std::vector<Point3> pts = [] {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> u(0, 10);
        std::vector<Point3> p(kPoints);
        for (Point3& q : p)
            q = Point3(u(rng), u(rng), u(rng));
        return p;
    }();
    return pts;
}

const std::vector<Point3>& Queries() {
    static const std::vector<Point3> q = [] {
        // A seed other than Cloud's: with the same one the queries would repeat the first 1,000
        // cloud points.
        std::mt19937 rng(10);
        std::uniform_real_distribution<float> u(0, 10);
        std::vector<Point3> p(kQueries);
        for (Point3& x : p)
            x = Point3(u(rng), u(rng), u(rng));
        return p;
    }();
    return q;
}

void BM_OctreeBuild(benchmark::State& state) {
    const auto& pts = Cloud();
    for (auto _ : state) {
        // The tree is also destroyed in each iteration, so the time covers both.
        Point3Octree tree(pts.data(), kPoints, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_OctreeBuild)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_OctreeQuery(benchmark::State& state) {
    const auto& pts = Cloud();
    const Point3Octree tree(pts.data(), kPoints, 16);
    std::unique_ptr<std::uint64_t[]> out;
    std::uint64_t count = 0, hits = 0;
    for (auto _ : state)
        for (const Point3& q : Queries()) {
            tree.LookUp(q, kRadius, out, count);
            hits += count;
        }
    state.counters["hits_per_query"] = double(hits) / double(state.iterations() * kQueries);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_OctreeQuery)->Unit(benchmark::kMillisecond);

void BM_BruteForceQuery(benchmark::State& state) {
    const auto& pts = Cloud();
    std::vector<std::uint64_t> found;
    for (auto _ : state)
        for (const Point3& q : Queries()) {
            found.clear();
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Point3 d = pts[i] - q;
                // Compares squared distances, which avoids a root; a point at exactly kRadius is
                // left out.
                if ((d.y * d.y + d.x * d.x) + d.z * d.z < kRadius * kRadius)
                    found.push_back(i);
            }
            benchmark::DoNotOptimize(found.data());
        }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
// One pass is already a billion distance tests.
BENCHMARK(BM_BruteForceQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // A query reads the cells near it, not the cloud: a hundredth of the scan at most.
    return bench::RunWithRatios(argc, argv, {{"BM_OctreeQuery", "BM_BruteForceQuery", bench::AtMost(0.01)}});
}
