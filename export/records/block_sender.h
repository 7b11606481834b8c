#pragma once
// The plug-in's side of the export channel: each record encoded straight into a channel block,
// and one export's blocks in protocol order.

#include "export/records/block_encoding.h"
#include "platform/ferrow/ferrow.h"

#include <functional>
#include <string>
#include <vector>

namespace FRW {

// Whether a block was posted; when not, a message for the user.
struct SendResult {
    bool posted = false;
    std::string error;
    explicit operator bool() const { return posted; }
};

// Why a block of `size` bytes cannot be sent for `what`, or empty when it can.
std::string BlockSizeProblem(std::uint64_t size, const std::string& what);

// Encode and post one record. Fails without posting when the record does not fit a block
// (4 GiB or more), when a mesh's channel lists disagree, or when the channel gives no block.
SendResult SendNodeBlock(const ZarnNodeData& node, FerrowHandle channel);
SendResult SendMeshBlock(const ZarnMeshData& mesh, FerrowHandle channel);
SendResult SendMaterialBlock(const ZarnMaterialData& material, FerrowHandle channel);
SendResult SendTextureMapBlock(const QVXTextureMapData& map, FerrowHandle channel);
// The solid-body block for a body file already written.
SendResult SendSolidBodyBlock(const ShippedSolidBody& body, FerrowHandle channel);
// Posted synchronously: returns once the reader has taken it.
SendResult SendExportSettingsBlock(const ShippedExportSettings& settings, FerrowHandle channel);
SendResult SendEndBlock(FerrowHandle channel);

// The next temporary solid-body file of an export: `folder`/QVX_interm_<counter>.iwbrep; the
// counter then moves on.
WString MakeSolidBodyFilePath(const WString& folder, std::uint32_t& counter);

// Writes each solid body to its temporary file and sends its block; called once, in its turn.
using SolidBodySender = std::function<SendResult()>;

// One export's blocks: settings (synchronously), nodes, solid bodies, meshes, materials, texture
// maps. Stops at the first record that could not be sent and says which; the end block is the
// caller's, sent when it finishes the channel.
SendResult ShipScene(FerrowHandle channel, const SolidBodySender& solidBodies, const ZarnNodeList& nodes,
                     const ZarnMeshList& meshes, const std::vector<ZarnMaterialData>& materials,
                     const TextureLibrary& textureMaps, const ShippedExportSettings& settings);

} // namespace FRW
