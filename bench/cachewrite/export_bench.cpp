// The exporter over a large keyed scene: 10,000 nodes in chains five deep, each with position keys,
// visibility keys and a keyed float custom attribute, over 100 frames. The anchor writes the same
// values, computed beforehand, straight through the archive's transforms and properties.

#include "bench/ratio_reporter.h"
#include "cachewrite/export_options.h"
#include "cachewrite/exporter.h"
#include "platform/alembic/Alembic/AbcCoreOgawa/All.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"
#include "platform/zarnhost/sceneloader.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/pathconfig.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Alembic::AbcGeom;

constexpr int kChains = 2000;
constexpr int kDepth = 5;
constexpr int kFrames = 100;

std::filesystem::path BenchDir() {
    static const std::filesystem::path dir = [] {
        const auto d =
            std::filesystem::temp_directory_path() / ("cachewrite_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "host");
        return d;
    }();
    return dir;
}

void LoadBenchScene() {
    static bool loaded = false;
    if (loaded)
        return;
    std::string json = R"({"animation": {"start": 0, "end": 99}, "meshes": {)";
    for (int i = 0; i < kChains * kDepth; ++i)
        json += (i ? "," : "") + std::string("\"m") + std::to_string(i) +
                R"(": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]})";
    json += R"(}, "nodes": [)";
    int n = 0;
    for (int c = 0; c < kChains; ++c) {
        std::string chain;
        for (int d = kDepth - 1; d >= 0; --d) {
            const int i = n + d;
            const std::string id = std::to_string(i);
            std::string node =
                R"({"name": "n)" + id + R"(", "mesh": "m)" + id +
                R"(", "keys": [{"frame": 0, "position": [0, 0, 0]}, {"frame": 99, "position": [)" +
                std::to_string(d + 1) + R"(, 1, 0], "rotation": [0, 0, 30]}],
                "visibility": {"keys": [[0, 1], [99, 0]]},
                "customAttributes": [{"name": "ca", "params": [{"name": "gain", "type": "float",
                  "value": {"keys": [[0, 0], [99, 1]]}}]}])";
            node += chain.empty() ? "}" : R"(, "children": [)" + chain + "]}";
            chain = node;
        }
        json += (c ? "," : "") + chain;
        n += kDepth;
    }
    json += "]}";
    const auto file = BenchDir() / "scene.json";
    std::ofstream(file) << json;
    std::string error;
    if (!zarnhost::LoadScene(file, error))
        throw std::runtime_error(error);
    IPathConfigMgr::GetPathConfigMgr()->SetRoot(WStr::FromUTF8((BenchDir() / "host").string()));
    loaded = true;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Export(benchmark::State& state) {
    LoadBenchScene();
    const auto file = BenchDir() / "export.abc";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        cachewrite::ZarnAlembicExport exporter;
        if (exporter.DoExport(WStr::FromUTF8(file.string()).data(), nullptr, GetCOREInterface(), TRUE) != 1)
            state.SkipWithError("the export failed");
        state.SetIterationTime(Since(start));
        state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
        std::filesystem::remove(file);
    }
}

// What the export computes, for every node and frame, computed before the clock starts.
struct NodeValues {
    std::string name;
    int parent; // -1 at the top
    std::vector<M44d> local;
    std::vector<float> visibility;
    std::vector<float> gain;
};

std::vector<NodeValues> Precompute() {
    std::vector<NodeValues> out;
    const int tpf = GetTicksPerFrame();
    const Matrix3 yUp(Point3(1, 0, 0), Point3(0, 0, -1), Point3(0, 1, 0), Point3(0, 0, 0));
    auto visit = [&](auto&& self, INode* node, int parent) -> void {
        const int index = static_cast<int>(out.size());
        out.push_back({WStr(node->GetName()).ToUTF8(), parent, {}, {}, {}});
        for (int f = 0; f < kFrames; ++f) {
            Matrix3 local = node->GetLocalTM(f * tpf);
            if (parent < 0)
                local = local * yUp;
            M44d m;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    m[r][c] = local.GetRow(r)[c];
            out[index].local.push_back(m);
            out[index].visibility.push_back(node->GetVisibility(f * tpf));
            out[index].gain.push_back(float(f) / 99.0f);
        }
        for (int i = 0; i < node->NumberOfChildren(); ++i)
            self(self, node->GetChildNode(i), index);
    };
    INode* root = GetCOREInterface()->GetRootNode();
    for (int i = 0; i < root->NumberOfChildren(); ++i)
        visit(visit, root->GetChildNode(i), -1);
    return out;
}

void BM_Direct(benchmark::State& state) {
    LoadBenchScene();
    const std::vector<NodeValues> values = Precompute();
    const auto file = BenchDir() / "direct.abc";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), file.string());
            const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 30, 0.0));
            struct Written {
                OXform xform;
                OVisibilityProperty visible;
                OFloatProperty raw;
                OFloatProperty gain;
            };
            std::vector<Written> written;
            written.reserve(values.size());
            for (const NodeValues& v : values) {
                OObject parent = v.parent < 0 ? archive.getTop() : OObject(written[size_t(v.parent)].xform);
                Written w{OXform(parent, v.name, ts), {}, {}, {}};
                w.visible = CreateVisibilityProperty(w.xform, ts);
                w.raw = OFloatProperty(w.xform.getProperties(), "Zarn_Visibilty", ts);
                w.gain = OFloatProperty(w.xform.getSchema().getUserProperties(), "gain", ts);
                written.push_back(std::move(w));
            }
            XformSample sample;
            for (int f = 0; f < kFrames; ++f) {
                for (size_t i = 0; i < values.size(); ++i) {
                    sample.setMatrix(values[i].local[size_t(f)]);
                    written[i].xform.getSchema().set(sample);
                    const float v = values[i].visibility[size_t(f)];
                    written[i].visible.set(int8_t(v > 0 ? 1 : 0));
                    written[i].raw.set(v);
                    written[i].gain.set(values[i].gain[size_t(f)]);
                }
            }
        }
        state.SetIterationTime(Since(start));
        state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
        std::filesystem::remove(file);
    }
}

} // namespace

BENCHMARK(BM_Export)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    StartCOREInterface();
    const int result = bench::RunWithRatios(argc, argv, {{"BM_Export", "BM_Direct", bench::AtMost(2)}});
    GetCOREInterface()->ResetScene();
    std::filesystem::remove_all(BenchDir());
    return result;
}
