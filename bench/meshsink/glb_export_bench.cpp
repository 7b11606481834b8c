// A 1M- and a 10M-triangle mesh exported to .glb through the converter program, as the export
// plug-in drives it (child process, channel, producer, consumer), against `assimp export` of the
// same mesh from OBJ and against writing the same number of bytes to the same disk. Peak memory
// is the child's maximum resident set. The same translation in this process times the glTF writer
// alone: from the framework's meshes to the file, which is the time spent inside its calls.

#include "bench/ratio_reporter.h"
#include "export/convhost/conversion_run.h"
#include "export/convhost/converter_entry.h"
#include "export/convhost/scene_parts.h"
#include "export/records/block_sender.h"
#include "export/records/shipped_scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("meshsink_bench_" + std::to_string(getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// A square grid of quads with a normal and a UV per vertex and one material, as a host mesh arrives.
const FRW::ZarnMeshData& Grid(std::uint32_t triangles) {
    static std::map<std::uint32_t, FRW::ZarnMeshData> meshes;
    auto [it, added] = meshes.try_emplace(triangles);
    if (!added)
        return it->second;
    FRW::ZarnMeshData& m = it->second;
    const auto side = static_cast<std::uint32_t>(std::sqrt(triangles / 2.0));
    m.name = u"Grid";
    for (std::uint32_t y = 0; y <= side; ++y) {
        for (std::uint32_t x = 0; x <= side; ++x) {
            m.vertices.emplace_back(float(x), float(y), std::sin(float(x + y) * 0.01f));
            m.normals.emplace_back(0, 0, 1);
        }
    }
    m.mapChannels = {1};
    m.mapVertices.resize(1);
    for (std::uint32_t y = 0; y <= side; ++y)
        for (std::uint32_t x = 0; x <= side; ++x)
            m.mapVertices[0].push_back({float(x) / float(side), float(y) / float(side)});
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t v = y * (side + 1) + x;
            m.faceVertexIndices.insert(m.faceVertexIndices.end(),
                                       {v, v + 1, v + side + 2, v, v + side + 2, v + side + 1});
        }
    }
    m.faceCount = static_cast<std::uint32_t>(m.faceVertexIndices.size() / 3);
    m.faceNormalIndices = m.faceVertexIndices;
    m.mapFaceIndices = {m.faceVertexIndices};
    m.materialFaceGroups.resize(1);
    for (std::uint32_t f = 0; f < m.faceCount; ++f)
        m.materialFaceGroups[0].faces.push_back(f);
    return m;
}

struct ChildRun {
    int status = -1;
    double peakBytes = 0;
};

// Children are started by a small process forked before any mesh is made. The kernel counts the
// memory of the process that starts a child into the child's peak (the parent's high-water mark at
// the exec, vfork or fork alike), so started from here a converter's peak would hold the
// benchmark's meshes too.
class Launcher {
public:
    // Forks the launcher; call before the process has threads or large data.
    static void Start() { Get(); }

    // Starts `args` and answers its pid, -1 when it cannot be started.
    pid_t Spawn(const std::vector<std::string>& args, bool quiet) {
        std::string request(1, quiet ? '1' : '0');
        for (const std::string& a : args)
            request += a + '\0';
        const std::uint32_t size = static_cast<std::uint32_t>(request.size());
        pid_t pid = -1;
        if (!Put(m_requests, &size, sizeof size) || !Put(m_requests, request.data(), size) ||
            !Take(m_replies, &pid, sizeof pid))
            return -1;
        return pid;
    }

    // The end of the child last started.
    ChildRun Wait() {
        ChildRun run;
        long maxrss = 0;
        if (Take(m_replies, &run.status, sizeof run.status) && Take(m_replies, &maxrss, sizeof maxrss))
            run.peakBytes = double(maxrss) * 1024.0;
        return run;
    }

    static Launcher& Get() {
        static Launcher launcher;
        return launcher;
    }

private:
    Launcher() {
        int requests[2], replies[2];
        if (pipe(requests) != 0 || pipe(replies) != 0)
            return;
        const pid_t pid = fork();
        if (pid == 0) {
            close(requests[1]);
            close(replies[0]);
            Serve(requests[0], replies[1]);
            _exit(0);
        }
        close(requests[0]);
        close(replies[1]);
        m_requests = requests[1];
        m_replies = replies[0];
    }

    // The whole of `size` bytes through read or write, however many calls it takes.
    template <class Bytes>
    static bool Whole(ssize_t (*io)(int, Bytes*, std::size_t), int fd, Bytes* bytes, std::size_t size) {
        using Byte = std::conditional_t<std::is_const_v<Bytes>, const char, char>;
        for (Byte* at = static_cast<Byte*>(bytes); size > 0;) {
            const ssize_t n = io(fd, at, size);
            if (n <= 0)
                return false;
            at += n;
            size -= std::size_t(n);
        }
        return true;
    }
    static bool Put(int fd, const void* bytes, std::size_t size) { return Whole(&write, fd, bytes, size); }
    static bool Take(int fd, void* bytes, std::size_t size) { return Whole(&read, fd, bytes, size); }

    // Each request: its size, then the quiet flag and the arguments, each ended by a zero. Answers
    // the pid at once and the exit status and peak when the child ends; ends when the benchmark does.
    static void Serve(int requests, int replies) {
        for (std::uint32_t size = 0; Take(requests, &size, sizeof size);) {
            std::string request(size, '\0');
            if (size == 0 || !Take(requests, request.data(), size))
                return;
            std::vector<char*> argv;
            for (std::size_t at = 1; at < request.size(); at = request.find('\0', at) + 1)
                argv.push_back(request.data() + at);
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            if (request[0] == '1') {
                posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
                posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            }
            pid_t pid = -1;
            if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
                pid = -1;
            posix_spawn_file_actions_destroy(&actions);
            if (!Put(replies, &pid, sizeof pid))
                return;
            if (pid <= 0)
                continue;
            int status = 0, code = -1;
            rusage usage{};
            if (wait4(pid, &status, 0, &usage) == pid)
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            const long maxrss = usage.ru_maxrss;
            if (!Put(replies, &code, sizeof code) || !Put(replies, &maxrss, sizeof maxrss))
                return;
        }
    }

    int m_requests = -1;
    int m_replies = -1;
};

const FRW::ShippedExportSettings kSettings{5, FRW::kFormatGltf, 1};

// One node showing the mesh with one material.
std::shared_ptr<FRW::ZarnNodeData> GridNode(const FRW::ZarnMeshData& mesh) {
    auto node = std::make_shared<FRW::ZarnNodeData>();
    node->name = u"Grid";
    node->objectKey = mesh.name;
    node->visibility = 1;
    node->materialNames = {u"Grey"};
    return node;
}

FRW::ZarnMaterialData GreyMaterial() {
    FRW::ZarnMaterialData material;
    material.name = u"Grey";
    material.diffuseColor = {0.5f, 0.5f, 0.5f, 1};
    return material;
}

// The record shared with the benchmark's copy; nothing is changed on the way.
std::shared_ptr<FRW::ZarnMeshData> SharedRecord(const FRW::ZarnMeshData& mesh) {
    return std::shared_ptr<FRW::ZarnMeshData>(std::shared_ptr<void>(), const_cast<FRW::ZarnMeshData*>(&mesh));
}

// Ships one node showing the mesh with one material to a new converter writing `output`.
ChildRun ExportThroughConverter(const FRW::ZarnMeshData& mesh, const fs::path& output) {
    const std::u16string channel = MakeChannelName(static_cast<std::uint32_t>(getpid()));
    std::string channelText(channel.begin(), channel.end());
    Launcher& launcher = Launcher::Get();
    const pid_t pid = launcher.Spawn({CONVHOST_PATH, channelText, output.string(), Folder().string()}, false);
    if (pid <= 0)
        return {};
    const FerrowHandle writer = CreateCommunicationChannel(channel, 7, static_cast<std::uint32_t>(pid));
    const auto noBodies = [] { return FRW::SendResult{true, {}}; };
    FRW::ShipScene(writer, noBodies, {GridNode(mesh)}, {SharedRecord(mesh)}, {GreyMaterial()}, {}, kSettings);
    FRW::SendEndBlock(writer);
    CloseCommuChannel(writer);
    return launcher.Wait();
}

fs::path ObjFile(std::uint32_t triangles) {
    const fs::path path = Folder() / ("grid_" + std::to_string(triangles) + ".obj");
    if (fs::exists(path))
        return path;
    const FRW::ZarnMeshData& m = Grid(triangles);
    std::FILE* out = std::fopen(path.c_str(), "w");
    for (const auto& v : m.vertices)
        std::fprintf(out, "v %g %g %g\n", v.x, v.y, v.z);
    for (const auto& uv : m.mapVertices[0])
        std::fprintf(out, "vt %g %g\n", uv.u, uv.v);
    for (const auto& n : m.normals)
        std::fprintf(out, "vn %g %g %g\n", n.x, n.y, n.z);
    for (std::size_t i = 0; i < m.faceVertexIndices.size(); i += 3) {
        const auto a = m.faceVertexIndices[i] + 1, b = m.faceVertexIndices[i + 1] + 1,
                   c = m.faceVertexIndices[i + 2] + 1;
        std::fprintf(out, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
    }
    std::fclose(out);
    return path;
}

std::map<std::string, double> g_bytes;

void Report(benchmark::State& state, const std::string& key, const ChildRun& run, const fs::path& output) {
    if (run.status != 0) {
        state.SkipWithError(("exit status " + std::to_string(run.status)).c_str());
        return;
    }
    const double size = double(fs::file_size(output));
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = run.peakBytes / 1e6;
    state.counters["peak_per_file"] = run.peakBytes / size;
    state.SetBytesProcessed(std::int64_t(size) * state.iterations());
    g_bytes[key] = size;
}

void BM_ConverterToGlb(benchmark::State& state) {
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    const FRW::ZarnMeshData& mesh = Grid(triangles);
    const fs::path output = Folder() / "converter.glb";
    ChildRun run;
    for (auto _ : state)
        run = ExportThroughConverter(mesh, output);
    Report(state, "converter" + std::to_string(triangles), run, output);
    fs::remove(output);
    fs::remove(output.string() + ".log");
}

void BM_AssimpObjToGlb(benchmark::State& state) {
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    const fs::path input = ObjFile(triangles);
    const fs::path output = Folder() / "assimp.glb";
    ChildRun run;
    for (auto _ : state) {
        Launcher& launcher = Launcher::Get();
        run =
            launcher.Spawn({"/usr/bin/assimp", "export", input.string(), output.string(), "-fglb2"}, true) > 0
                ? launcher.Wait()
                : ChildRun{};
    }
    Report(state, "assimp" + std::to_string(triangles), run, output);
    fs::remove(output);
}

// Passes every call on to the glTF writer and adds up the time spent inside them.
class TimedConsumer : public QVX::IConsumer {
    // Defined first: the calls below deduce its type.
    template <class F>
    auto Timed(const F& call) const {
        const auto start = std::chrono::steady_clock::now();
        struct Add {
            std::chrono::steady_clock::time_point start;
            double& seconds;
            ~Add() {
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        } add{start, seconds_};
        return call();
    }

public:
    TimedConsumer(std::unique_ptr<QVX::IConsumer> inner, double& seconds)
        : inner_(std::move(inner)), seconds_(seconds) {}

    QVX::TranslationEventListener* TranslationEventListener() override {
        return inner_->TranslationEventListener();
    }
    void BeginProcess(const QVX::EventManager* events, const QVX::IUniverse* universe,
                      QVX::IParameterUtility* parameters) override {
        Timed([&] { inner_->BeginProcess(events, universe, parameters); });
    }
    QVX::IsValueSpecifiedEnum SupportedExtensions(QVX::IdSet& ids) const override {
        return inner_->SupportedExtensions(ids);
    }
    const QVX::ExtensionDataContent* WorkdataForAnalytics() override {
        return inner_->WorkdataForAnalytics();
    }
    void EndProcess() override {
        Timed([&] { inner_->EndProcess(); });
    }
    void WorkflowId(const QVX::UTF8String& id) override { inner_->WorkflowId(id); }
    void Consume(const QVX::UTF8String& id, const QVX::EntityAttributes& attributes) override {
        Timed([&] { inner_->Consume(id, attributes); });
    }
    QVX::ConsumptionReturnTypeEnum Consume(const QVX::SnapshotStream& stream) override {
        return Timed([&] { return inner_->Consume(stream); });
    }
#define TIMED_KIND(Kind)                                                                                     \
    QVX::ConsumptionReturnTypeEnum Consume(QVX::Kind* object) override {                                     \
        return Timed([&] { return inner_->Consume(object); });                                               \
    }
    QVX_OBJECT_KINDS(TIMED_KIND)
#undef TIMED_KIND
    void EndContainerObjectConsume(const QVX::UTF8String& id) const override {
        Timed([&] { inner_->EndContainerObjectConsume(id); });
    }
    QVX::ModelingServiceSettings* CustomizedServices() const override {
        return inner_->CustomizedServices();
    }
    QVX::IsValueSpecifiedEnum PreviousSnapshot(QVX::SnapshotStream& stream) override {
        return inner_->PreviousSnapshot(stream);
    }
    void Delete(const QVX::UTF8String& id, const QVX::DeleteContext& context) override {
        inner_->Delete(id, context);
    }
    QVX::IsValueSpecifiedEnum
    ExcludedOccurrencePathCollection(QVX::OccurrencePathCollection& paths) override {
        return inner_->ExcludedOccurrencePathCollection(paths);
    }
    QVX::UTF8String SerializedJournalString() const override {
        return inner_->SerializedJournalString();
    }
    void ParseSerializedJournalString(const QVX::UTF8String& text) override {
        inner_->ParseSerializedJournalString(text);
    }

private:
    std::unique_ptr<QVX::IConsumer> inner_;
    double& seconds_;
};

class TimedParts : public Convhost::SceneParts {
public:
    TimedParts(const FRW::ShippedScene& scene, double& seconds) : SceneParts(scene), seconds_(seconds) {}
    std::unique_ptr<QVX::IConsumer> MakeGltfConsumer(const QVX::UTF16String& outputPath) override {
        return std::make_unique<TimedConsumer>(SceneParts::MakeGltfConsumer(outputPath), seconds_);
    }

private:
    double& seconds_;
};

// The scene the converter receives: one node showing the mesh with one material.
FRW::ShippedScene GridScene(const FRW::ZarnMeshData& mesh) {
    FRW::ShippedScene scene(u"bench");
    scene.meshes = {SharedRecord(mesh)};
    scene.nodes = {GridNode(mesh)};
    scene.materials = {std::make_shared<FRW::ZarnMaterialData>(GreyMaterial())};
    scene.settings = kSettings;
    scene.complete = true;
    return scene;
}

bool TranslateInProcess(const FRW::ShippedScene& scene, const fs::path& output, Convhost::SceneParts& parts) {
    const auto result = Convhost::RunConversion(QVX::UTF16String::FromUTF8(output.string()),
                                                Convhost::RequestFor(scene), parts, [](const auto&) {});
    fs::remove(output.string() + ".log");
    return result == Convhost::ConversionResult::Translated;
}

// The converter's translation of the received scene in this process; `writer_s` is the glTF
// writer's share of it.
void BM_TranslateInProcess(benchmark::State& state) {
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    const FRW::ShippedScene scene = GridScene(Grid(triangles));
    const fs::path output = Folder() / "in_process.glb";
    double writer = 0;
    for (auto _ : state) {
        TimedParts parts(scene, writer);
        if (!TranslateInProcess(scene, output, parts)) {
            state.SkipWithError("the translation failed");
            break;
        }
    }
    state.counters["writer_s"] = writer / double(state.iterations());
    fs::remove(output);
}

// The size of the converter's file; in a process of its own (scripts/bench runs each benchmark
// alone), from the same translation made here once.
double ConverterFileBytes(std::uint32_t triangles) {
    double& size = g_bytes["converter" + std::to_string(triangles)];
    if (size <= 0) {
        const FRW::ShippedScene scene = GridScene(Grid(triangles));
        const fs::path output = Folder() / "size.glb";
        Convhost::SceneParts parts(scene);
        if (TranslateInProcess(scene, output, parts))
            size = double(fs::file_size(output));
        fs::remove(output);
    }
    return size;
}

// Writes as many bytes as the converter's file has, in 8 MB pieces; with `sync` until they are on
// the disk.
void WriteSameBytes(benchmark::State& state, bool sync) {
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    const double size = ConverterFileBytes(triangles);
    if (size <= 0) {
        state.SkipWithError("the translation failed");
        return;
    }
    const fs::path output = Folder() / "plain.bin";
    const std::vector<char> piece(8 << 20, 1);
    for (auto _ : state) {
        std::FILE* out = std::fopen(output.c_str(), "wb");
        for (double left = size; left > 0; left -= double(piece.size()))
            std::fwrite(piece.data(), 1, std::size_t(std::min(left, double(piece.size()))), out);
        std::fflush(out);
        if (sync)
            fsync(fileno(out));
        std::fclose(out);
    }
    state.SetBytesProcessed(std::int64_t(size) * state.iterations());
    fs::remove(output);
}

void BM_WriteSameBytes(benchmark::State& state) {
    WriteSameBytes(state, false);
}
void BM_WriteSameBytesToDisk(benchmark::State& state) {
    WriteSameBytes(state, true);
}

// Both mesh sizes, in real time: the converter's work is in another process.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ConverterToGlb)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_AssimpObjToGlb)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_TranslateInProcess)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_WriteSameBytes)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_WriteSameBytesToDisk)->Apply(Sizes)->Iterations(3);

} // namespace

// The converter at each size against assimp and against writing its file's bytes, and its writer
// against writing those bytes.
int main(int argc, char** argv) {
    Launcher::Start();
    const int status = bench::RunWithRatios(
        argc, argv,
        {{"BM_ConverterToGlb/*", "BM_AssimpObjToGlb/*"},
         {"BM_ConverterToGlb/*", "BM_WriteSameBytes/*"},
         {"BM_ConverterToGlb/*", "BM_WriteSameBytesToDisk/*"},
         // The converter's high-water mark, the channel's pages and the
         // libraries' included, below twice the file.
         {"BM_ConverterToGlb/* peak_MB", "BM_ConverterToGlb/* file_MB", bench::AtMost(2)},
         // The writer within twice a plain write of its bytes.
         {"BM_TranslateInProcess/* writer_s", "BM_WriteSameBytes/*", bench::AtMost(2)},
         {"BM_TranslateInProcess/* writer_s", "BM_WriteSameBytesToDisk/*"}});
    fs::remove_all(Folder());
    return status;
}
