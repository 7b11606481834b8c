/*
 * Turns the blocks of an export channel into a ShippedScene. ReceiveShippedScene opens the channel
 * named in the scene and passes each block to Accept, which reads the leading type code and leaves
 * the payload to Apply to decode and store. A payload that does not decode becomes a line in the
 * scene's problems and the loop goes on; the end block marks the scene complete. AcceptBlock takes
 * the same path for a block in ordinary memory, without letting go of pages as arrays are copied.
 */
#include "export/records/shipped_scene.h"

#include "export/records/record_fields.h"
#include "platform/zarnutil/mapped_pages.h"

#include <cstdio>

namespace FRW {

namespace {

// Prints before storing, because the move leaves `line` without its text.
void Report(ShippedScene& scene, std::string line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    scene.problems.push_back(std::move(line));
}

const char* BlockName(std::uint32_t type) {
    switch (type) {
    case kFileInfoBlock:
        return "file info";
    case kSolidBodyBlock:
        return "solid body";
    case kExportSettingsBlock:
        return "export settings";
    case kTextureMapBlock:
        return "texture map";
    case kMaterialBlock:
        return "material";
    case kNodeBlock:
        return "node";
    case kMeshBlock:
        return "mesh";
    default:
        return "unknown";
    }
}

// A channel block is a shared mapping: a mesh's arrays need not stay mapped beside their copies
// until the whole mesh has been read.
void DropRead(const std::byte* read, std::size_t length) {
    ZarnSDK::DropSharedPages(read, length);
}

template <class Record>
Record Decode(Payload payload) {
    Record record;
    ReadFields(payload, record);
    return record;
}

// Decodes before it changes the scene, so a bad block leaves no trace. `release` is told of each
// array of a mesh once it is copied out.
void Apply(ShippedScene& scene, std::uint32_t type, Payload payload, const SolidBodyLoader& loadBody,
           const PayloadReader::ReadRelease& release) {
    switch (type) {
    case kExportSettingsBlock:
        scene.settings = Decode<ShippedExportSettings>(payload);
        break;
    case kNodeBlock:
        scene.nodes.push_back(std::make_shared<ZarnNodeData>(payload));
        break;
    case kSolidBodyBlock: {
        // The fields are decoded in full before the loader runs, so a malformed block never
        // reaches it. A second body with a known key is still loaded, but try_emplace keeps the
        // first and the new one is released here.
        auto body = Decode<ShippedSolidBody>(payload);
        std::shared_ptr<IwBrep> brep = loadBody ? loadBody(body) : nullptr;
        if (brep)
            scene.solidBodies.try_emplace(body.key, std::move(brep));
        break;
    }
    case kMeshBlock: {
        std::shared_ptr<ZarnMeshData> mesh = MakeZarnMeshData();
        // The mesh joins the scene only after its last field is read; if ReadFields throws, the
        // half-filled mesh is dropped with this scope.
        ReadFields(payload, *mesh, release);
        scene.meshes.push_back(std::move(mesh));
        break;
    }
    case kMaterialBlock:
        scene.materials.push_back(std::make_shared<ZarnMaterialData>(payload));
        break;
    case kTextureMapBlock:
        scene.textureMaps.push_back(std::make_shared<QVXTextureMapData>(payload));
        break;
    case kFileInfoBlock:
        scene.fileInfo = ZarnFileInfoData(payload);
        break;
    default:
        break; // other types carry nothing for the converter
    }
}

} // namespace

// Reads digits up to the first other character: u"4321_a" gives 4321, u"a4321" gives 0. A number
// above 32 bits also gives 0, so 4294967295 is returned but 4294967296 is not.
std::uint32_t ChannelPeerId(const WString& channelName) {
    std::uint64_t value = 0;
    for (char16_t c : channelName) {
        if (c < u'0' || c > u'9')
            break;
        // Cannot overflow: the check below keeps the value within 32 bits before each
        // multiplication.
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<std::uint32_t>(value);
}

namespace {

bool Accept(ShippedScene& scene, std::span<const std::byte> block, const SolidBodyLoader& loadBody,
            const PayloadReader::ReadRelease& release) {
    if (block.size() < 4) {
        Report(scene, "rejected a block of " + std::to_string(block.size()) + " bytes: it has no type code");
        return false;
    }
    std::uint32_t type = 0;
    // Copied rather than read through a cast pointer, since the block need not be aligned for a
    // 32-bit read.
    std::memcpy(&type, block.data(), 4);
    if (type == kEndBlock)
        return true;
    try {
        Apply(scene, type, block.subspan(4), loadBody, release);
    } catch (const MalformedBlock& e) {
        Report(scene, std::string("rejected a ") + BlockName(type) + " block of " +
                          std::to_string(block.size()) + " bytes: " + e.what());
    }
    return false;
}

} // namespace

void ReadChannelMesh(Payload payload, ZarnMeshData& mesh) {
    ReadFields(payload, mesh, DropRead);
}

bool AcceptBlock(ShippedScene& scene, std::span<const std::byte> block, const SolidBodyLoader& loadBody) {
    return Accept(scene, block, loadBody, {});
}

void ReceiveShippedScene(ShippedScene& scene, const SolidBodyLoader& loadBody,
                         std::chrono::milliseconds openWait) {
    FerrowHandle channel =
        OpenCommunicationChannel(scene.channelName, ChannelPeerId(scene.channelName), openWait);
    if (!channel) {
        Report(scene, "cannot open the export channel: " + FerrowLastError());
        return;
    }
    for (;;) {
        std::uint64_t size = 0;
        const void* bytes = nullptr;
        std::uint32_t index = ReceiveMemoryBlockPre(channel, &size, &bytes);
        if (index == kFerrowNoBlock)
            break;
        // Decoding has to finish before the Post call below, because it reads straight from the
        // bytes that the Pre call handed out. The end block goes through Post as well before the
        // loop is left.
        bool end = Accept(scene, {static_cast<const std::byte*>(bytes), size}, loadBody, DropRead);
        ReceiveMemoryBlockPost(channel, index);
        if (end) {
            scene.complete = true;
            break;
        }
    }
    CloseCommuChannel(channel);
    if (!scene.complete)
        Report(scene, "the export channel ended before the end of the scene");
}

} // namespace FRW
