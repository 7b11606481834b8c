// Automatic seams on closed public meshes without UVs (CGAL's demo meshes, Blender's monkey head and
// torus), each finder's whole unwrap as a host drives it (Import, Select with the finder, the cut,
// Unfold, Optimize, Pack) beside Blender 3.4's smart projection at 66 degrees with the angle-based
// unwrap and the pack on the same mesh, both layouts measured alike: islands, islands that are not
// disks, flipped triangles, crossing border pairs within an island and islands that meet, mean and
// largest corner-angle error (and the mean straight after Unfold, which tells the flattening's share
// from Optimize's), utilisation (island area over the unit square), seconds, and the longest stretch
// without a progress report.
//
// Goals: no island that is not a disk, no flip, no crossing and no overlap for any finder on any mesh;
// Organic with fewer islands than the smart projection and a mean angle error no higher than its unwrap;
// the whole unwrap of the 10^5-triangle character (the refined elephant) within 10 s; progress at
// least once a second. Blender comes from PATH (ZARN_BLENDER names another); without it the anchors
// and the two primitives are left out.

#include "bench/ratio_reporter.h"
#include "bench/uvsolve/blender_runs.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/quality/LayoutMeasures.h"
#include "ormundlib/tests/EngineTestUtil.h"
#include "ormundlib/tests/SelectionTestUtil.h"

#include <tiny_obj_loader.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <numeric>

using namespace NOMD;
using namespace NOMD::test;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kDemoMeshes = {"cow",   "elephant", "homer",     "fandisk", "bear",
                                              "camel", "man",      "armadillo", "bunny00", "refined_elephant",
                                              "knot1"};
const std::vector<std::string> kPrimitives = {"monkey", "torus"};
// The command-line name of each finder and its request table.
const std::vector<std::pair<std::string, std::string>> kFinders = {{"organic", "Organic"},
                                                                   {"baking", "Baking"},
                                                                   {"manufactured", "Manufactured"},
                                                                   {"network", "Network"},
                                                                   {"tree", "TreeSegmentation"}};

using bench::Blender;
using bench::Quoted;
using bench::RunCommand;

bool HaveBlender() {
    static const bool have = std::system((Blender() + " --version >/dev/null 2>&1").c_str()) == 0;
    return have;
}

const fs::path& WorkFolder() {
    static const fs::path folder = [] {
        fs::path f = fs::path(SEAM_BENCH_WORK);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// Positions and faces of an OBJ file.
SSoup ReadObjSoup(const fs::path& path) {
    tinyobj::ObjReader reader;
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    SSoup s;
    if (!reader.ParseFromFile(path.string(), config))
        return s;
    const auto& v = reader.GetAttrib().vertices;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        s.positions.emplace_back(v[i], v[i + 1], v[i + 2]);
    for (const auto& shape : reader.GetShapes()) {
        std::size_t at = 0;
        for (const unsigned n : shape.mesh.num_face_vertices) {
            CMeshUV::VertIDs poly;
            for (unsigned k = 0; k < n; ++k)
                poly.push_back(unsigned(shape.mesh.indices[at + k].vertex_index));
            s.polygons.push_back(poly);
            at += n;
        }
    }
    return s;
}

void WriteObj(const SSoup& s, const fs::path& path) {
    const fs::path part = path.string() + ".part";
    WriteObjSoup(s, part.string());
    fs::rename(part, path);
}

// The mesh and an OBJ file of it for Blender (the primitives come from Blender itself).
struct SMesh {
    SSoup soup;
    fs::path obj;
};

const SMesh& Mesh(const std::string& name) {
    static std::map<std::string, SMesh> meshes;
    auto it = meshes.find(name);
    if (it != meshes.end())
        return it->second;
    SMesh m;
    m.obj = WorkFolder() / (name + ".obj");
    if (std::find(kPrimitives.begin(), kPrimitives.end(), name) != kPrimitives.end()) {
        std::string output;
        if (!fs::exists(m.obj) && HaveBlender())
            RunCommand(Blender() + " -b --factory-startup --python " + Quoted(BLENDER_PRIMITIVES) + " -- " +
                           Quoted(WorkFolder()),
                       output);
        if (fs::exists(m.obj))
            m.soup = ReadObjSoup(m.obj);
    } else {
        m.soup = ReadOffSoup(std::string(SEAM_MESH_DIR) + "/" + name + ".off");
        if (!m.soup.polygons.empty() && !fs::exists(m.obj))
            WriteObj(m.soup, m.obj);
    }
    return meshes.emplace(name, std::move(m)).first->second;
}

struct SFigures {
    double islands = 0, nonDisks = 0, flips = 0, crossings = 0, overlaps = 0, angleMean = 0, angleMax = 0,
           utilisation = 0;
};

// The shared layout measures, the islands that are not disks (V - E + F of an island's triangles,
// joined through texture vertices, other than 1) and the islands' UV area over the unit square.
SFigures MeasureUVLayout(const SLayoutMesh& l) {
    SFigures f;
    const SLayoutMeasures m = MeasureLayout(l);
    f.islands = double(m.islands);
    f.flips = double(m.flips);
    f.crossings = double(m.crossings);
    f.overlaps = double(m.overlaps);
    f.angleMean = m.angleMean * 180 / std::numbers::pi;
    f.angleMax = m.angleMax * 180 / std::numbers::pi;
    std::vector<int> parent(l.uv.size() / 2);
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](int x) {
        while (parent[std::size_t(x)] != x)
            x = parent[std::size_t(x)] = parent[std::size_t(parent[std::size_t(x)])];
        return x;
    };
    std::set<std::pair<int, int>> sides;
    for (std::size_t t = 0; t + 2 < l.uvIDs.size(); t += 3)
        for (std::size_t k = 0; k < 3; ++k) {
            const int a = l.uvIDs[t + k], b = l.uvIDs[t + (k + 1) % 3];
            sides.insert({std::min(a, b), std::max(a, b)});
            parent[std::size_t(find(a))] = find(b);
        }
    std::map<int, long> chi;
    for (const int v : std::set<int>(l.uvIDs.begin(), l.uvIDs.end()))
        ++chi[find(v)];
    for (const auto& side : sides)
        --chi[find(side.first)];
    for (std::size_t t = 0; t + 2 < l.uvIDs.size(); t += 3) {
        ++chi[find(l.uvIDs[t])];
        const double* a = &l.uv[2 * std::size_t(l.uvIDs[t])];
        const double* b = &l.uv[2 * std::size_t(l.uvIDs[t + 1])];
        const double* c = &l.uv[2 * std::size_t(l.uvIDs[t + 2])];
        f.utilisation += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    for (const auto& [island, c] : chi)
        f.nonDisks += c != 1;
    return f;
}

void Report(benchmark::State& state, const SFigures& f) {
    state.counters["islands"] = f.islands;
    state.counters["non_disks"] = f.nonDisks;
    state.counters["flips"] = f.flips;
    state.counters["crossings"] = f.crossings;
    state.counters["overlaps"] = f.overlaps;
    state.counters["angle_mean_deg"] = f.angleMean;
    state.counters["angle_max_deg"] = f.angleMax;
    state.counters["utilisation"] = f.utilisation;
}

// The longest time the progress display stood still within a run.
struct SProgressWatch {
    Clock::time_point last;
    double value = -1, longest = 0;

    void Start() {
        last = Clock::now();
        value = -1;
        longest = 0;
    }
    void Seen(double v) {
        const auto now = Clock::now();
        if (v == value)
            return;
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
        value = v;
    }
    double End() {
        Seen(value - 1);
        return longest;
    }
} watch;

void OnProgress(double p) {
    watch.Seen(std::round(p * 100));
}

double Lap(Clock::time_point& since) {
    const auto now = Clock::now();
    const double s = std::chrono::duration<double>(now - since).count();
    since = now;
    return s;
}

void Unwrap(benchmark::State& state, const std::string& mesh, const std::string& finder) {
    const SMesh& m = Mesh(mesh);
    if (m.soup.polygons.empty()) {
        state.SkipWithError("the mesh is not at hand");
        return;
    }
    const SArrays arrays = SoupArrays(m.soup);
    std::map<std::string, double> seconds;
    SFigures figures;
    double warnings = 0, afterUnfold = 0;
    for (auto _ : state) {
        COrmundAPI api;
        api.RegisterUpdateProgressCallback(OnProgress);
        watch.Start();
        const auto start = Clock::now();
        auto lap = start;
        ImportInto(api, arrays);
        seconds["import_s"] = Lap(lap);
        CRef select(VT_TABLE, none);
        select->Add("PrimType", CRef(std::string("Edge"), none));
        select->Add(finder, CRef(VT_TABLE, none));
        select->Add("Select", CRef(true, none));
        warnings = COrmundAPI::HasWarning(api.Do("Select", select));
        seconds["seams_s"] = Lap(lap);
        CMultiMeshUV& engineMesh = EngineOf(api).GetUpdatedMesh();
        std::vector<unsigned> edges;
        for (unsigned e = 0; e < engineMesh.GetEdgeNB(); ++e)
            if (engineMesh.GetEdge(e).flags & MeshFlags::kSelected)
                edges.push_back(e);
        CProgress progress;
        engineMesh.CutOrWeldEdges(progress, edges, true);
        seconds["cut_s"] = Lap(lap);
        CRef unfold =
            FlagTable({"ProcessNonFlats", "ProcessJustCut", "TriangleFlips", "BorderIntersections"});
        unfold->Add("Iterations", CRef(-1, none));
        api.Do("Unfold", unfold);
        seconds["unfold_s"] = Lap(lap);
        afterUnfold =
            MeasureLayout(LayoutOf(EngineOf(api).GetUpdatedMesh())).angleMean * 180 / std::numbers::pi;
        // The measure's own time is neither the unwrap's nor a stall of its progress.
        watch.last = lap = Clock::now();
        api.Do("Optimize", FlagTable({"TriangleFlips", "BorderIntersection"}));
        seconds["optimize_s"] = Lap(lap);
        CRef pack(VT_TABLE, none);
        pack->Add("LayoutScalingMode", CRef(2, none));
        pack->Add("SpacingSize", CRef(0.001, none));
        api.Do("Pack", pack);
        seconds["pack_s"] = Lap(lap);
        double total = 0;
        for (const auto& [name, s] : seconds)
            total += s;
        state.SetIterationTime(total);
        seconds["still_s"] = watch.End();
        figures = MeasureUVLayout(LayoutOf(EngineOf(api).GetUpdatedMesh()));
    }
    for (const auto& [name, s] : seconds)
        state.counters[name] = s;
    state.counters["warned"] = warnings;
    state.counters["unfold_angle_mean_deg"] = afterUnfold;
    Report(state, figures);
}

void SmartUnwrap(benchmark::State& state, const std::string& mesh) {
    const SMesh& m = Mesh(mesh);
    if (!HaveBlender() || m.soup.polygons.empty() || !fs::exists(m.obj)) {
        state.SkipWithError("Blender or the mesh is not at hand");
        return;
    }
    const fs::path out = WorkFolder() / (mesh + ".smart.obj");
    SFigures figures;
    for (auto _ : state) {
        std::string output;
        fs::remove(out);
        const bool ran =
            RunCommand(Blender() + " -b --factory-startup --python " + Quoted(BLENDER_SMART_UNWRAP) + " -- " +
                           Quoted(m.obj) + " " + Quoted(out),
                       output);
        const std::size_t at = output.find("SMART_UNWRAP_SECONDS ");
        if (!ran || at == std::string::npos || !fs::exists(out)) {
            state.SkipWithError(("Blender's run failed: " + output.substr(0, 400)).c_str());
            return;
        }
        state.SetIterationTime(std::strtod(output.c_str() + at + 21, nullptr));
        SLayoutMesh layout;
        std::string error;
        if (!ReadObjLayout(out.string(), layout, error)) {
            state.SkipWithError(("Blender's layout does not read: " + error).c_str());
            return;
        }
        figures = MeasureUVLayout(layout);
    }
    Report(state, figures);
}

void Register() {
    std::vector<std::string> meshes = kDemoMeshes;
    meshes.insert(meshes.end(), kPrimitives.begin(), kPrimitives.end());
    for (const std::string& mesh : meshes) {
        for (const auto& [name, table] : kFinders)
            benchmark::RegisterBenchmark(
                ("Seams/" + mesh + "/" + name).c_str(),
                [mesh, table = table](benchmark::State& s) { Unwrap(s, mesh, table); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        benchmark::RegisterBenchmark(("Blender/" + mesh).c_str(),
                                     [mesh](benchmark::State& s) { SmartUnwrap(s, mesh); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    Register();
    return bench::RunWithRatios(
        argc, argv,
        {{"Seams/* non_disks", "", bench::AtMost(0)},
         {"Seams/* flips", "", bench::AtMost(0)},
         {"Seams/* crossings", "", bench::AtMost(0)},
         {"Seams/* overlaps", "", bench::AtMost(0)},
         {"Seams/*/organic islands", "Blender/* islands", bench::AtMost(0.99)},
         {"Seams/*/organic angle_mean_deg", "Blender/* angle_mean_deg", bench::AtMost(1)},
         {"Seams/*/organic", "Blender/*"},
         {"Seams/*/baking", "Blender/*"},
         {"Seams/*/manufactured", "Blender/*"},
         {"Seams/refined_elephant/*", "", bench::AtMost(10)},
         {"Seams/* still_s", "", bench::AtMost(1)}});
}
