#pragma once
// Exact block sizes and the one-pass encoding of each record into block memory of that size.
// Sizes are 64-bit: a record may need more than a channel block can hold.

#include "export/records/block_types.h"
#include "export/records/shipped_records.h"

#include <cstdint>
#include <string>

namespace FRW {

std::uint64_t BlockSize(const ZarnNodeData& node);
std::uint64_t BlockSize(const ZarnMeshData& mesh);
std::uint64_t BlockSize(const ZarnMaterialData& material);
std::uint64_t BlockSize(const QVXTextureMapData& map);
std::uint64_t BlockSize(const ZarnFileInfoData& info);
std::uint64_t BlockSize(const ShippedSolidBody& body);
std::uint64_t BlockSize(const ShippedExportSettings& settings);

// Why a mesh cannot be encoded (its per-channel lists do not match mapChannels), or empty.
std::string MeshShippingProblem(const ZarnMeshData& mesh);

// Write the type code and the payload into `block`, which holds exactly BlockSize bytes;
// return the end of what was written. A mesh must have no MeshShippingProblem.
std::byte* EncodeBlock(const ZarnNodeData& node, std::byte* block);
std::byte* EncodeBlock(const ZarnMeshData& mesh, std::byte* block);
std::byte* EncodeBlock(const ZarnMaterialData& material, std::byte* block);
std::byte* EncodeBlock(const QVXTextureMapData& map, std::byte* block);
std::byte* EncodeBlock(const ZarnFileInfoData& info, std::byte* block);
std::byte* EncodeBlock(const ShippedSolidBody& body, std::byte* block);
std::byte* EncodeBlock(const ShippedExportSettings& settings, std::byte* block);
// The end block: its type code and one byte 0.
std::byte* EncodeEndBlock(std::byte* block);

} // namespace FRW
