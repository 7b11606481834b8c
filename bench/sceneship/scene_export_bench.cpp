// A 1M-triangle scene exported to .glb end to end, as the host's export command runs it (gathering,
// the converter process, shipping over the channel, the glTF writer), against `assimp export` of the
// same mesh from OBJ. Peak memory: the host's (this process, with its scene) and the converter's, and
// assimp's.

#include "bench/ratio_reporter.h"
#include "export/sceneship/export_driver.h"
#include "export/sceneship/exporters.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/ztrimesh/triobject.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawnp below needs it to pass the
// environment on.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 707; // quads per side: 999,698 triangles

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("sceneship_bench_" + std::to_string(getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

double PeakMiB(long kib) {
    // Both sources, ru_maxrss and VmHWM, count in KiB on Linux: 2048 becomes 2.
    return static_cast<double>(kib) / 1024.0;
}

// A wavy grid with one UV per vertex, as one node of the host's scene, and the same mesh as OBJ.
void MakeScene() {
    // Both benchmarks call this, and a second grid node would double the scene that is exported.
    static bool made = false;
    if (made)
        return;
    made = true;
    TriObject* object = CreateNewTriObject();
    Mesh& mesh = object->GetMesh();
    // There is one more vertex than quads along each side: 708 by 708 makes 501,264 vertices.
    const int row = kSide + 1;
    mesh.setNumVerts(row * row);
    mesh.setMapSupport(1, TRUE);
    mesh.setNumMapVerts(1, row * row);
    for (int y = 0; y < row; ++y) {
        for (int x = 0; x < row; ++x) {
            mesh.setVert(y * row + x, Point3(float(x), float(y), std::sin(float(x + y) * 0.01f)));
            // Texture vertices use the same index as the positions, so the faces below can use one
            // set of numbers for both. The coordinates run from 0 to 1 across the grid.
            mesh.mapVerts(1)[y * row + x] = UVVert(float(x) / kSide, float(y) / kSide, 0);
        }
    }
    mesh.setNumFaces(2 * kSide * kSide);
    int f = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // v is the quad's first corner, and both triangles share the diagonal from v to v +
            // row + 1. The first quad gives (0, 1, 709) and (0, 709, 708).
            const DWORD v = DWORD(y * row + x);
            for (const auto& [a, b, c] :
                 {std::tuple{v, v + 1, v + row + 1}, std::tuple{v, v + row + 1, v + row}}) {
                mesh.faces[size_t(f)].setVerts(a, b, c);
                // One smoothing group for all faces makes the surface smooth throughout.
                mesh.faces[size_t(f)].setSmGroup(1);
                mesh.mapFaces(1)[f].setTVerts(a, b, c);
                ++f;
            }
        }
    }
    GetCOREInterface()->CreateObjectNode(object)->SetName(u"Grid");

    // The stream closes when the function returns, so the file is complete before assimp reads it.
    std::ofstream obj(Folder() / "grid.obj");
    for (const Point3& p : mesh.verts)
        obj << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (int i = 0; i < row * row; ++i)
        obj << "vt " << mesh.mapVerts(1)[i].x << ' ' << mesh.mapVerts(1)[i].y << '\n';
    // OBJ counts from 1, hence the added 1. Position and texture index are equal because the
    // vertices were written in the same order.
    for (const Face& face : mesh.faces)
        obj << "f " << face.v[0] + 1 << '/' << face.v[0] + 1 << ' ' << face.v[1] + 1 << '/' << face.v[1] + 1
            << ' ' << face.v[2] + 1 << '/' << face.v[2] + 1 << '\n';
}

// The converter's peak resident set, read from its high-water mark while it runs: the children's
// figure of getrusage counts the host's memory at the fork as well.
class ConverterPeak {
public:
    // The thread starts here and uses done_ and peak_ at once, so thread_ must stay the last
    // member declared.
    ConverterPeak() : thread_([this] { Watch(); }) {}
    ~ConverterPeak() {
        // The flag ends the loop in Watch, and the join waits for it; destroying a thread that is
        // still joinable would end the program.
        done_ = true;
        thread_.join();
    }
    double MiB() const { return PeakMiB(peak_); }

private:
    static long HighWater(const std::string& pid) {
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        // Other child processes, and those that have already ended, count as 0 and so leave the
        // maximum as it is.
        if (!std::getline(comm, name) || name != "convhost")
            return 0;
        std::ifstream status("/proc/" + pid + "/status");
        // The line looks like "VmHWM:   2048 kB": the label is six characters long, and atol skips
        // the blanks and stops before the unit.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return 0;
    }
    void Watch() {
        while (!done_) {
            // Linux lists children under the thread that started them, so every thread of this
            // process is looked at. The mark already holds the highest use so far, so a later
            // sample still catches an earlier peak.
            for (const auto& task : fs::directory_iterator("/proc/self/task")) {
                std::ifstream children(task.path() / "children");
                for (std::string pid; children >> pid;)
                    peak_ = std::max(peak_.load(), HighWater(pid));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> done_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

void ReportFile(benchmark::State& state, const fs::path& file) {
    // A missing output file is reported as 0 instead of making file_size throw.
    state.counters["file_MiB"] =
        fs::exists(file) ? static_cast<double>(fs::file_size(file)) / (1 << 20) : 0.0;
    state.counters["triangles"] = 2.0 * kSide * kSide;
}

void BM_SceneExportToGlb(benchmark::State& state) {
    MakeScene();
    const fs::path output = Folder() / "scene.glb";
    Interface* core = GetCOREInterface();
    ExpInterface exp;
    exp.theScene = core->GetScene();
    // Watches from before the first iteration, so the converter of each export is seen.
    ConverterPeak converter;
    for (auto _ : state) {
        // Success is the value 1 exactly; any other result marks the run as failed.
        if (sceneship::ExportScene(WStr::FromUTF8(output.string()), &exp, core, sceneship::kGltfFormat, 0) !=
            1)
            state.SkipWithError("the export failed");
    }
    rusage self{};
    // This figure covers the process since its start, so building the grid and writing the OBJ
    // file count as well.
    getrusage(RUSAGE_SELF, &self);
    state.counters["host_peak_MiB"] = PeakMiB(self.ru_maxrss);
    state.counters["converter_peak_MiB"] = converter.MiB();
    ReportFile(state, output);
}

void BM_AssimpExportToGlb(benchmark::State& state) {
    MakeScene();
    const fs::path input = Folder() / "grid.obj";
    const fs::path output = Folder() / "assimp.glb";
    long peak = 0;
    for (auto _ : state) {
        // The argument array needs writable characters, so the paths are copied into local strings
        // that live until the child has ended.
        std::string in = input.string(), out = output.string();
        char program[] = "assimp", command[] = "export", format[] = "-fglb2";
        char* argv[] = {program, command, in.data(), out.data(), format, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard output away, so its messages do not mix with the benchmark
        // report.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // The result is an error number, with 0 for success. SkipWithError does not leave the loop
        // by itself, so the break does.
        if (posix_spawnp(&pid, "assimp", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("assimp cannot be started");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        // Waits for this child and fetches its own resource use in one call; the largest value
        // over the iterations is kept.
        wait4(pid, &status, 0, &usage);
        peak = std::max(peak, usage.ru_maxrss);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("assimp export failed");
    }
    state.counters["assimp_peak_MiB"] = PeakMiB(peak);
    ReportFile(state, output);
}

// Much of the work happens in other processes, which this process's CPU time would miss, so real
// time is measured. The iteration count is fixed at three because each export is long.
BENCHMARK(BM_SceneExportToGlb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AssimpExportToGlb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    QCoreApplication application(argc, argv);
    IPathConfigMgr::GetPathConfigMgr()->SetRoot(WStr::FromUTF8(Folder().string() + "/host"));
    IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_MAIN_DIR, WStr::FromUTF8(ZARN_PROGRAM_DIR).data());
    // Neither pair has a goal, so their lines end in "no goal" without a verdict. The second pair
    // names counters, written as the benchmark, a space and the counter.
    const int status = bench::RunWithRatios(
        argc, argv,
        {{"BM_SceneExportToGlb", "BM_AssimpExportToGlb"},
         {"BM_SceneExportToGlb converter_peak_MiB", "BM_AssimpExportToGlb assimp_peak_MiB"}});
    std::error_code ignored;
    // With an error code passed in, a failed removal does not throw, and the benchmark status is
    // still returned.
    fs::remove_all(Folder(), ignored);
    return status;
}
