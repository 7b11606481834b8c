// Building one table of n entries (n from 10^3 to 10^6) must stay linear in n.

#include "bench/ratio_reporter.h"
#include "ormundlib/value/CVal.h"

#include <string>
#include <unordered_map>

using namespace NOMD;

namespace {

// The keys are the decimal indexes "0" to n - 1, all different, so every insertion in both
// benchmarks adds a new entry and none meets a duplicate.
std::vector<std::string> Names(std::size_t n) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i)
        names.push_back(std::to_string(i));
    return names;
}

// Keys and value are made before the loop. Each iteration fills a fresh table, and its destruction
// at the end of the body is timed too.
void TableAdd(benchmark::State& state) {
    const auto names = Names(std::size_t(state.range(0)));
    const CRef value(1, none);
    for (auto _ : state) {
        CRef islands(VT_TABLE, none);
        for (const std::string& n : names)
            islands->Add(n, value);
        benchmark::DoNotOptimize(islands->GetTable().Size());
    }
    state.SetComplexityN(state.range(0));
}

// The baseline mirrors TableAdd: same keys, same value type, and no reserve, so the map's
// rehashing as it grows counts in its time.
void MapInsert(benchmark::State& state) {
    const auto names = Names(std::size_t(state.range(0)));
    const CRef value(1, none);
    for (auto _ : state) {
        std::unordered_map<std::string, CRef> islands;
        for (const std::string& n : names)
            islands.emplace(n, value);
        benchmark::DoNotOptimize(islands.size());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// RangeMultiplier must come before Range, which uses it to make the sizes 1000, 10000, 100000 and
// 1000000; the ratios in main name the first and last.
BENCHMARK(TableAdd)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(MapInsert)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"TableAdd/1000", "MapInsert/1000", bench::AtMost(2)},
         {"TableAdd/1000000", "MapInsert/1000000", bench::AtMost(2)},
         // Linear: a thousand times the entries within twice a thousand times the time.
         {"TableAdd/1000000", "TableAdd/1000", bench::AtMost(2000)}});
}
