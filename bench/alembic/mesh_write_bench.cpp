// Writing a 1M-vertex mesh over 100 frames (animated positions, fixed topology) as an Ogawa
// archive, against writing as many bytes straight to the same disk. Both end with fsync.
// Set ZARN_BENCH_DIR to choose the disk; the default is the temporary directory.

#include "bench/ratio_reporter.h"

#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Alembic::AbcGeom;

namespace {

const int kSide = 1000; // kSide x kSide vertices
const int kFrames = 100;

std::filesystem::path BenchDir() {
    const char* dir = std::getenv("ZARN_BENCH_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

void SyncFile(const std::string& iFile) {
    const int fd = ::open(iFile.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Peak resident memory since the last reset, in MB.
double PeakRssMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Seconds(std::chrono::steady_clock::time_point iStart) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

struct Grid {
    std::vector<V3f> positions;
    std::vector<int32_t> indices;
    std::vector<int32_t> counts;
};

Grid MakeGrid() {
    Grid g;
    g.positions.reserve(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            g.positions.emplace_back(float(x), float(y), 0.0f);
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            const int v = y * kSide + x;
            g.indices.insert(g.indices.end(), {v, v + 1, v + kSide + 1, v + kSide});
            g.counts.push_back(4);
        }
    return g;
}

// The reference: the same number of bytes in 4 MB writes, then fsync.
double DiskSeconds(const std::string& iFile, uint64_t iBytes) {
    std::vector<char> chunk(4 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(iFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (uint64_t done = 0; done < iBytes;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), iBytes - done));
        const ssize_t w = ::write(fd, chunk.data(), n);
        if (w <= 0)
            break;
        done += static_cast<uint64_t>(w);
    }
    ::fsync(fd);
    ::close(fd);
    return Seconds(start);
}

void BM_OgawaMeshOverFrames(benchmark::State& state) {
    Grid grid = MakeGrid();
    const std::string file = (BenchDir() / "alembic_bench_mesh.abc").string();
    const std::string reference = (BenchDir() / "alembic_bench_reference.bin").string();
    const uint64_t frameBytes = grid.positions.size() * sizeof(V3f);
    const uint64_t topologyBytes = (grid.indices.size() + grid.counts.size()) * sizeof(int32_t);
    double archiveSeconds = 0, diskSeconds = 0, peakMB = 0;
    uint64_t fileBytes = 0;

    for (auto _ : state) {
        ResetPeakRss();
        const double inputMB = PeakRssMB();
        const auto start = std::chrono::steady_clock::now();
        {
            OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), file);
            const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 24, 0.0));
            OPolyMesh mesh(archive.getTop(), "grid", ts);
            for (int frame = 0; frame < kFrames; ++frame) {
                for (V3f& p : grid.positions)
                    p.z = float(frame) * 0.01f + p.x * 1e-4f;
                mesh.getSchema().set(OPolyMeshSchema::Sample(grid.positions, grid.indices, grid.counts));
            }
        }
        SyncFile(file);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        archiveSeconds += seconds;
        peakMB = std::max(peakMB, PeakRssMB() - inputMB);
        fileBytes = std::filesystem::file_size(file);
        std::filesystem::remove(file);

        diskSeconds += DiskSeconds(reference, fileBytes);
        std::filesystem::remove(reference);
    }

    const double n = static_cast<double>(state.iterations());
    const double mb = static_cast<double>(fileBytes) / 1e6;
    state.counters["archive_MBps"] = mb / (archiveSeconds / n);
    state.counters["disk_MBps"] = mb / (diskSeconds / n);
    state.counters["file_MB"] = mb;
    state.counters["peak_extra_MB"] = peakMB;
    // Positions every frame, topology once: anything near a second copy of it would show here.
    state.counters["topology_copies"] =
        static_cast<double>(fileBytes - kFrames * frameBytes) / static_cast<double>(topologyBytes);
}

} // namespace

BENCHMARK(BM_OgawaMeshOverFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The archive's throughput against the disk's for the same bytes: at least half of it; the topology
// stored once.
int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_OgawaMeshOverFrames archive_MBps", "BM_OgawaMeshOverFrames disk_MBps", bench::AtLeast(0.5)},
         {"BM_OgawaMeshOverFrames topology_copies", "", bench::AtMost(1.1)}});
}
