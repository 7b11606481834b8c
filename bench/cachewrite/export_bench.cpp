// The exporter over a large keyed scene: 10,000 nodes in chains five deep, each with position keys,
// visibility keys and a keyed float custom attribute (on the mesh each node shows), over 100 frames. The
// anchor writes the same values, read beforehand from the export's own archive, straight through the
// archive's plain properties.

#include "bench/ratio_reporter.h"
#include "cachewrite/export_options.h"
#include "cachewrite/exporter.h"
#include "platform/alembic/Alembic/AbcCoreOgawa/All.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"
#include "platform/alembic/reader/archive_reader.h"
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

// Times the scene exporter against a replay of the values it writes. Both benchmarks share a scene
// generated as JSON and loaded once. BM_Direct first exports that scene untimed and copies the
// archive into a tree of ReplayObject and ReplayProperty. Each timed pass then makes the objects
// and properties again, collects the scalar and array ones as LiveProperty entries, and feeds them
// sample by sample. Those entries point into the tree, which has to stay unchanged while they are
// in use.
constexpr int kChains = 2000;
constexpr int kDepth = 5;
constexpr int kFrames = 100;

std::filesystem::path BenchDir() {
    // Made once per process; the process id in the name keeps two runs at the same time out of
    // each other's files.
    static const std::filesystem::path dir = [] {
        const auto d =
            std::filesystem::temp_directory_path() / ("cachewrite_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "host");
        return d;
    }();
    return dir;
}

void LoadBenchScene() {
    // Set only at the very end, so a load that throws is tried again by the next caller.
    static bool loaded = false;
    if (loaded)
        return;
    std::string json = R"({"animation": {"start": 0, "end": 99}, "meshes": {)";
    for (int i = 0; i < kChains * kDepth; ++i)
        json += (i ? "," : "") + std::string("\"m") + std::to_string(i) +
                R"(": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]})";
    json += R"(}, "nodes": [)";
    // Index of the current chain's first node: the second chain starts at 5 and holds n5 to n9.
    int n = 0;
    for (int c = 0; c < kChains; ++c) {
        std::string chain;
        // Builds the chain from its deepest node outwards, each pass wrapping the text so far as
        // its child. The first chain starts with n4, which has no children, and ends with n0
        // around all the others.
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
            // The node's object was left open above, so that a child can be added before it is
            // closed.
            node += chain.empty() ? "}" : R"(, "children": [)" + chain + "]}";
            chain = node;
        }
        json += (c ? "," : "") + chain;
        n += kDepth;
    }
    json += "]}";
    const auto file = BenchDir() / "scene.json";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // LoadScene reads it.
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
        // Taken before the file is measured and removed, so neither counts as export time.
        state.SetIterationTime(Since(start));
        state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
        std::filesystem::remove(file);
    }
}

// The same values written straight: the export's own archive, written once and read back before the
// clock starts, written again object by object and property by property through the archive's plain
// properties, frame by frame as the export writes them: what is left of the export without its walk of
// the scene and its writers.
struct ReplayProperty {
    std::string name;
    // Decides which fields matter: a compound uses only its children, while a scalar or array
    // property uses the type, time sampling and samples.
    abcread::Kind kind = abcread::Kind::Compound;
    MetaData metaData;
    DataType type;
    uint32_t timeSampling = 0;
    // Per sample: its bytes (or strings), its dimensions, and whether it repeats the one before.
    struct Sample {
        std::vector<uint8_t> bytes;
        // Filled instead of the bytes when the property holds strings; WriteSample tells the two
        // apart by whether this is empty.
        std::vector<std::string> strings;
        Dimensions dims;
        bool repeat = false;
    };
    std::vector<Sample> samples;
    std::vector<ReplayProperty> children;
};

struct ReplayObject {
    std::string name;
    MetaData metaData;
    std::vector<ReplayProperty> properties;
    std::vector<ReplayObject> children;
};

MetaData MetaDataOf(const std::map<std::string, std::string>& map) {
    MetaData md;
    for (const auto& [key, value] : map)
        md.set(key, value);
    return md;
}

// Copies a property and, by recursion, everything below it. A compound returns early because it
// has no samples of its own.
ReplayProperty ReplayOf(const abcread::Property& p) {
    ReplayProperty r{p.name, p.kind, MetaDataOf(p.metaDataMap), {}, p.timeSamplingIndex, {}, {}};
    for (const abcread::Property& c : p.children)
        r.children.push_back(ReplayOf(c));
    if (p.kind == abcread::Kind::Compound)
        return r;
    r.type = DataType(PlainOldDataType(p.pod), uint8_t(p.extent));
    for (uint64_t i = 0; i < p.numSamples; ++i) {
        const abcread::Slot& slot = p.sample(i);
        ReplayProperty::Sample s;
        // A repeat needs the same key and the same dimensions, since equal bytes can have another
        // shape. Keys A, A, B with equal dimensions give false, true, false; the first sample has
        // none before it and is never a repeat.
        s.repeat = i > 0 && slot.key == p.sample(i - 1).key && slot.dims == p.sample(i - 1).dims;
        if (p.pod == kStringPOD) {
            s.strings = p.strings(i);
        } else {
            s.bytes = slot.bytes;
        }
        const uint64_t points = p.numPoints(i);
        // Dimensions are flattened to a single one that holds the number of points.
        s.dims = Dimensions(points);
        r.samples.push_back(std::move(s));
    }
    return r;
}

ReplayObject ReplayOf(const abcread::Object& o) {
    ReplayObject r{o.name, MetaDataOf(o.metaDataMap), {}, {}};
    // Takes the children of the object's top compound and not the compound itself, because a newly
    // made object already has one.
    for (const abcread::Property& p : o.properties.children)
        r.properties.push_back(ReplayOf(p));
    for (const abcread::Object& c : o.children)
        r.children.push_back(ReplayOf(c));
    return r;
}

// The properties made again, each with the sample it writes next.
struct LiveProperty {
    // Points into the tree BM_Direct holds, so the tree must outlive this entry and its vectors
    // must not grow.
    const ReplayProperty* source;
    // Exactly one of the scalar and the array is valid; WriteSample asks the scalar to find out
    // which.
    OScalarProperty scalar;
    OArrayProperty array;
};

// Walks the tree depth first and appends only scalar and array properties to the list; compounds
// are just the path to them.
void MakeProperties(OCompoundProperty parent, const std::vector<ReplayProperty>& props,
                    std::vector<LiveProperty>& live) {
    for (const ReplayProperty& p : props) {
        if (p.kind == abcread::Kind::Compound) {
            // A compound that exists already (an object's schema makes none here) is written into.
            const PropertyHeader* existing = parent.getPropertyHeader(p.name);
            OCompoundProperty compound =
                existing
                    ? OCompoundProperty(parent.getPtr()->getProperty(p.name)->asCompoundPtr(), kWrapExisting)
                    : OCompoundProperty(parent, p.name, p.metaData);
            MakeProperties(compound, p.children, live);
        } else if (p.kind == abcread::Kind::Scalar) {
            live.push_back({&p, OScalarProperty(parent, p.name, p.type, p.metaData, p.timeSampling), {}});
        } else {
            live.push_back({&p, {}, OArrayProperty(parent, p.name, p.type, p.metaData, p.timeSampling)});
        }
    }
}

void MakeObjects(OObject parent, const std::vector<ReplayObject>& objects, std::vector<OObject>& made,
                 std::vector<LiveProperty>& live) {
    for (const ReplayObject& o : objects) {
        // The handle goes into the list after its children are made, and so stays open until the
        // caller drops the list.
        OObject object(parent, o.name, o.metaData);
        MakeProperties(object.getProperties(), o.properties, live);
        MakeObjects(object, o.children, made, live);
        made.push_back(object);
    }
}

// Samples have to arrive in order from 0: each call appends one, and a repeat refers to the one
// written just before.
void WriteSample(LiveProperty& p, size_t i) {
    const ReplayProperty::Sample& s = p.source->samples[i];
    if (s.repeat) {
        if (p.scalar.valid())
            p.scalar.setFromPrevious();
        else
            p.array.setFromPrevious();
        return;
    }
    // Alembic takes string samples as a pointer to std::string objects and other types as raw
    // bytes.
    const void* data = s.strings.empty() ? static_cast<const void*>(s.bytes.data()) : s.strings.data();
    if (p.scalar.valid())
        p.scalar.set(data);
    else
        p.array.set(ArraySample(data, p.source->type, s.dims));
}

void BM_Direct(benchmark::State& state) {
    LoadBenchScene();
    const auto exported = BenchDir() / "values.abc";
    {
        cachewrite::ZarnAlembicExport exporter;
        if (exporter.DoExport(WStr::FromUTF8(exported.string()).data(), nullptr, GetCOREInterface(), TRUE) !=
            1) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    const abcread::Archive read(exported.string());
    std::filesystem::remove(exported);
    // The tree has its own copies of the values, so the timed loop reads nothing back.
    ReplayObject top = ReplayOf(read.top);
    std::vector<TimeSampling> samplings;
    // Index 0 is the default sampling that every archive has from the start. Adding the others in
    // their old order keeps the indices stored in the properties valid.
    for (size_t i = 1; i < read.timeSamplings.size(); ++i)
        samplings.emplace_back(read.timeSamplings[i].timePerCycle, read.timeSamplings[i].storedTimes.at(0));
    const auto file = BenchDir() / "direct.abc";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            // Declared inside the block so that it closes before the clock is read, and finishing
            // the file counts as writing time.
            OArchive archive =
                CreateArchiveWithInfo(Alembic::AbcCoreOgawa::WriteArchive(), file.string(), 0.0,
                                      "Zarn 2025 version 27.0.0.0", "", ErrorHandler::kThrowPolicy);
            for (const TimeSampling& ts : samplings)
                archive.addTimeSampling(ts);
            std::vector<OObject> objects;
            std::vector<LiveProperty> live;
            // The top object exists already, so only its properties are made here, and MakeObjects
            // starts with its children.
            MakeProperties(archive.getTop().getProperties(), top.properties, live);
            MakeObjects(archive.getTop(), top.children, objects, live);
            // The longest property sets the number of passes. With properties of 1 and 100 samples
            // there are 100 passes, and the first property takes part only in pass 0.
            size_t samples = 0;
            for (const LiveProperty& p : live)
                samples = std::max(samples, p.source->samples.size());
            for (size_t i = 0; i < samples; ++i)
                for (LiveProperty& p : live)
                    if (i < p.source->samples.size())
                        WriteSample(p, i);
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
    // The result is held back so that the scene and the folder are cleared whether or not the
    // ratio was met.
    const int result = bench::RunWithRatios(argc, argv, {{"BM_Export", "BM_Direct", bench::AtMost(2)}});
    GetCOREInterface()->ResetScene();
    std::filesystem::remove_all(BenchDir());
    return result;
}
