/*
 * Encodes a record by walking its one field list twice, first with a BlockSizer that adds up
 * bytes, then with a BlockWriter that stores them. The caller takes BlockSize, obtains a block of
 * that length and passes it to EncodeBlock; the record must not change in between, or the size no
 * longer fits. A mesh goes through MeshShippingProblem before either.
 */
#include "export/records/block_encoding.h"

#include "export/records/record_fields.h"

namespace FRW {

namespace {

template <class Record>
std::uint64_t SizeOf(const Record& record) {
    // The type code counts as part of the block: export settings need 4 + 12 = 16 bytes.
    BlockSizer size;
    size.Field(kBlockTypeOf<Record>, "type code");
    Fields(size, record);
    return size.bytes();
}

template <class Record>
std::byte* Encode(const Record& record, std::byte* block) {
    BlockWriter out(block);
    out.Field(kBlockTypeOf<Record>, "type code");
    Fields(out, record);
    // One past the last byte written, so a caller can compare it with the size it asked for.
    return out.position();
}

} // namespace

std::uint64_t BlockSize(const ZarnNodeData& node) {
    return SizeOf(node);
}
std::uint64_t BlockSize(const ZarnMeshData& mesh) {
    return SizeOf(mesh);
}
std::uint64_t BlockSize(const ZarnMaterialData& material) {
    return SizeOf(material);
}
std::uint64_t BlockSize(const QVXTextureMapData& map) {
    return SizeOf(map);
}
std::uint64_t BlockSize(const ZarnFileInfoData& info) {
    return SizeOf(info);
}
std::uint64_t BlockSize(const ShippedSolidBody& body) {
    return SizeOf(body);
}
std::uint64_t BlockSize(const ShippedExportSettings& settings) {
    return SizeOf(settings);
}

std::string MeshShippingProblem(const ZarnMeshData& mesh) {
    // The block carries a single channel count, taken from mapChannels, for both lists, so 2
    // channels with 1 texture vertex list cannot be encoded.
    if (mesh.mapVertices.size() != mesh.mapChannels.size() ||
        mesh.mapFaceIndices.size() != mesh.mapChannels.size())
        return "its map channel lists do not have one entry per map channel (" +
               std::to_string(mesh.mapChannels.size()) + " channels, " +
               std::to_string(mesh.mapVertices.size()) + " texture vertex lists, " +
               std::to_string(mesh.mapFaceIndices.size()) + " map face lists)";
    return {};
}

std::byte* EncodeBlock(const ZarnNodeData& node, std::byte* block) {
    return Encode(node, block);
}
std::byte* EncodeBlock(const ZarnMeshData& mesh, std::byte* block) {
    return Encode(mesh, block);
}
std::byte* EncodeBlock(const ZarnMaterialData& material, std::byte* block) {
    return Encode(material, block);
}
std::byte* EncodeBlock(const QVXTextureMapData& map, std::byte* block) {
    return Encode(map, block);
}
std::byte* EncodeBlock(const ZarnFileInfoData& info, std::byte* block) {
    return Encode(info, block);
}
std::byte* EncodeBlock(const ShippedSolidBody& body, std::byte* block) {
    return Encode(body, block);
}
std::byte* EncodeBlock(const ShippedExportSettings& settings, std::byte* block) {
    return Encode(settings, block);
}

std::byte* EncodeEndBlock(std::byte* block) {
    BlockWriter out(block);
    // 4 bytes of type code and 1 zero byte must add up to kEndBlockSize, the size SendEndBlock
    // asks for.
    out.Put(std::uint32_t{kEndBlock});
    out.Put(std::uint8_t{0});
    return out.position();
}

} // namespace FRW
