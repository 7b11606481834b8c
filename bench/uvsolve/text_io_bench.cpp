// Save and Load of a tree holding 3M doubles against plain to_chars/from_chars over the same numbers.

#include "bench/ratio_reporter.h"
#include "ormundlib/value/CVal.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace NOMD;

namespace {

constexpr std::size_t kCount = 3000000;

// The fixed seed gives the same numbers in every run. The static is filled once, on the first
// call, and all four benchmarks then share it.
const std::vector<double>& Values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(-1000, 1000);
        std::vector<double> v(kCount);
        for (double& d : v)
            d = u(rng);
        return v;
    }();
    return values;
}

// The process id keeps simultaneous runs apart, but within one run every benchmark gets the same
// path, so each one removes the file when it is done.
std::string TempFile() {
    return (std::filesystem::temp_directory_path() / ("uvsolve_bench_" + std::to_string(::getpid())))
        .string();
}

void SaveTree(benchmark::State& state) {
    CRef tree(VT_TABLE, none);
    tree->Add("Mesh.UVs", CRef(Values(), none));
    const std::string path = TempFile();
    for (auto _ : state)
        tree->Save(path);
    std::filesystem::remove(path);
}

// One Save before the loop writes the file that every iteration reads. The loaded value is created
// and destroyed inside the loop, so its release is timed as well.
void LoadTree(benchmark::State& state) {
    CRef tree(VT_TABLE, none);
    tree->Add("Mesh.UVs", CRef(Values(), none));
    const std::string path = TempFile();
    tree->Save(path);
    for (auto _ : state) {
        CVal loaded;
        loaded.Load(path);
        benchmark::DoNotOptimize(loaded.GetTableRaw());
    }
    std::filesystem::remove(path);
}

void ToCharsFile(benchmark::State& state) {
    const std::string path = TempFile();
    for (auto _ : state) {
        std::string text;
        // Below 1000 in size, the longest text is a sign, 17 digits, a point and an exponent such
        // as e-05: 23 characters, 24 with the space, so the string need not regrow.
        text.reserve(kCount * 24);
        char buf[32];
        for (const double d : Values()) {
            const auto r = std::to_chars(buf, buf + sizeof buf, d);
            text.append(buf, r.ptr);
            text.push_back(' ');
        }
        // The temporary stream closes at the end of this statement, so its flush falls inside the
        // timed iteration.
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    }
    std::filesystem::remove(path);
}

void FromCharsFile(benchmark::State& state) {
    const std::string path = TempFile();
    {
        // The enclosing block closes the stream before the timed loop, so the reads see the whole
        // file.
        std::ofstream f(path, std::ios::binary);
        char buf[32];
        for (const double d : Values()) {
            const auto r = std::to_chars(buf, buf + sizeof buf, d);
            f.write(buf, r.ptr - buf);
            f.put(' ');
        }
    }
    for (auto _ : state) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        const std::string text = s.str();
        std::vector<double> out;
        out.reserve(kCount);
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            double d;
            // The parse stops at the space after the number and + 1 steps over it. The last number
            // has a space too: in "1.5 2 " p goes 0, 4, 6 and lands on end.
            p = std::from_chars(p, end, d).ptr + 1;
            out.push_back(d);
        }
        benchmark::DoNotOptimize(out.data());
    }
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(SaveTree)->Unit(benchmark::kMillisecond);
BENCHMARK(ToCharsFile)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadTree)->Unit(benchmark::kMillisecond);
BENCHMARK(FromCharsFile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"SaveTree", "ToCharsFile", bench::AtMost(1.5)}, {"LoadTree", "FromCharsFile", bench::AtMost(1.5)}});
}
