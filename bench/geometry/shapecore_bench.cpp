// Bulk point transforms against a plain loop and a memory copy of the same bytes, and BitArray counting
// against std::popcount over the same words.
#include "bench/ratio_reporter.h"
#include "geometry/bitarray.h"
#include "geometry/matrix3.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Times a bulk point transform and a bit count, each against a simple reference over a range of
// sizes. The three point benchmarks take the same input from Points and write to a separate
// output, so they differ only in the loop body; the two bit benchmarks count the same pattern from
// RandomBits. Input is prepared before the timed loop, and fixed seeds make it the same for equal
// sizes. main then compares the results.
std::vector<Point3> Points(std::size_t n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-100, 100);
    std::vector<Point3> pts(n);
    for (Point3& p : pts)
        p = Point3(d(rng), d(rng), d(rng));
    return pts;
}

// Rotation, uneven scale and translation together, so the matrix is no simple special case. The
// axis has unit length: 0.36 + 0.64 = 1.
Matrix3 Motion() {
    Matrix3 m = RotAngleAxisMatrix(Point3(0, 0.6f, 0.8f), 0.7f);
    m.Scale(Point3(1, 2, 3), true);
    m.Translate(Point3(1, 2, 3));
    return m;
}

// With 12-byte points, 1,024 of them count as 1,024 × 12 × 2 = 24,576 bytes per iteration.
void SetBytes(benchmark::State& state, std::size_t n) {
    // Read and written once each.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n * sizeof(Point3) * 2));
}

void BM_TransformPoints(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    const std::vector<Point3> in = Points(n);
    std::vector<Point3> out(n);
    const Matrix3 m = Motion();
    for (auto _ : state) {
        m.TransformPoints(in.data(), out.data(), int(n));
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler assume the output is read, so the writes of one iteration cannot be
        // dropped because the next repeats them.
        benchmark::ClobberMemory();
    }
    SetBytes(state, n);
}

void BM_PlainLoop(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    const std::vector<Point3> in = Points(n);
    std::vector<Point3> out(n);
    const Matrix3 m = Motion();
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = in[i] * m;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, n);
}

// The bandwidth bound: moving the same bytes without arithmetic.
void BM_MemoryCopy(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    const std::vector<Point3> in = Points(n);
    std::vector<Point3> out(n);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), n * sizeof(Point3));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, n);
}

// Draws one random number per bit and keeps its lowest bit, so about half the bits end up set.
BitArray RandomBits(int n) {
    BitArray b(n);
    std::mt19937 rng(2);
    for (int i = 0; i < n; ++i)
        if (rng() & 1)
            b.Set(i);
    return b;
}

void BM_BitArrayNumberSet(benchmark::State& state) {
    const BitArray b = RandomBits(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.NumberSet());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (state.range(0) / 8));
}

void BM_StdPopcount(benchmark::State& state) {
    const int n = int(state.range(0));
    const BitArray b = RandomBits(n);
    // Rounds up to whole words, 64 bits to one and 65 to two, and starts them at zero for the OR
    // below.
    std::vector<std::uint64_t> words((n + 63) / 64);
    // Bit 70 goes to bit 6 of word 1. The repacking is done before the timed loop, so only the
    // counting is measured.
    for (int i = 0; i < n; ++i)
        if (b[i])
            words[std::size_t(i / 64)] |= std::uint64_t(1) << (i % 64);
    for (auto _ : state) {
        int count = 0;
        for (std::uint64_t w : words)
            count += std::popcount(w);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (state.range(0) / 8));
}

} // namespace

// At 12 bytes a point, each array takes 12 KB, 768 KB or 48 MB, from cache-sized to memory-bound.
BENCHMARK(BM_TransformPoints)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 22);
BENCHMARK(BM_PlainLoop)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 22);
BENCHMARK(BM_MemoryCopy)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 22);
// From a single word, where the cost of the call itself weighs most, to 16,384 words.
BENCHMARK(BM_BitArrayNumberSet)->Arg(64)->Arg(1 << 12)->Arg(1 << 20);
BENCHMARK(BM_StdPopcount)->Arg(64)->Arg(1 << 12)->Arg(1 << 20);

// Every measured path against its reference at the same size: the bulk transform and the count no
// slower than the plain loops, and the transform within twice moving its bytes.
int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_TransformPoints/*", "BM_PlainLoop/*", bench::AtMost(1.1)},
                                 {"BM_TransformPoints/*", "BM_MemoryCopy/*", bench::AtMost(2)},
                                 {"BM_BitArrayNumberSet/*", "BM_StdPopcount/*", bench::AtMost(1.1)}});
}
