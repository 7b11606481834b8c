// The gathering of a glTF export over scenes of 1,000 to 100,000 nodes that all bear one name: each
// with a small mesh of its own, and all instances of one mesh; and over scenes whose names collide with
// one another's unique forms (Tile, Tile_1, T1, Tile_01, ...). Linear gathering makes the 100,000-node
// scene cost ten times the 10,000-node one, as far as memory allows: a plain hash set of as many names
// shows what the growing working set alone costs on the machine.

#include "bench/ratio_reporter.h"
#include "export/sceneship/export_driver.h"
#include "export/sceneship/exporters.h"
#include "export/sceneship/scene_gathering.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <unordered_set>

namespace {

enum Kind { kOwnMeshes = 0, kInstances = 1, kCollidingNames = 2 };

// Names that are one another's unique forms, and the unique forms of those, in turn.
const char16_t* const kColliding[] = {u"Tile", u"Tile_1", u"T1",      u"Tile_01", u"Tile_1_1",
                                      u"T1_1", u"Tile_2", u"Tile_10", u"T1_2",    u"Tile_001"};

TriObject* Tetrahedron(float offset) {
    TriObject* object = CreateNewTriObject();
    Mesh& mesh = object->GetMesh();
    mesh.setNumVerts(4);
    mesh.setVert(0, Point3(offset, 0, 0));
    mesh.setVert(1, Point3(offset + 1, 0, 0));
    mesh.setVert(2, Point3(offset, 1, 0));
    mesh.setVert(3, Point3(offset, 0, 1));
    mesh.setNumFaces(4);
    const DWORD faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (int f = 0; f < 4; ++f) {
        mesh.faces[f].setVerts(faces[f][0], faces[f][1], faces[f][2]);
        mesh.faces[f].setSmGroup(1);
    }
    return object;
}

// The host's scene: `count` nodes named Box under the root, or named by turns from kColliding.
void MakeScene(Kind kind, int count) {
    static std::pair<Kind, int> made{kOwnMeshes, 0};
    if (made == std::pair{kind, count})
        return;
    made = {kind, count};
    Interface* core = GetCOREInterface();
    core->ResetScene();
    TriObject* shared = kind == kInstances ? Tetrahedron(0) : nullptr;
    for (int i = 0; i < count; ++i) {
        INode* node = core->CreateObjectNode(shared ? shared : Tetrahedron(float(i)));
        node->SetName(kind == kCollidingNames ? kColliding[i % std::size(kColliding)] : u"Box");
    }
}

void BM_Gather(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    MakeScene(kind, count);
    IScene* scene = GetCOREInterface()->GetScene();
    std::size_t records = 0;
    for (auto _ : state) {
        sceneship::SolidBodyList bodies;
        FRW::ZarnNodeList nodes;
        FRW::ZarnMeshList meshes;
        std::vector<FRW::ZarnMaterialData> materials;
        FRW::TextureLibrary maps;
        sceneship::SceneEnumProc gathering(scene, 0, bodies, nodes, meshes, materials, maps,
                                           sceneship::GatherOptionsFor(sceneship::kGltfFormat, 0), nullptr);
        records = nodes.size() + meshes.size() + materials.size();
    }
    state.counters["records"] = static_cast<double>(records);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const int kind : {kOwnMeshes, kInstances, kCollidingNames})
        for (const int count : {1000, 10000, 100000})
            b->Args({kind, count});
}

BENCHMARK(BM_Gather)->Apply(Sizes)->ArgNames({"kind", "nodes"})->Unit(benchmark::kMillisecond);

// Two names a node, made and freed: its unique name and that of its wire-colour material.
void BM_NameSet(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_set<std::u16string> names;
        for (int i = 0; i < state.range(0); ++i) {
            const std::string name = "Box_" + std::to_string(i);
            const std::u16string wide(name.begin(), name.end());
            names.insert(wide);
            names.insert(u"WireColor_" + wide);
        }
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(BM_NameSet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    // Names that collide cost the gathering no more than one name does (within half again), and ten
    // times the nodes cost what the growing working set costs the plain hash set of as many names.
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_Gather/kind:2/nodes:100000", "BM_Gather/kind:0/nodes:100000", bench::AtMost(1.5)},
         {"BM_Gather/kind:2/nodes:10000", "BM_Gather/kind:0/nodes:10000", bench::AtMost(1.5)},
         {"BM_Gather/kind:0/nodes:100000", "BM_Gather/kind:0/nodes:10000"},
         {"BM_Gather/kind:1/nodes:100000", "BM_Gather/kind:1/nodes:10000"},
         {"BM_Gather/kind:2/nodes:100000", "BM_Gather/kind:2/nodes:10000"},
         {"BM_NameSet/100000", "BM_NameSet/10000"}});
}
