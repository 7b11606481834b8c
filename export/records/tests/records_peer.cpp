// The converter's end of the cross-process shipping test:
//   records_peer <channel>
// receives one export's scene, then writes every record it received to standard output, encoded
// again, in the order settings, nodes, solid bodies, meshes, materials, texture maps, file info.
// Exits 0 when the scene came whole and without problems.

#include "export/records/block_encoding.h"
#include "export/records/shipped_scene.h"

#include <cstdio>
#include <vector>

class IwBrep {}; // the kit is not needed here: any body stands for one

namespace {

template <class Record>
void Write(const Record& record) {
    std::vector<std::byte> block(FRW::BlockSize(record));
    FRW::EncodeBlock(record, block.data());
    std::fwrite(block.data(), 1, block.size(), stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    FRW::WString name;
    for (const char* c = argv[1]; *c; ++c)
        name += static_cast<char16_t>(*c);
    FRW::ShippedScene scene(name);
    std::vector<FRW::ShippedSolidBody> bodies;
    FRW::ReceiveShippedScene(scene, [&](const FRW::ShippedSolidBody& body) {
        bodies.push_back(body);
        return std::make_shared<IwBrep>();
    });
    Write(scene.settings);
    for (const auto& node : scene.nodes)
        Write(*node);
    for (const auto& body : bodies)
        Write(body);
    for (const auto& mesh : scene.meshes)
        Write(*mesh);
    for (const auto& material : scene.materials)
        Write(*material);
    for (const auto& map : scene.textureMaps)
        Write(*map);
    Write(scene.fileInfo);
    return scene.complete && scene.problems.empty() ? 0 : 1;
}
