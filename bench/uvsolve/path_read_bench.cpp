// Dotted-path reads of the value tree against hash-map lookups of the same keys.

#include "bench/ratio_reporter.h"
#include "ormundlib/value/CVal.h"

#include <string>
#include <unordered_map>

using namespace NOMD;

namespace {

// A parameter tree like a task's: a few groups of a dozen entries each.
struct Params {
    CRef tree{VT_TABLE, none};
    std::unordered_map<std::string, double> flat;
    std::vector<std::string> paths;

    explicit Params(int wide) {
        for (int g = 0; g < 4; ++g)
            for (int e = 0; e < wide; ++e) {
                const std::string path = "Group" + std::to_string(g) + ".Sub.Value" + std::to_string(e);
                tree->Add(path, CRef(double(g * 100 + e), none));
                flat[path] = g * 100 + e;
                paths.push_back(path);
            }
    }
};

void PathRead(benchmark::State& state) {
    const Params p(int(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.tree->GetDouble(p.paths[i]));
        i = (i + 1) % p.paths.size();
    }
}

void MapLookup(benchmark::State& state) {
    const Params p(int(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.flat.find(p.paths[i])->second);
        i = (i + 1) % p.paths.size();
    }
}

} // namespace

BENCHMARK(PathRead)->Arg(12)->Arg(1000);
BENCHMARK(MapLookup)->Arg(12)->Arg(1000);

int main(int argc, char** argv) {
    // A path of three names: no dearer than a lookup per name.
    return bench::RunWithRatios(argc, argv, {{"PathRead/*", "MapLookup/*", bench::AtMost(3)}});
}
