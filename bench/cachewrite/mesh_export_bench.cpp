// The exporter over one large deforming mesh: a grid of 1,000 x 1,000 vertices in quads, with uv, a
// colour set and computed smoothing-group normals, moving at every one of 100 frames. The anchor
// writes the same arrays, computed beforehand (only the moved positions are made per frame, as the
// host makes them for the export), straight through the archive's poly mesh. Peak memory is the
// resident high-water mark of each run.

#include "bench/ratio_reporter.h"
#include "cachewrite/export_options.h"
#include "cachewrite/exporter.h"
#include "platform/alembic/Alembic/AbcCoreOgawa/All.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zpolymath/polyobject.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace Alembic::AbcGeom;

// Times the exporter on a mesh that moves at every frame, against Alembic's own poly mesh writer
// given the same data. RisingGrid supplies the moving mesh to the exporter, while Precomputed
// turns its first frame into ready arrays for BM_DirectMesh. Both sides raise the grid by the same
// Lift, and Measure runs both with the same clock, memory and file size readings. The scene, the
// core and the export settings are set up by the first call to Grid.
constexpr int kSide = 1000;
constexpr int kFrames = 100;

std::filesystem::path BenchDir() {
    static const std::filesystem::path dir = [] {
        const auto d =
            std::filesystem::temp_directory_path() / ("cachewrite_mesh_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "host");
        return d;
    }();
    return dir;
}

// Shared by RisingGrid::Eval and BM_DirectMesh, so that both write the same heights; the last
// frame, 99, is raised by 0.99.
float Lift(int frame) {
    return 0.01f * float(frame);
}

// A grid that rises a little at every frame: a new sample each time, its normals unchanged.
class RisingGrid : public PolyObject {
public:
    RisingGrid() {
        // Heights repeat in five steps from 0 to 0.4, so the normals are not all alike: i = 1, j =
        // 0 gives 7 % 5 = 2, a height of 0.2.
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i)
                mm.NewVert(Point3(float(i), float(j), float((i * 7 + j * 3) % 5) * 0.1f));
        for (int j = 0; j + 1 < kSide; ++j)
            for (int i = 0; i + 1 < kSide; ++i) {
                const int v = j * kSide + i;
                mm.NewFace({v, v + 1, v + kSide + 1, v + kSide}, 1);
            }
        // Channel 1 carries the uv and channel 0 the colours. Each gets one map vertex per mesh
        // vertex, in the same order.
        for (const int channel : {1, 0}) {
            mm.InitMap(channel);
            MNMap& map = *mm.M(channel);
            for (int v = 0; v < mm.VNum(); ++v) {
                const Point3& p = mm.P(v);
                // Dividing by kSide keeps uv below 1: x = 500 gives 0.5 and the last column 0.999.
                // The colour takes its first component from the height.
                map.v.push_back(channel == 1 ? Point3(p.x / kSide, p.y / kSide, 0) : Point3(p.z, 0.5f, 1));
            }
            for (int f = 0; f < mm.FNum(); ++f)
                map.f[size_t(f)].tv = mm.f[size_t(f)].vtx;
        }
        // Keeps the heights at rest. Eval adds the lift to these and not to the current ones, so
        // evaluating a time twice or out of order never piles up.
        for (const MNVert& v : mm.v)
            base_.push_back(v.p.z);
    }
    ObjectState Eval(TimeValue t) override {
        const float lift = Lift(t / GetTicksPerFrame());
        for (size_t v = 0; v < base_.size(); ++v)
            mm.v[v].p.z = base_[v] + lift;
        // Valid for this one instant only, which tells the caller to evaluate again at every other
        // time.
        return ObjectState(this, Interval(t, t));
    }
    Interval ObjectValidity(TimeValue t) override { return Interval(t, t); }

private:
    std::vector<float> base_;
};

RisingGrid* Grid() {
    static RisingGrid* grid = [] {
        // The calls below go through the core interface, so the core has to start first.
        StartCOREInterface();
        Interface* core = GetCOREInterface();
        // Both ends count, so frames 0 to 99 make kFrames samples.
        core->SetAnimRange(Interval(0, (kFrames - 1) * GetTicksPerFrame()));
        auto* g = new RisingGrid;
        core->CreateObjectNode(g)->SetName(u"Grid");
        IPathConfigMgr::GetPathConfigMgr()->SetRoot(WStr::FromUTF8((BenchDir() / "host").string()));
        const auto ini = BenchDir() / "host" / "AlembicExport.ini";
        // Switches off extras that BM_DirectMesh does not write. The file is closed at the end of
        // this statement, before its path is handed to the options.
        std::ofstream(ini) << "[General]\nExportMaterialIDs=0\nExportExtraChannels=0\nExportVisibility=0\n"
                              "ExportCustomAttributes=0\nExportObjectAttributes=0\n";
        cachewrite::GetExportOptions().IniPath = WStr::FromUTF8(ini.string());
        return g;
    }();
    return grid;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The resident high-water mark starts again from the current size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The kernel gives the mark in kB after a six-character label: "VmHWM: 204800 kB" yields 200. The
// result is 0 if the line is not found.
double PeakMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

template <class RUN>
void Measure(benchmark::State& state, const char* file, RUN run) {
    // Builds the scene before the clock starts; later calls return at once.
    Grid();
    const auto path = BenchDir() / file;
    for (auto _ : state) {
        // The mark restarts from what is resident now, so peak_MB covers the whole process with
        // the grid, and not just what the run adds.
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        if (!run(path))
            state.SkipWithError("the export failed");
        state.SetIterationTime(Since(start));
        // Counters are overwritten by each iteration, so the last one is reported.
        state.counters["peak_MB"] = PeakMB();
        state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
        std::filesystem::remove(path);
    }
}

void BM_MeshExport(benchmark::State& state) {
    Measure(state, "export.abc", [](const std::filesystem::path& path) {
        cachewrite::ZarnAlembicExport exporter;
        return exporter.DoExport(WStr::FromUTF8(path.string()).data(), nullptr, GetCOREInterface(), TRUE) ==
               1;
    });
}

// The arrays the export writes, made once: topology, uv, colours and normals (the same at every frame).
struct Arrays {
    std::vector<Imath::V3f> base;
    std::vector<int32_t> counts, indices;
    std::vector<Imath::V2f> uv;
    std::vector<Imath::C3f> colours;
    std::vector<uint32_t> corners;
    std::vector<Imath::V3f> normals;
};

const Arrays& Precomputed() {
    static const Arrays arrays = [] {
        Arrays a;
        MNMesh& m = Grid()->mm;
        // Puts the grid back to frame 0, where the lift is 0. An export run earlier moves the same
        // mesh, and the lift left over from it would be added twice.
        Grid()->Eval(0);
        for (const MNVert& v : m.v)
            a.base.emplace_back(v.p.x, v.p.y, v.p.z);
        for (const MNFace& f : m.f) {
            a.counts.push_back(f.deg);
            // Goes through the corners backwards to turn the winding around: the first face, 0, 1,
            // 1001, 1000, becomes 1000, 1001, 1, 0.
            for (int c = f.deg - 1; c >= 0; --c) {
                a.indices.push_back(f.vtx[size_t(c)]);
                // One index list serves both uv and colours, since both have a map vertex for each
                // mesh vertex.
                a.corners.push_back(uint32_t(f.vtx[size_t(c)]));
            }
        }
        for (const UVVert& t : m.M(1)->v)
            a.uv.emplace_back(t.x, t.y);
        for (const UVVert& c : m.M(0)->v)
            a.colours.emplace_back(c.x, c.y, c.z);
        // Adds up the normals of the faces around each vertex, one at a grid corner and four
        // inside. The lift is equal for all vertices, so the result holds for every frame.
        std::vector<Point3> sum(m.v.size());
        for (int f = 0; f < m.FNum(); ++f)
            for (const int v : m.f[size_t(f)].vtx)
                sum[size_t(v)] += m.ComputeNormal(f);
        for (const Point3& n : sum) {
            const Point3 u = n.Normalize();
            a.normals.emplace_back(u.x, u.y, u.z);
        }
        return a;
    }();
    return arrays;
}

void BM_DirectMesh(benchmark::State& state) {
    // Fetched before Measure, so that making the arrays is not timed.
    const Arrays& a = Precomputed();
    Measure(state, "direct.abc", [&](const std::filesystem::path& path) {
        // Local to the lambda, so the archive is closed when it returns and that work falls within
        // the measured time.
        OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path.string());
        const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 30, 0.0));
        OXform xform(archive.getTop(), "Grid", ts);
        OPolyMesh mesh(xform, "Grid", ts);
        OPolyMeshSchema& schema = mesh.getSchema();
        MetaData md;
        md.set("Zarn_Map_ChannelNumber", "0");
        md.set("quendraColorSet", "1");
        // The true makes the parameter indexed: each sample passes the colours once and picks them
        // per corner through the indices.
        OC3fGeomParam colours(schema.getArbGeomParams(), "Zarn_Vertex_Color_Map0", true, kFacevaryingScope, 1,
                              md);
        // The constructor was given no time sampling, so it is set here to match the mesh.
        colours.setTimeSampling(ts);
        std::vector<Imath::V3f> positions(a.base.size());
        XformSample identity;
        for (int f = 0; f < kFrames; ++f) {
            xform.getSchema().set(identity);
            const float lift = Lift(f);
            // Moving the vertices stays inside the timed part because the exporter's run pays for
            // the same work in Eval.
            for (size_t v = 0; v < positions.size(); ++v)
                positions[v] = Imath::V3f(a.base[v].x, a.base[v].y, a.base[v].z + lift);
            colours.set(OC3fGeomParam::Sample(C3fArraySample(a.colours), UInt32ArraySample(a.corners),
                                              kFacevaryingScope));
            // Only the positions differ between frames. Alembic recognises the other arrays by
            // their digest and does not store them again, but still has to hash them at each
            // frame.
            OPolyMeshSchema::Sample sample(
                P3fArraySample(positions), Int32ArraySample(a.indices), Int32ArraySample(a.counts),
                OV2fGeomParam::Sample(V2fArraySample(a.uv), UInt32ArraySample(a.corners), kFacevaryingScope),
                ON3fGeomParam::Sample(N3fArraySample(a.normals), kVertexScope));
            schema.set(sample);
        }
        return true;
    });
}

} // namespace

BENCHMARK(BM_MeshExport)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectMesh)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Time may reach twice that of the direct writer, but peak memory only 1.3 times: with 1000 MB
    // for the direct run, the export may reach 1300 MB.
    const int result =
        bench::RunWithRatios(argc, argv,
                             {{"BM_MeshExport", "BM_DirectMesh", bench::AtMost(2)},
                              {"BM_MeshExport peak_MB", "BM_DirectMesh peak_MB", bench::AtMost(1.3)}});
    // The scene exists once a benchmark ran (not for --list_ratios).
    if (Interface* core = GetCOREInterface())
        core->ResetScene();
    std::filesystem::remove_all(BenchDir());
    return result;
}
