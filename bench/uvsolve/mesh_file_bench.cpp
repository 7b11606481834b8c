// Mesh files: reading a 100 MB OBJ of quads with positions, texture coordinates and normals, against
// tinyobjloader reading the same file in the same run (goal: at most 1.0 times its time), and writing
// it, against to_chars of the same numbers and ids into one text (the floor; goal: at most 1.5
// times).

#include "bench/ratio_reporter.h"
#include "ormundlib/meshio/CMeshIO.h"

#include <tiny_obj_loader.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace NOMD;

namespace {

// A wavy grid of n x n quads; numbers with the digits of real data.
CMeshIO Grid(unsigned n) {
    CMeshIO io;
    io.Clear();
    const unsigned side = n + 1;
    for (unsigned j = 0; j < side; ++j)
        for (unsigned i = 0; i < side; ++i) {
            const double x = i * 0.0123456789, y = j * 0.0234567891;
            io.XYZCoords.emplace_back(x, y, 0.1 * std::sin(x * 7) * std::cos(y * 5));
            io.UVWCoords.emplace_back(double(i) / n, double(j) / n, 0);
            io.NormalCoords.emplace_back(0.01 * std::cos(x), 0.01 * std::sin(y), 0.9999);
        }
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            CMeshIO::IDs q;
            for (const unsigned v :
                 {j * side + i, j * side + i + 1, (j + 1) * side + i + 1, (j + 1) * side + i})
                q.push_back(v);
            io.PolyXYZIDs.push_back(q);
            io.PolyUVWIDs.push_back(q);
            io.PolyNormalIDs.push_back(q);
        }
    return io;
}

struct SInput {
    CMeshIO io;
    std::string path;
    std::size_t bytes = 0;
};

const SInput& Input() {
    static const SInput in = [] {
        SInput s;
        s.io = Grid(656); // about 100 MB of text
        s.path = (std::filesystem::temp_directory_path() /
                  ("uvsolve_bench_" + std::to_string(::getpid()) + ".obj"))
                     .string();
        s.io.WriteObjFile(s.path);
        s.bytes = std::filesystem::file_size(s.path);
        return s;
    }();
    return in;
}

void ReadObj(benchmark::State& state) {
    const SInput& in = Input();
    for (auto _ : state) {
        CMeshIO io;
        benchmark::DoNotOptimize(io.ReadObjFile(in.path));
    }
    state.counters["MB"] = double(in.bytes) / 1e6;
}

void TinyObjLoaderRead(benchmark::State& state) {
    const SInput& in = Input();
    for (auto _ : state) {
        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        config.triangulate = false;
        benchmark::DoNotOptimize(reader.ParseFromFile(in.path, config));
    }
}

void WriteObjText(benchmark::State& state) {
    const SInput& in = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(in.io.ObjText());
}

// The floor: every number and id through to_chars into one text, each followed by a blank.
void ToCharsFloor(benchmark::State& state) {
    const SInput& in = Input();
    for (auto _ : state) {
        std::string out;
        out.reserve(in.bytes);
        char buffer[32];
        const auto add = [&](auto v) {
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
            out.append(buffer, r.ptr);
            out += ' ';
        };
        for (const auto* list : {&in.io.XYZCoords, &in.io.UVWCoords, &in.io.NormalCoords})
            for (const CVector3& v : *list) {
                add(v.x);
                add(v.y);
                add(v.z);
            }
        for (const auto* polys : {&in.io.PolyXYZIDs, &in.io.PolyUVWIDs, &in.io.PolyNormalIDs})
            for (const CMeshIO::IDs& p : *polys)
                for (unsigned k = 0; k < p.size(); ++k)
                    add(p[k] + 1);
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(ReadObj)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TinyObjLoaderRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WriteObjText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ToCharsFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    Input();
    const int code = bench::RunWithRatios(argc, argv,
                                          {{"ReadObj", "TinyObjLoaderRead", bench::AtMost(1)},
                                           {"WriteObjText", "ToCharsFloor", bench::AtMost(1.5)}});
    std::filesystem::remove(Input().path);
    return code;
}
