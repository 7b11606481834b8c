/*
 * Sends records to the converter as channel blocks. Each send goes through SendBlock, which checks
 * the size, obtains a block, has the record encoded directly into it and posts it. Failures come
 * back as a SendResult whose message names the record, and ShipScene passes the first one up
 * without sending anything further. Blocks posted before a failure are not taken back.
 */
#include "export/records/block_sender.h"

#include "platform/zarnutil/utf.h"

#include <cassert>
#include <cstdint>
#include <filesystem>

namespace FRW {

namespace {

// The largest size that fits the 32-bit size argument of SendMemoryBlockPre.
constexpr std::uint64_t kLargestBlock = 0xFFFFFFFFull;

std::string Utf8(const WString& s) {
    return ZarnSDK::Util::Utf16ToUtf8(s);
}

std::string Describe(const ZarnNodeData& n) {
    return "node \"" + Utf8(n.name) + "\"";
}
std::string Describe(const ZarnMeshData& m) {
    return "mesh \"" + Utf8(m.name) + "\"";
}
std::string Describe(const ZarnMaterialData& m) {
    return "material \"" + Utf8(m.name) + "\"";
}
std::string Describe(const QVXTextureMapData& t) {
    return "texture map \"" + Utf8(t.name) + "\"";
}
std::string Describe(const ShippedSolidBody& b) {
    return "solid body \"" + Utf8(b.key) + "\"";
}
std::string Describe(const ShippedExportSettings&) {
    return "the export settings";
}

SendResult Failure(std::string message) {
    return {false, std::move(message)};
}

// Asks for a block of exactly `size` bytes, lets `encode` fill it, posts it.
template <class Encode>
SendResult SendBlock(FerrowHandle channel, std::uint64_t size, const std::string& what, bool sync,
                     Encode encode) {
    // Must come before the cast below: a size of 4294967296 would be cut to 0, and the encoder
    // would write past the block.
    if (std::string problem = BlockSizeProblem(size, what); !problem.empty())
        return Failure(std::move(problem));
    void* block = nullptr;
    std::uint32_t index = SendMemoryBlockPre(channel, static_cast<std::uint32_t>(size), &block);
    if (index == kFerrowNoBlock)
        return Failure("the converter channel took no block for " + what + ": " + FerrowLastError());
    auto* begin = static_cast<std::byte*>(block);
    [[maybe_unused]] std::byte* end = encode(begin);
    // Sizer and writer must agree to the byte. With NDEBUG the check vanishes, which leaves `end`
    // unused.
    assert(static_cast<std::uint64_t>(end - begin) == size);
    // Posting hands over the filled block, so encoding has to be finished by now.
    bool posted = sync ? SendMemoryBlockPostSync(channel, index) : SendMemoryBlockPost(channel, index);
    if (!posted)
        return Failure("the converter did not take " + what + ": " + FerrowLastError());
    return {true, {}};
}

// Overloads of BlockSize, Describe and EncodeBlock are picked by the record type; a new record
// type needs all three.
template <class Record>
SendResult SendRecord(const Record& record, FerrowHandle channel, bool sync = false) {
    return SendBlock(channel, BlockSize(record), Describe(record), sync,
                     [&](std::byte* block) { return EncodeBlock(record, block); });
}

} // namespace

std::string BlockSizeProblem(std::uint64_t size, const std::string& what) {
    if (size <= kLargestBlock)
        return {};
    return what + " is too large to export: its block would take " + std::to_string(size) +
           " bytes, a block holds at most " + std::to_string(kLargestBlock);
}

SendResult SendNodeBlock(const ZarnNodeData& node, FerrowHandle channel) {
    return SendRecord(node, channel);
}

SendResult SendMeshBlock(const ZarnMeshData& mesh, FerrowHandle channel) {
    // Checked before SendRecord, because sizing the mesh already relies on its channel lists
    // matching.
    if (std::string problem = MeshShippingProblem(mesh); !problem.empty())
        return Failure(Describe(mesh) + " cannot be exported: " + problem);
    return SendRecord(mesh, channel);
}

SendResult SendMaterialBlock(const ZarnMaterialData& material, FerrowHandle channel) {
    return SendRecord(material, channel);
}

SendResult SendTextureMapBlock(const QVXTextureMapData& map, FerrowHandle channel) {
    return SendRecord(map, channel);
}

SendResult SendSolidBodyBlock(const ShippedSolidBody& body, FerrowHandle channel) {
    return SendRecord(body, channel);
}

SendResult SendExportSettingsBlock(const ShippedExportSettings& settings, FerrowHandle channel) {
    return SendRecord(settings, channel, true);
}

SendResult SendEndBlock(FerrowHandle channel) {
    return SendBlock(channel, kEndBlockSize, "the end mark", false, EncodeEndBlock);
}

WString MakeSolidBodyFilePath(const WString& folder, std::uint32_t& counter) {
    std::filesystem::path path(ZarnSDK::Util::Utf16ToUtf8(folder));
    // A counter of 7 gives QVX_interm_7.iwbrep and becomes 8. Going back to an earlier value in
    // the same folder repeats a name.
    path /= "QVX_interm_" + std::to_string(counter++) + ".iwbrep";
    return ZarnSDK::Util::Utf8ToUtf16(path.string());
}

SendResult ShipScene(FerrowHandle channel, const SolidBodySender& solidBodies, const ZarnNodeList& nodes,
                     const ZarnMeshList& meshes, const std::vector<ZarnMaterialData>& materials,
                     const TextureLibrary& textureMaps, const ShippedExportSettings& settings) {
    // Settings go first and synchronously, so the reader has taken them before any node is posted.
    if (SendResult r = SendExportSettingsBlock(settings, channel); !r)
        return r;
    for (const auto& node : nodes)
        if (SendResult r = SendNodeBlock(*node, channel); !r)
            return r;
    // An empty function means there are no solid bodies to send, and the step is skipped.
    if (solidBodies)
        if (SendResult r = solidBodies(); !r)
            return r;
    for (const auto& mesh : meshes)
        if (SendResult r = SendMeshBlock(*mesh, channel); !r)
            return r;
    for (const ZarnMaterialData& material : materials)
        if (SendResult r = SendMaterialBlock(material, channel); !r)
            return r;
    // The map is ordered by name, so texture maps go out in name order, whatever order they were
    // added in.
    for (const auto& [name, map] : textureMaps)
        if (SendResult r = SendTextureMapBlock(map, channel); !r)
            return r;
    return {true, {}};
}

} // namespace FRW
