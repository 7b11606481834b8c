// The unwrap beside the free unwrappers, on public meshes cut the same way: each mesh (the CGAL demo
// data, and Blender's monkey head subdivided) is triangulated and cut into islands by Blender's smart
// projection (unwrap_cut.py, once, kept in the data folder); the cut is then unfolded
//   - by the engine as uvsolve-run --unfold --optimize does (Unfold with the guards, then Optimize),
//   - by Blender's angle-based unwrap of the same islands (unwrap_abf.py; its own time of the unwrap),
//   - by CGAL's LSCM, island by island,
// and all three layouts are measured by the same exact measures (ormundlib/quality). Goals: mean angle
// distortion no higher than Blender's (and never above 1.5 times it), no flip and no crossing, Unfold and
// Optimize no slower than Blender's unwrap, Unfold on its own at most 3 times LSCM on every island of at
// least kIslandTriangles triangles, the progress moving at least once a second, the same layout (up to
// scale) at the units 1e-3, 1 and 1e4. A table of every mesh follows the ratios.
//
// UNWRAP_MESHES (a comma-separated list of the names below) runs some meshes only; the data folder is
// UNWRAP_DATA (default: the build's). Blender is found on the PATH.

#include "bench/ratio_reporter.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/quality/LayoutMeasures.h"
#include "ormundlib/tests/CgalParameterizers.h"
#include "ormundlib/tests/EngineTestUtil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <sstream>

using namespace NOMD;
using namespace NOMD::test;

namespace {

constexpr double kDegrees = 180 / 3.14159265358979323846;
constexpr std::size_t kIslandTriangles = 200;

struct SSource {
    const char* name;
    std::string source; // an OFF file of the demo data, or "monkey:L"
};

std::vector<SSource> Sources() {
    const std::string off = std::string(UNWRAP_MESH_DIR) + "/";
    return {{"monkey", "monkey:0"},
            {"monkey2", "monkey:2"},
            {"fandisk", off + "fandisk.off"},
            {"elephant", off + "elephant.off"},
            {"cow", off + "cow.off"},
            {"lion-head", off + "lion-head.off"},
            {"mannequin", off + "mannequin-devil.off"},
            {"bunny", off + "bunny00.off"},
            {"monkey4", "monkey:4"}};
}

std::string DataDir() {
    const char* env = std::getenv("UNWRAP_DATA");
    return env ? env : UNWRAP_DATA_DIR;
}

// Runs the command, its output in text; the exit status.
int Shell(const std::string& command, std::string& text) {
    text.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    return ::pclose(pipe);
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

// The cut of a source, made by Blender on first use.
std::string CutOf(const SSource& s) {
    const std::string path = DataDir() + "/" + s.name + ".cut.obj";
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(DataDir());
        std::string out;
        Shell("blender -b --factory-startup --python " + Quoted(UNWRAP_CUT_SCRIPT) + " -- " +
                  Quoted(s.source) + " " + Quoted(path),
              out);
        if (!std::filesystem::exists(path))
            throw std::runtime_error(std::string("no cut of ") + s.name + ": " + out);
    }
    return path;
}

// The cut as the tests' cut mesh: its triangles, texture ids and positions, the texture coordinates
// the positions (not flat: nothing of the smart projection's layout is kept).
SCutMesh LoadCut(const std::string& path) {
    SLayoutMesh l;
    std::string error;
    if (!ReadObjLayout(path, l, error))
        throw std::runtime_error(path + ": " + error);
    SCutMesh m;
    m.xyz = l.xyz;
    m.tris = l.xyzIDs;
    m.texIDs = l.uvIDs;
    m.UVWFromPositions();
    return m;
}

// The islands of a cut: triangles joined through texture ids.
std::vector<SCutMesh> Islands(const SCutMesh& m) {
    const std::size_t n = m.uvw.size() / 3;
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](std::size_t x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    for (std::size_t t = 0; t < m.texIDs.size(); t += 3)
        for (std::size_t k = 1; k < 3; ++k)
            parent[find(std::size_t(m.texIDs[t + k]))] = find(std::size_t(m.texIDs[t]));
    std::map<std::size_t, SCutMesh> byRoot;
    std::map<std::size_t, std::map<int, int>> texOf;
    for (std::size_t t = 0; t < m.texIDs.size(); t += 3) {
        const std::size_t root = find(std::size_t(m.texIDs[t]));
        SCutMesh& island = byRoot[root];
        std::map<int, int>& ids = texOf[root];
        for (std::size_t k = 0; k < 3; ++k) {
            const int tex = m.texIDs[t + k];
            const auto [it, added] = ids.emplace(tex, int(ids.size()));
            if (added)
                for (int c = 0; c < 3; ++c)
                    island.xyz.push_back(m.xyz[3 * std::size_t(m.tris[t + k]) + std::size_t(c)]);
            island.tris.push_back(it->second);
            island.texIDs.push_back(it->second);
        }
    }
    std::vector<SCutMesh> out;
    for (auto& [root, island] : byRoot) {
        island.UVWFromPositions();
        out.push_back(std::move(island));
    }
    return out;
}

// The widest gap between two moves of the progress display (whole percents, as uvsolve-run shows).
struct SProgressWatch {
    static inline int shown = -1;
    static inline std::chrono::steady_clock::time_point last;
    static inline double gap = 0;
    static void Start() { shown = -1, gap = 0, last = std::chrono::steady_clock::now(); }
    static void Report(double p) {
        const int percent = int(p * 100 + 0.5);
        if (percent == shown)
            return;
        shown = percent;
        const auto now = std::chrono::steady_clock::now();
        gap = std::max(gap, std::chrono::duration<double>(now - last).count());
        last = now;
    }
    static double Stop() {
        Report(2); // the end counts as a move
        return gap;
    }
};

CRef Flags(std::initializer_list<const char*> keys) {
    CRef p(VT_TABLE, none);
    for (const char* k : keys)
        p->Add(k, CRef(true, none));
    return p;
}

// Unfold with the guards and without its own Optimize pass, then Optimize with the guards, as
// uvsolve-run --unfold --optimize runs them; the seconds of both.
double Unwrap(COrmundAPI& api, bool optimize) {
    CRef unfold = Flags({"ProcessNonFlats", "ProcessJustCut", "TriangleFlips", "BorderIntersections"});
    unfold->Add("Iterations", CRef(-1, none));
    const auto t0 = std::chrono::steady_clock::now();
    api.Do("Unfold", unfold);
    if (optimize)
        api.Do("Optimize", Flags({"TriangleFlips", "BorderIntersection"}));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct SRow {
    SLayoutMeasures m;
    double seconds = 0;
    bool done = false;
};
std::map<std::string, std::map<std::string, SRow>> table; // mesh -> method -> row

void Report(benchmark::State& state, const SLayoutMeasures& m, double seconds) {
    state.SetIterationTime(seconds);
    state.counters["angle_mean_deg"] = m.angleMean * kDegrees;
    state.counters["angle_max_deg"] = m.angleMax * kDegrees;
    state.counters["area"] = m.areaMean;
    state.counters["flips"] = double(m.flips);
    state.counters["crossings"] = double(m.crossings);
    state.counters["degenerate"] = double(m.degenerate);
    state.counters["triangles"] = double(m.triangles);
    state.counters["islands"] = double(m.islands);
}

void Ours(benchmark::State& state, SSource s) {
    const SCutMesh cut = LoadCut(CutOf(s));
    for (auto _ : state) {
        COrmundAPI api;
        api.Do("Import", cut.Arrays().Params());
        api.RegisterUpdateProgressCallback(SProgressWatch::Report);
        SProgressWatch::Start();
        const double seconds = Unwrap(api, true);
        const double gap = SProgressWatch::Stop();
        const SLayoutMeasures m = MeasureLayout(LayoutOf(EngineOf(api).GetUpdatedMesh()));
        Report(state, m, seconds);
        state.counters["progress_gap_s"] = gap;
        table[s.name]["ours"] = {m, seconds, true};
    }
}

void Blender(benchmark::State& state, SSource s) {
    const std::string cut = CutOf(s), out = DataDir() + "/" + s.name + ".abf.obj";
    for (auto _ : state) {
        std::string text;
        Shell("blender -b --factory-startup --python " + Quoted(UNWRAP_ABF_SCRIPT) + " -- " + Quoted(cut) +
                  " " + Quoted(out),
              text);
        const std::size_t at = text.find("unwrap_seconds ");
        SLayoutMesh l;
        std::string error;
        if (at == std::string::npos || !ReadObjLayout(out, l, error)) {
            state.SkipWithError(("Blender's unwrap failed: " + text.substr(0, 400)).c_str());
            return;
        }
        const double seconds = std::stod(text.substr(at + 15));
        const SLayoutMeasures m = MeasureLayout(l);
        Report(state, m, seconds);
        table[s.name]["blender"] = {m, seconds, true};
    }
}

// CGAL's LSCM island by island (an island it cannot parameterize keeps its positions and is counted);
// the layouts gathered into one.
void Lscm(benchmark::State& state, SSource s) {
    const std::vector<SCutMesh> islands = Islands(LoadCut(CutOf(s)));
    for (auto _ : state) {
        SLayoutMesh all;
        double seconds = 0;
        unsigned failed = 0;
        for (const SCutMesh& island : islands) {
            SLayoutMesh one;
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = CgalLayout(island, ECgalMethod::LSCM, one);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (!ok) {
                ++failed;
                continue;
            }
            const int xyz = int(all.xyz.size() / 3), uv = int(all.uv.size() / 2);
            all.xyz.insert(all.xyz.end(), one.xyz.begin(), one.xyz.end());
            all.uv.insert(all.uv.end(), one.uv.begin(), one.uv.end());
            for (const int id : one.xyzIDs)
                all.xyzIDs.push_back(id + xyz);
            for (const int id : one.uvIDs)
                all.uvIDs.push_back(id + uv);
        }
        const SLayoutMeasures m = MeasureLayout(all);
        Report(state, m, seconds);
        state.counters["failed_islands"] = failed;
        table[s.name]["lscm"] = {m, seconds, true};
    }
}

// Unfold alone (guards on, no Optimize) against LSCM on each island of at least kIslandTriangles
// triangles, each imported alone: the worst and the overall ratio of the times.
void UnfoldPerIsland(benchmark::State& state, SSource s) {
    const std::vector<SCutMesh> islands = Islands(LoadCut(CutOf(s)));
    for (auto _ : state) {
        double worst = 0, ours = 0, lscm = 0;
        unsigned counted = 0;
        for (const SCutMesh& island : islands) {
            if (island.tris.size() / 3 < kIslandTriangles)
                continue;
            COrmundAPI api;
            api.Do("Import", island.Arrays().Params());
            const double mine = Unwrap(api, false);
            SLayoutMesh one;
            const auto t0 = std::chrono::steady_clock::now();
            if (!CgalLayout(island, ECgalMethod::LSCM, one))
                continue;
            const double theirs =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, mine / theirs);
            ours += mine, lscm += theirs;
            ++counted;
        }
        state.SetIterationTime(ours);
        state.counters["worst_ratio"] = worst;
        state.counters["overall_ratio"] = lscm > 0 ? ours / lscm : 0;
        state.counters["islands"] = counted;
    }
}

// The same cut at the units 1e-3 and 1e4 against 1: the largest distance between the layouts scaled
// back, over the layout's size.
void Scales(benchmark::State& state, SSource s) {
    const SCutMesh cut = LoadCut(CutOf(s));
    for (auto _ : state) {
        std::vector<std::vector<double>> layouts;
        double seconds = 0;
        for (const double scale : {1.0, 1e-3, 1e4}) {
            COrmundAPI api;
            api.Do("Import", Scaled(cut, scale).Arrays().Params());
            seconds += Unwrap(api, true);
            std::vector<double> uv;
            const CMultiMeshUV& mesh = EngineOf(api).GetUpdatedMesh();
            for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
                uv.insert(uv.end(), {mesh.GetVert(v).GetU() / scale, mesh.GetVert(v).GetV() / scale});
            layouts.push_back(std::move(uv));
        }
        double size = 0, apart = 0;
        for (std::size_t i = 0; i + 1 < layouts[0].size(); i += 2) {
            size =
                std::max(size, std::hypot(layouts[0][i] - layouts[0][0], layouts[0][i + 1] - layouts[0][1]));
            for (std::size_t k = 1; k < layouts.size(); ++k)
                apart = std::max(
                    apart, std::hypot(layouts[k][i] - layouts[0][i], layouts[k][i + 1] - layouts[0][i + 1]));
        }
        state.SetIterationTime(seconds);
        state.counters["spread"] = size > 0 ? apart / size : 0;
    }
}

void PrintTable() {
    if (table.empty()) // nothing ran (figures judged from rounds)
        return;
    std::printf(
        "\n| mesh | triangles | islands | unwrap | mean angle (deg) | max angle (deg) | area | flips | "
        "crossings | time (s) |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [mesh, rows] : table)
        for (const char* method : {"ours", "blender", "lscm"}) {
            const auto it = rows.find(method);
            if (it == rows.end() || !it->second.done)
                continue;
            const SLayoutMeasures& m = it->second.m;
            std::printf("| %s | %zu | %zu | %s | %.3f | %.2f | %.4f | %zu | %zu | %.3f |\n", mesh.c_str(),
                        m.triangles, m.islands, method, m.angleMean * kDegrees, m.angleMax * kDegrees,
                        m.areaMean, m.flips, m.crossings, it->second.seconds);
        }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> only;
    if (const char* env = std::getenv("UNWRAP_MESHES")) {
        std::stringstream list(env);
        for (std::string name; std::getline(list, name, ',');)
            only.push_back(name);
    }
    for (const SSource& s : Sources()) {
        if (!only.empty() && std::find(only.begin(), only.end(), s.name) == only.end())
            continue;
        // The engine, then the anchors, mesh by mesh.
        for (const auto& [method, run] :
             {std::pair{"Ours/", &Ours}, std::pair{"Blender/", &Blender}, std::pair{"Lscm/", &Lscm},
              std::pair{"UnfoldPerIsland/", &UnfoldPerIsland}})
            benchmark::RegisterBenchmark((method + std::string(s.name)).c_str(), run, s)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    benchmark::RegisterBenchmark("Scales/monkey2", Scales, SSource{"monkey2", "monkey:2"})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    const int status =
        bench::RunWithRatios(argc, argv,
                             {{"Ours/* angle_mean_deg", "Blender/* angle_mean_deg", bench::AtMost(1)},
                              {"Ours/* angle_mean_deg", "Blender/* angle_mean_deg", bench::AtMost(1.5)},
                              {"Ours/* flips", "", bench::AtMost(0)},
                              {"Ours/* crossings", "", bench::AtMost(0)},
                              {"Ours/*", "Blender/*", bench::AtMost(1)},
                              {"UnfoldPerIsland/* worst_ratio", "", bench::AtMost(3)},
                              {"Ours/* progress_gap_s", "", bench::AtMost(1)},
                              {"Scales/* spread", "", bench::AtMost(1e-6)},
                              // The figures themselves and CGAL's LSCM beside them, without a goal.
                              {"Ours/* angle_mean_deg", ""},
                              {"Blender/* angle_mean_deg", ""},
                              {"Lscm/* angle_mean_deg", ""},
                              {"Blender/* crossings", ""},
                              {"Ours/* angle_mean_deg", "Lscm/* angle_mean_deg"},
                              {"Ours/*", "Lscm/*"}});
    PrintTable();
    return status;
}
