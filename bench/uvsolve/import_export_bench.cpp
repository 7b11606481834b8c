// Import of a 1000 x 1000 quad grid with seams (tiles of 100 x 100 quads, each with texture
// coordinates of its own) from the host's arrays through the entry object, then Export of its UVW in
// the imported numbering. Anchors in the same run: the two mesh builds the import needs (the position
// mesh and the UV mesh, on the same polygons) timed alone, and OpenMesh's add_face of the position
// polygons. Goal: Import and Export within 1.3 times the two builds.

#include "bench/ratio_reporter.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/tests/ImportFixtures.h"

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>

#include <memory>

using namespace NOMD;
using namespace NOMD::test;

namespace {

struct SInput {
    SArrays arrays;
    CRef params;
    // The two builds' inputs.
    std::vector<CVector3> positions, uvPositions;
    std::vector<CMeshUV::VertIDs> polygons, uvPolygons;
};

const SInput& Input() {
    static const SInput in = [] {
        SInput s;
        s.arrays = SeamedGrid(1000, 1000, 100);
        s.params = s.arrays.Params();
        const SArrays& a = s.arrays;
        for (std::size_t i = 0; i < a.xyz.size(); i += 3)
            s.positions.emplace_back(a.xyz[i], a.xyz[i + 1], a.xyz[i + 2]);
        // Every texture coordinate of the grid is met with one position only: the UV mesh's vertices
        // are the texture coordinates, at their corners' positions.
        s.uvPositions.resize(a.uvw.size() / 3);
        for (std::size_t p = 0, c = 0; p < a.sizes.size(); ++p) {
            CMeshUV::VertIDs xyz, uv;
            for (int k = 0; k < a.sizes[p]; ++k, ++c) {
                xyz.push_back(unsigned(a.xyzIDs[c]));
                uv.push_back(unsigned(a.uvwIDs[c]));
                s.uvPositions[std::size_t(a.uvwIDs[c])] = s.positions[std::size_t(a.xyzIDs[c])];
            }
            s.polygons.push_back(xyz);
            s.uvPolygons.push_back(uv);
        }
        return s;
    }();
    return in;
}

void ImportExport(benchmark::State& state) {
    const SInput& in = Input();
    CRef exportParams(VT_TABLE, none);
    exportParams->Add("Data.UseImportedUVWPolygons", CRef(true, none));
    for (auto _ : state) {
        state.PauseTiming();
        auto api = std::make_unique<COrmundAPI>();
        state.ResumeTiming();
        const CRef imported = api->Do("Import", in.params);
        const CRef exported = api->Do("Export", exportParams);
        if (COrmundAPI::HasError(imported) ||
            exported->GetDoubles("Data.CoordsUVW").size() != in.arrays.uvw.size())
            state.SkipWithError("the round trip failed");
        state.PauseTiming();
        api.reset();
        state.ResumeTiming();
    }
    state.counters["polygons"] = double(in.polygons.size());
}

void TwoBuilds(benchmark::State& state) {
    const SInput& in = Input();
    for (auto _ : state) {
        CProgress progress;
        {
            CMultiMeshUV positionMesh;
            positionMesh.Build(progress, in.positions, in.polygons);
            benchmark::DoNotOptimize(positionMesh.GetIslandNB());
        }
        // The UV mesh stays with the engine: its release is not part of the import.
        auto uvMesh = std::make_unique<CMultiMeshUV>();
        uvMesh->Build(progress, in.uvPositions, in.uvPolygons);
        benchmark::DoNotOptimize(uvMesh->GetIslandNB());
        state.PauseTiming();
        uvMesh.reset();
        state.ResumeTiming();
    }
}

void OpenMeshAddFace(benchmark::State& state) {
    const SInput& in = Input();
    for (auto _ : state) {
        OpenMesh::PolyMesh_ArrayKernelT<> om;
        std::vector<OpenMesh::VertexHandle> v;
        v.reserve(in.positions.size());
        for (const CVector3& p : in.positions)
            v.push_back(om.add_vertex({float(p.x), float(p.y), float(p.z)}));
        std::vector<OpenMesh::VertexHandle> face;
        for (const CMeshUV::VertIDs& l : in.polygons) {
            face.clear();
            for (unsigned i = 0; i < l.size(); ++i)
                face.push_back(v[l[i]]);
            om.add_face(face);
        }
        benchmark::DoNotOptimize(om.n_edges());
    }
}

} // namespace

BENCHMARK(ImportExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TwoBuilds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenMeshAddFace)->Unit(benchmark::kMillisecond)->Iterations(3);

// One untimed import first: the allocator then holds the heap every run below reuses, so that no run
// pays for fresh pages that the others get from runs before them.
void WarmUp() {
    const SInput& in = Input();
    COrmundAPI api;
    api.Do("Import", in.params);
}

int main(int argc, char** argv) {
    WarmUp();
    // Against OpenMesh: 1.3 times two builds that are each within 1.5 times its add_face.
    return bench::RunWithRatios(argc, argv,
                                {{"ImportExport", "TwoBuilds", bench::AtMost(1.3)},
                                 {"ImportExport", "OpenMeshAddFace", bench::AtMost(1.3 * 2 * 1.5)}});
}
