// Mapping a million points of four influences each against a STREAM triad over every byte mapping
// reads and writes (the rest positions, the results, the bone indices, the weights and the engine's
// record of each point), on one thread and on all.

#include "bench/ratio_reporter.h"
#include "meshtools/weightkit/weightkit.h"

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <random>
#include <vector>

namespace {

constexpr int kPoints = 1000000;
// The weight 0.25f set in Skin is 1 / kInfluences and has to change with this. With 4 influences,
// indices and weights add 16 bytes each per point to kBytes.
constexpr int kInfluences = 4;
constexpr int kBones = 32;
// Rest and deformed positions, bone indices, weights and the point's record.
constexpr size_t kBytes = size_t(kPoints) * (3 * 4 + 3 * 4 + kInfluences * 4 + kInfluences * 4 +
                                             sizeof(ZarnSDK::weightkit::CPointDataClass));

// The data all four benchmarks are sized by, and the engine that maps it. Members are constructed
// in the order they are declared, so rest must stay before out and bones before weights: the later
// one takes its size from the earlier.
struct Skin {
    Skin()
        : rest(size_t(kPoints) * 3), out(rest.size()), bones(size_t(kPoints) * kInfluences),
          weights(bones.size()) {
        // The fixed seed makes the data repeat from run to run. All draws share this generator, so
        // adding or moving one changes everything drawn after it.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(-1, 1);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        for (float& r : rest)
            r = unit(random);
        // The counts are set before SetBoneTM and SetPointData, whose indices run below them.
        engine.SetNumBones(kBones);
        engine.SetNumPoints(kPoints);
        for (int b = 0; b < kBones; ++b) {
            // The fixed third component of 1 keeps the axis from having zero length, so it can be
            // normalized whatever is drawn for the other two.
            Matrix3 m = RotAngleAxisMatrix(Point3(unit(random), unit(random), 1).Normalize(), unit(random));
            m.SetTrans(Point3(unit(random), unit(random), unit(random)));
            engine.SetBoneTM(b, m);
        }
        // Runs after the loop because it needs the matrices of all bones to be in place.
        engine.PreComputeBoneXFormTMs();
        for (int i = 0; i < kPoints; ++i) {
            for (int k = 0; k < kInfluences; ++k) {
                // The bones are drawn independently, so a point may name the same bone twice.
                bones[size_t(i) * kInfluences + size_t(k)] = bone(random);
                // Four weights of 0.25 add up to exactly 1.
                weights[size_t(i) * kInfluences + size_t(k)] = 0.25f;
            }
            // Point i owns elements 4i to 4i + 3 of both arrays, so point 3 starts at element 12.
            // The strides are those of tightly packed values. Neither vector is resized after
            // construction, so the addresses handed over hold as long as the Skin does.
            engine.SetPointData(i, kInfluences, sizeof(int), &bones[size_t(i) * kInfluences], sizeof(float),
                                &weights[size_t(i) * kInfluences], 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                nullptr, 0, nullptr);
        }
    }
    ZarnSDK::weightkit::Cweightkit engine;
    std::vector<float> rest, out;
    std::vector<int> bones;
    std::vector<float> weights;
};

Skin& Shared() {
    // One instance serves the serial and the parallel mapping, which both overwrite out.
    static Skin skin;
    return skin;
}

void BM_MapPoint(benchmark::State& state) {
    Skin& skin = Shared();
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i)
            skin.engine.MapPoint(i, &skin.rest[size_t(i) * 3], &skin.out[size_t(i) * 3]);
        // Together these two calls make the results count as used, so the compiler cannot drop the
        // stores of an iteration.
        benchmark::DoNotOptimize(skin.out.data());
        benchmark::ClobberMemory();
    }
    // The triad reports the same kBytes per iteration, which makes the two throughput figures
    // comparable.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_MapPoint)->Unit(benchmark::kMillisecond);

// a = b + s * c over three float arrays holding as many bytes together.
void BM_StreamTriad(benchmark::State& state) {
    // Three arrays of n floats hold kBytes, less the at most 11 bytes lost to the division.
    // Without the point record, 56 bytes per point would give 56,000,000 / 12 = 4,666,666 floats
    // per array.
    const size_t n = kBytes / (3 * sizeof(float));
    // The vectors are filled before the loop, so first-touch page faults are not timed.
    std::vector<float> a(n), b(n, 1.0f), c(n, 2.0f);
    const float s = 3.0f;
    for (auto _ : state) {
        // __restrict promises that the arrays do not overlap, which lets the loop be vectorized
        // without overlap checks.
        float* __restrict pa = a.data();
        const float* __restrict pb = b.data();
        const float* __restrict pc = c.data();
        for (size_t i = 0; i < n; ++i)
            pa[i] = pb[i] + s * pc[i];
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMillisecond);

// The same on every processor: mapping is const, so threads map points side by side, as a host does.
void BM_MapPointParallel(benchmark::State& state) {
    Skin& skin = Shared();
    for (auto _ : state) {
        // Each index falls in exactly one range and writes its own three floats of out, so the
        // ranges need no locking. A range can be split while it is longer than 4096 points.
        tbb::parallel_for(tbb::blocked_range<int>(0, kPoints, 4096), [&](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i)
                skin.engine.MapPoint(i, &skin.rest[size_t(i) * 3], &skin.out[size_t(i) * 3]);
        });
        benchmark::DoNotOptimize(skin.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_MapPointParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamTriadParallel(benchmark::State& state) {
    const size_t n = kBytes / (3 * sizeof(float));
    std::vector<float> a(n), b(n, 1.0f), c(n, 2.0f);
    const float s = 3.0f;
    for (auto _ : state) {
        // A range can be split while it is longer than 16384 floats, which is 64 KiB of each
        // array.
        tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 16384), [&](const tbb::blocked_range<size_t>& r) {
            float* __restrict pa = a.data();
            const float* __restrict pb = b.data();
            const float* __restrict pc = c.data();
            for (size_t i = r.begin(); i != r.end(); ++i)
                pa[i] = pb[i] + s * pc[i];
        });
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_StreamTriadParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Serial is set against serial and parallel against parallel, so the number of processors does
    // not by itself decide a ratio.
    return bench::RunWithRatios(argc, argv,
                                {{"BM_MapPoint", "BM_StreamTriad", bench::AtMost(2)},
                                 {"BM_MapPointParallel", "BM_StreamTriadParallel", bench::AtMost(2)}});
}
