// Producing a 1M- and a 10M-triangle polygon mesh from its shipped record (checks, styles, one
// texture vertex set, the triangles) against a flat-array copy of the same data, and against one
// framework polygon object per triangle. Each reports the peak memory it added to the process.

#include "bench/ratio_reporter.h"
#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/zarn_polygon_mesh.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <map>
#include <string>

namespace {

using namespace QVX;

// Builds a synthetic record with the vertex count of a closed triangle mesh, F / 2 + 2: 1,000,000
// triangles get 500,002 vertices. Normals and texture vertices have that same count, which is what
// lets one index list serve all three.
std::shared_ptr<FRW::ZarnMeshData> MakeRecord(std::uint32_t triangles) {
    auto m = std::make_shared<FRW::ZarnMeshData>();
    const std::uint32_t vertices = triangles / 2 + 2;
    m->name = u"Bench";
    m->faceCount = triangles;
    m->vertices.resize(vertices);
    // Vertices lie on a grid 1000 wide: vertex 123,456 is at (456, 123, 0.5).
    for (std::uint32_t i = 0; i < vertices; ++i)
        m->vertices[i] = Point3(float(i % 1000), float(i / 1000), 0.5f);
    m->normals.assign(vertices, Point3(0, 0, 1));
    m->faceVertexIndices.resize(3ull * triangles);
    // The step of 7 spreads the corners over the vertices, and the remainder keeps each index in
    // range: with 500,002 vertices, corner 100,000 gives 700,000 - 500,002 = 199,998. The 64-bit
    // counter keeps i * 7 from overflowing.
    for (std::uint64_t i = 0; i < m->faceVertexIndices.size(); ++i)
        m->faceVertexIndices[i] = static_cast<std::uint32_t>((i * 7) % vertices);
    m->faceNormalIndices = m->faceVertexIndices;
    m->mapChannels = {1};
    m->mapVertices = {std::vector<FRW::UVPair>(vertices, FRW::UVPair{0.25f, 0.75f})};
    m->mapFaceIndices = {m->faceVertexIndices};
    m->materialFaceGroups.resize(2);
    // Even faces go to group 0 and odd faces to group 1, so each face is in exactly one group and
    // neighbouring faces differ in style.
    for (std::uint32_t f = 0; f < triangles; ++f)
        m->materialFaceGroups[f % 2].faces.push_back(f);
    m->materialFaceGroups[1].materialId = 1;
    return m;
}

// Builds a record on the first request for a size and keeps it until the process ends. Callers may
// hold the returned reference, since a std::map does not move its entries when another size is
// added.
const std::shared_ptr<FRW::ZarnMeshData>& Record(std::uint32_t triangles) {
    static std::map<std::uint32_t, std::shared_ptr<FRW::ZarnMeshData>> records;
    auto& record = records[triangles];
    if (!record)
        record = MakeRecord(triangles);
    return record;
}

// Resident set size and its high-water mark in bytes; the mark can be reset.
std::size_t StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // A matching line looks like "VmRSS:   12345 kB". The number parser skips the blanks and stops
    // before the unit, and the factor turns kB into bytes: 12345 gives 12,641,280. Without a
    // matching line the result is 0.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(std::string(key).size())) * 1024;
    return 0;
}

// Measures how far the resident set rises above its size at construction. Create it after the
// record exists and before the work to be measured, or the record's own memory is counted as well.
class PeakMemory {
public:
    PeakMemory() {
        malloc_trim(0); // what earlier iterations freed must not be reused unseen
        // On Linux, writing 5 here resets the high-water mark to the current resident size. The
        // temporary stream closes at once, so the reset is done before the base is read.
        std::ofstream("/proc/self/clear_refs") << "5";
        m_base = StatusBytes("VmRSS:");
    }
    void Report(benchmark::State& state) const {
        const std::size_t peak = StatusBytes("VmHWM:");
        // The sizes are unsigned, so a peak below the base is reported as 0 instead of wrapping
        // round. Each iteration overwrites the counter, and the last one's value remains.
        state.counters["peak_MiB"] = double(peak > m_base ? peak - m_base : 0) / (1024.0 * 1024.0);
    }

private:
    std::size_t m_base = 0;
};

// Holds what a mesh needs besides its record, with two materials for the record's two face groups.
// The feed is given the address of options, so it is declared last: members are destroyed in
// reverse order, and options outlives it.
struct Producer {
    Producer() {
        for (const char16_t* name : {u"A", u"B"}) {
            auto& m = *materials.emplace_back(std::make_shared<FRW::ZarnMaterialData>());
            m.name = name;
            m.diffuseColor = {1, 0, 0, 0};
        }
        feed = std::make_unique<ModelFeed>(FRW::ZarnMeshList{}, SolidBodyMap{}, FRW::ZarnNodeList{},
                                           materials, TextureMapList{}, nullptr, &options);
    }
    ZarnMaterialList materials;
    ZarnProducerOptions options;
    std::unique_ptr<ModelFeed> feed;
};

void BM_ProducePolygonMesh(benchmark::State& state) {
    const auto& record = Record(static_cast<std::uint32_t>(state.range(0)));
    // The producer is set up once outside the loop, so neither its time nor its memory counts
    // towards the mesh.
    Producer producer;
    for (auto _ : state) {
        PeakMemory peak;
        ZarnPolygonMesh mesh("Mesh_Bench", record, producer.materials, kInch, producer.feed.get());
        benchmark::DoNotOptimize(mesh.PolygonCount());
        peak.Report(state);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What a producer that copied the record into flat arrays would hold: positions, normals, index
// lists, texture coordinates and a style index per face.
void BM_FlatArrayCopy(benchmark::State& state) {
    const auto& record = Record(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        PeakMemory peak;
        std::vector<Point3> vertices = record->vertices, normals = record->normals;
        // Copies through iterators, so the result is a plain array of 32-bit indices whatever
        // container IndexList is.
        const auto flat = [](const FRW::IndexList& list) {
            return std::vector<std::uint32_t>(list.begin(), list.end());
        };
        std::vector<std::uint32_t> indices = flat(record->faceVertexIndices),
                                   normalIndices = flat(record->faceNormalIndices),
                                   uvIndices = flat(record->mapFaceIndices[0]);
        std::vector<FRW::UVPair> uvs = record->mapVertices[0];
        std::vector<std::uint32_t> styles(record->faceCount);
        // Turns the face lists of the groups into one style per face: face 5 is in group 1, whose
        // material id is 1, so styles[5] becomes 1.
        for (const auto& group : record->materialFaceGroups)
            for (std::uint32_t face : group.faces)
                styles[face] = group.materialId % 2;
        benchmark::DoNotOptimize(styles.data());
        peak.Report(state);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One framework polygon object per triangle, each with its own index lists.
void BM_FrameworkPolygonPerTriangle(benchmark::State& state) {
    const FRW::ZarnMeshData& record = *Record(static_cast<std::uint32_t>(state.range(0)));
    // The same channel number that MakeRecord gives the record's only texture vertex set.
    const std::int32_t channel = 1;
    for (auto _ : state) {
        PeakMemory peak;
        std::vector<EditablePolygon*> polygons;
        // Reserving up front keeps the vector's regrowth out of the time and the peak.
        polygons.reserve(record.faceCount);
        for (std::size_t t = 0; t < record.faceCount; ++t) {
            EditablePolygon* polygon = PolygonFactory::Create(3);
            // Triangle t owns the three entries from 3 * t on: triangle 2 takes 6, 7 and 8.
            polygon->SetVertexIndices(3, &record.faceVertexIndices[3 * t]);
            polygon->SetNormalIndices(3, &record.faceNormalIndices[3 * t]);
            polygon->SetTextureVertexIndices(1, 1, &channel, 3, &record.mapFaceIndices[0][3 * t]);
            polygons.push_back(polygon);
        }
        peak.Report(state);
        // The vector holds plain pointers and would free none of the polygons, so each is released
        // here, within the timed iteration.
        for (EditablePolygon* polygon : polygons)
            polygon->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The argument is the triangle count. All three benchmarks use the same two sizes, so that main
// can compare them row by row.
BENCHMARK(BM_ProducePolygonMesh)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FlatArrayCopy)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FrameworkPolygonPerTriangle)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

// Time and added memory of the producer against each reference at the same size.
int main(int argc, char** argv) {
    // The word peak_MiB must match the counter name that PeakMemory::Report sets; the patterns
    // without it compare times.
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_ProducePolygonMesh/*", "BM_FlatArrayCopy/*"},
         {"BM_ProducePolygonMesh/* peak_MiB", "BM_FlatArrayCopy/* peak_MiB"},
         {"BM_ProducePolygonMesh/*", "BM_FrameworkPolygonPerTriangle/*"},
         {"BM_ProducePolygonMesh/* peak_MiB", "BM_FrameworkPolygonPerTriangle/* peak_MiB"}});
}
