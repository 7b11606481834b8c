// One shipped block as the converter receives it: any bytes are applied or refused without harm, a
// refused block leaves the scene as it was, and a record that was accepted encodes to a block that is
// accepted again and encodes to the same bytes.

#include "cmake/fuzz/fuzz_support.h"
#include "export/records/block_encoding.h"
#include "export/records/shipped_scene.h"

#include <cstring>
#include <optional>
#include <vector>

using namespace FRW;

namespace {

using Block = std::vector<std::byte>;

template <class Record>
Block Encode(const Record& record) {
    Block block(BlockSize(record));
    const std::byte* end = EncodeBlock(record, block.data());
    ZARN_FUZZ_CHECK(end == block.data() + block.size(), "the encoding fills exactly its block size");
    return block;
}

size_t Records(const ShippedScene& scene) {
    return scene.meshes.size() + scene.nodes.size() + scene.materials.size() + scene.textureMaps.size();
}

// The block of the record the scene took last, or nothing when it took none.
std::optional<Block> Reencode(const ShippedScene& scene, std::uint32_t type) {
    switch (type) {
    case kExportSettingsBlock:
        return Encode(scene.settings);
    case kFileInfoBlock:
        return Encode(scene.fileInfo);
    case kNodeBlock:
        return Encode(*scene.nodes.back());
    case kMeshBlock:
        if (!MeshShippingProblem(*scene.meshes.back()).empty())
            return std::nullopt;
        return Encode(*scene.meshes.back());
    case kMaterialBlock:
        return Encode(*scene.materials.back());
    case kTextureMapBlock:
        return Encode(*scene.textureMaps.back());
    default:
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::byte> input(reinterpret_cast<const std::byte*>(data), size);
    ShippedScene scene(u"fuzz");
    const bool end = AcceptBlock(scene, input, nullptr);
    if (end || size < 4)
        return 0;
    std::uint32_t type = 0;
    std::memcpy(&type, data, 4);
    if (!scene.problems.empty()) {
        ZARN_FUZZ_CHECK(Records(scene) == 0 && scene.settings == ShippedExportSettings{},
                        "a refused block leaves nothing: " + scene.problems.front());
        return 0;
    }
    const std::optional<Block> first = Reencode(scene, type);
    if (!first)
        return 0;
    ShippedScene again(u"fuzz");
    AcceptBlock(again, *first, nullptr);
    ZARN_FUZZ_CHECK(again.problems.empty(), "an encoded record is accepted: " + again.problems.front());
    const std::optional<Block> second = Reencode(again, type);
    ZARN_FUZZ_CHECK(second && *second == *first, "a record read back encodes to the same block");
    return 0;
}
