// Packing the islands of real meshes through the Pack task, beside Blender's pack_islands (rotation
// on) of the same islands, run in the same program; and 1k, 5k and 20k generated islands.
//
// The real islands: meshes of the CGAL demo data and Blender's monkey, cut and unfolded by Blender's
// smart projection (bench/uvsolve/pack_islands.py, run once into the build folder when its files are
// missing). Each is packed into the unit box, ours with LayoutScalingMode 2, every island turned to
// lie along U (Rotate.Mode 1) and SpacingSize 0.001 (Blender's margin) or 0.01 (uvsolve-run's),
// Blender's with rotation and margin 0.001. Figures per mesh: the islands, the utilisation (island
// area over the unit box), the pairs of islands that share a point (exact triangle test) and the
// pack's time alone (Blender's as its script times the operator).
// Goals: no overlapping pair; utilisation at least Blender's, and at least 0.6 with 100 islands or
// more; time at most Blender's.
//
// Generated islands: utilisation (island area over the used box) against a shelf packer of their
// boxes and the limit 1.0, and 20k islands in at most 5 times the 5k time.

#include "bench/ratio_reporter.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/quality/LayoutMeasures.h"
#include "ormundlib/tests/PackFixtures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace NOMD;
using namespace NOMD::test;

namespace {

namespace fs = std::filesystem;

CMultiMeshUV& MeshOf(COrmundAPI& api) {
    return dynamic_cast<COrmund&>(api.Set("Lib")).GetMesh();
}

double IslandArea(CMultiMeshUV& m) {
    double sum = 0;
    for (unsigned i = 0; i < m.GetIslandNB(); ++i)
        sum += m.GetIsland(i)->GetDouble("SurfUV");
    return sum;
}

// ---- Islands of real meshes ----

struct SRealMesh {
    const char* name;
    const char* source; // an OFF file of the CGAL demo data, or a Blender primitive
};

const SRealMesh kMeshes[] = {
    {"nefertiti", "nefertiti.off"},
    {"fandisk", "fandisk.off"},
    {"monkey", "monkey"},
    {"elephant", "elephant.off"},
    {"refined_elephant", "refined_elephant.off"},
    {"mannequin", "mannequin-devil.off"},
    {"man", "man.off"},
    {"armadillo", "armadillo.off"},
    {"b9", "b9_mesh.off"},
};

constexpr double kBlenderMargin = 0.001;

fs::path IslandFile(const std::string& name) {
    return fs::path(PACK_ISLANDS_DIR) / (name + ".obj");
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Runs a command; its output, and whether it ended well.
bool RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    return pclose(pipe) == 0;
}

std::string Blender() {
    const char* env = std::getenv("ZARN_BLENDER");
    return env && *env ? env : "blender";
}

std::string BlenderScript(const std::string& args) {
    return Blender() + " -b --factory-startup --python " + Quoted(PACK_ISLANDS_SCRIPT) + " -- " + args;
}

// The islands of every mesh, cut by Blender once; empty when that went well, else why not.
const std::string& PreparedIslands() {
    static const std::string problem = [] {
        std::string args;
        for (const SRealMesh& m : kMeshes) {
            if (fs::exists(IslandFile(m.name)))
                continue;
            const std::string source = std::string(m.source).ends_with(".off")
                                           ? (fs::path(CGAL_MESH_DIR) / m.source).string()
                                           : std::string(m.source);
            args += " " + std::string(m.name) + "=" + Quoted(source);
        }
        if (args.empty())
            return std::string();
        std::string output;
        if (!RunCommand(BlenderScript("prepare " + Quoted(PACK_ISLANDS_DIR) + args), output))
            return "Blender could not cut the islands (" + Blender() + "): " + output.substr(0, 400);
        return std::string();
    }();
    return problem;
}

// Islands of an OBJ file: faces joined through shared texture vertices.
unsigned CountIslands(const fs::path& file) {
    SLayoutMesh layout;
    std::string error;
    return ReadObjLayout(file.string(), layout, error) ? unsigned(MeasureLayout(layout).islands) : 0;
}

void ImportFile(COrmundAPI& api, const fs::path& file) {
    api.Do("Init", CRef(VT_TABLE, none));
    CRef import(VT_TABLE, none);
    import->Add("File.Path", CRef(file.string(), none));
    import->Add("File.XYZUVW", CRef(true, none));
    api.Do("Import", import);
}

// The islands, their UV area over the unit box and the pairs of islands that meet.
void Measure(benchmark::State& state, const SLayoutMesh& layout) {
    const SLayoutMeasures m = MeasureLayout(layout);
    double area = 0;
    for (std::size_t t = 0; t + 2 < layout.uvIDs.size(); t += 3) {
        const double* a = &layout.uv[2 * std::size_t(layout.uvIDs[t])];
        const double* b = &layout.uv[2 * std::size_t(layout.uvIDs[t + 1])];
        const double* c = &layout.uv[2 * std::size_t(layout.uvIDs[t + 2])];
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    state.counters["islands"] = double(m.islands);
    state.counters["utilisation"] = area;
    state.counters["overlaps"] = double(m.overlaps);
}

void PackMesh(benchmark::State& state, const SRealMesh& mesh, double spacing) {
    if (!PreparedIslands().empty()) {
        state.SkipWithError(PreparedIslands().c_str());
        return;
    }
    for (auto _ : state) {
        COrmundAPI api;
        ImportFile(api, IslandFile(mesh.name));
        CRef p(VT_TABLE, none);
        p->Add("LayoutScalingMode", CRef(2, none));
        p->Add("SpacingSize", CRef(spacing, none));
        p->Add("Rotate.Mode", CRef(1, none));
        const auto start = std::chrono::steady_clock::now();
        api.Do("Pack", p);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        Measure(state, LayoutOf(MeshOf(api)));
    }
}

void BlenderPack(benchmark::State& state, const SRealMesh& mesh) {
    if (!PreparedIslands().empty()) {
        state.SkipWithError(PreparedIslands().c_str());
        return;
    }
    const fs::path out = fs::path(PACK_ISLANDS_DIR) / (std::string(mesh.name) + "-blender.obj");
    for (auto _ : state) {
        std::string output;
        const bool ran = RunCommand(BlenderScript("pack " + Quoted(IslandFile(mesh.name)) + " " +
                                                  Quoted(out) + " " + std::to_string(kBlenderMargin)),
                                    output);
        const std::size_t at = output.find("pack_seconds ");
        if (!ran || at == std::string::npos) {
            state.SkipWithError(("Blender did not pack: " + output.substr(0, 400)).c_str());
            return;
        }
        state.SetIterationTime(std::stod(output.substr(at + 13)));
        SLayoutMesh layout;
        std::string error;
        if (!ReadObjLayout(out.string(), layout, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Measure(state, layout);
    }
}

// ---- Generated islands ----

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
    std::vector<bench::Ratio> ratios = {
        {"PackMesh/*", "BlenderPack/*", bench::AtMost(1)},
        {"PackMeshSpaced/*", "BlenderPack/*", bench::AtMost(1)},
        {"PackMesh/* utilisation", "BlenderPack/* utilisation", bench::AtLeast(1)},
        {"PackMesh/* overlaps", "", bench::AtMost(0)},
        {"PackMeshSpaced/* overlaps", "", bench::AtMost(0)},
        {"BlenderPack/* overlaps", "", {}},
    };
    for (const SRealMesh& m : kMeshes) {
        const std::string name = m.name;
        benchmark::RegisterBenchmark(("PackMesh/" + name).c_str(),
                                     [&m](benchmark::State& s) { PackMesh(s, m, kBlenderMargin); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("PackMeshSpaced/" + name).c_str(),
                                     [&m](benchmark::State& s) { PackMesh(s, m, 0.01); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("BlenderPack/" + name).c_str(),
                                     [&m](benchmark::State& s) { BlenderPack(s, m); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        // 0.6 is asked of many islands only; the count comes from the cut islands, when there are any.
        if (PreparedIslands().empty() && CountIslands(IslandFile(name)) >= 100)
            ratios.push_back({"PackMesh/" + name + " utilisation", "", bench::AtLeast(0.6)});
    }
    ratios.push_back({"Pack/* utilisation", "Shelf/* utilisation", bench::AtLeast(1.15)});
    ratios.push_back({"Pack/* utilisation", "Limit utilisation", {}});
    ratios.push_back({"Pack/20000", "Pack/5000", bench::AtMost(5)});
    return bench::RunWithRatios(argc, argv, ratios);
}
