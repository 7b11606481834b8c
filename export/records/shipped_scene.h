#pragma once
// The converter's side of the export channel: the received scene and the receive loop.

#include "export/records/block_types.h"
#include "export/records/shipped_records.h"
#include "platform/ferrow/ferrow.h"

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class IwBrep; // a solid body of the modelling kit; only the converter needs it whole

namespace FRW {

// One received scene. Members are released in reverse order: file info first, bodies last.
struct ShippedScene {
    explicit ShippedScene(WString channelName) : channelName(std::move(channelName)) {}

    WString channelName;
    // By body key; the first body of a key is kept.
    std::unordered_map<WString, std::shared_ptr<IwBrep>> solidBodies;
    ZarnMeshList meshes;
    ZarnNodeList nodes;
    std::vector<std::shared_ptr<ZarnMaterialData>> materials;
    std::vector<std::shared_ptr<QVXTextureMapData>> textureMaps;
    ShippedExportSettings settings; // all 0 until a settings block comes
    ZarnFileInfoData fileInfo;

    // Whether the end block came; without it the sender stopped early.
    bool complete = false;
    // One line per block that could not be decoded, and per channel failure. A scene with any
    // is not what the sender shipped.
    std::vector<std::string> problems;
};

// Reads a solid-body file into a body of the modelling kit and removes the file; a null result
// stores nothing for the key.
using SolidBodyLoader = std::function<std::shared_ptr<IwBrep>(const ShippedSolidBody& body)>;

// The sender's process id as the channel name spells it in its leading decimal digits, or 0.
std::uint32_t ChannelPeerId(const WString& channelName);

// Opens the channel by the scene's name and receives into the scene until the end block or until
// the channel has no more blocks, then closes it. Problems go to the scene and to standard error.
void ReceiveShippedScene(ShippedScene& scene, const SolidBodyLoader& loadBody,
                         std::chrono::milliseconds openWait = kFerrowAttachWait);

// Decodes a mesh block's payload read from a channel's shared mapping, as the receive loop does:
// the pages of each piece of an array are let go of once copied, so that the block is not held
// whole beside its record. Throws MalformedBlock as the record's constructor does.
void ReadChannelMesh(Payload payload, ZarnMeshData& mesh);

// Applies one whole block (type code and payload) to the scene; true for the end block. A block
// that cannot be decoded changes nothing and adds a problem.
bool AcceptBlock(ShippedScene& scene, std::span<const std::byte> block, const SolidBodyLoader& loadBody);

} // namespace FRW
