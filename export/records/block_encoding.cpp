#include "export/records/block_encoding.h"

#include <numeric>

namespace FRW {

namespace {

constexpr std::uint64_t kTypeCode = 4;
constexpr std::uint64_t kTransformBytes = 48;
constexpr std::uint64_t kMaterialValueArea = 92;
constexpr std::uint64_t kTextureValues = 51;

template <class T>
std::uint64_t SumOfWireSizes(const std::vector<T>& lists) {
    return std::accumulate(lists.begin(), lists.end(), std::uint64_t{0},
                           [](std::uint64_t sum, const auto& list) { return sum + WireSize(list); });
}

void PutTransform(BlockWriter& out, const Matrix3& m) {
    for (int row = 0; row < 4; ++row)
        out.Put(m.GetRow(row));
}

} // namespace

std::uint64_t BlockSize(const ZarnNodeData& node) {
    return kTypeCode + WireSize(node.name) + WireSize(node.reservedName) + WireSize(node.objectKey) +
           kTransformBytes + 4 + WireSize(node.childNames) + WireSize(node.materialNames) +
           WireSize(node.parentName) + 1;
}

std::uint64_t BlockSize(const ZarnMeshData& mesh) {
    std::uint64_t groups = 8;
    for (const MaterialFaceGroup& g : mesh.materialFaceGroups)
        groups += WireSize(g.faces) + 2;
    return kTypeCode + WireSize(mesh.name) + WireSize(mesh.vertices) + WireSize(mesh.normals) +
           WireSize(mesh.mapChannels) + WireSize(mesh.faceVertexIndices) + WireSize(mesh.faceNormalIndices) +
           4 + 1 + 8 + SumOfWireSizes(mesh.mapVertices) + SumOfWireSizes(mesh.mapFaceIndices) + groups;
}

std::uint64_t BlockSize(const ZarnMaterialData& m) {
    return kTypeCode + WireSize(m.name) + WireSize(m.descriptiveName) + kMaterialValueArea +
           WireSize(m.diffuseMap) + WireSize(m.ambientMap) + WireSize(m.bumpMap) + WireSize(m.opacityMap) +
           WireSize(m.selfIllumMap) + WireSize(m.specularLevelMap) + WireSize(m.materialDocumentPath);
}

std::uint64_t BlockSize(const QVXTextureMapData& map) {
    return kTypeCode + WireSize(map.name) + WireSize(map.descriptiveName) + WireSize(map.imagePath) +
           kTextureValues;
}

std::uint64_t BlockSize(const ZarnFileInfoData& f) {
    return kTypeCode + 4 + WireSize(f.versionText) + WireSize(f.fileName) + WireSize(f.fileText2) +
           WireSize(f.fileText3) + WireSize(f.fileText4) + WireSize(f.timeText) + WireSize(f.fileText6) +
           WireSize(f.fileText7) + WireSize(f.fileText8);
}

std::uint64_t BlockSize(const ShippedSolidBody& body) {
    return kTypeCode + WireSize(body.path) + WireSize(body.key);
}

std::uint64_t BlockSize(const ShippedExportSettings&) {
    return kExportSettingsBlockSize;
}

std::string MeshShippingProblem(const ZarnMeshData& mesh) {
    if (mesh.mapVertices.size() != mesh.mapChannels.size() ||
        mesh.mapFaceIndices.size() != mesh.mapChannels.size())
        return "its map channel lists do not have one entry per map channel (" +
               std::to_string(mesh.mapChannels.size()) + " channels, " +
               std::to_string(mesh.mapVertices.size()) + " texture vertex lists, " +
               std::to_string(mesh.mapFaceIndices.size()) + " map face lists)";
    return {};
}

std::byte* EncodeBlock(const ZarnNodeData& node, std::byte* block) {
    BlockWriter out(block);
    out.Put(std::uint32_t{kNodeBlock});
    out.PutString(node.name);
    out.PutString(node.reservedName);
    out.PutString(node.objectKey);
    PutTransform(out, node.transform);
    out.Put(node.visibility);
    out.PutStringList(node.childNames);
    out.PutStringList(node.materialNames);
    out.PutString(node.parentName);
    out.Put(node.isInstance);
    return out.position();
}

std::byte* EncodeBlock(const ZarnMeshData& mesh, std::byte* block) {
    BlockWriter out(block);
    out.Put(std::uint32_t{kMeshBlock});
    out.PutString(mesh.name);
    out.PutArray(mesh.vertices);
    out.PutArray(mesh.normals);
    out.PutArray(mesh.mapChannels);
    out.PutArray(mesh.faceVertexIndices);
    out.PutArray(mesh.faceNormalIndices);
    out.Put(mesh.faceCount);
    out.Put(mesh.doubleSided);
    out.Put(std::uint64_t{mesh.mapChannels.size()});
    for (const auto& uvs : mesh.mapVertices)
        out.PutArray(uvs);
    for (const auto& faces : mesh.mapFaceIndices)
        out.PutArray(faces);
    out.Put(std::uint64_t{mesh.materialFaceGroups.size()});
    for (const MaterialFaceGroup& g : mesh.materialFaceGroups) {
        out.PutArray(g.faces);
        out.Put(g.materialId);
    }
    return out.position();
}

std::byte* EncodeBlock(const ZarnMaterialData& m, std::byte* block) {
    BlockWriter out(block);
    out.Put(std::uint32_t{kMaterialBlock});
    out.PutString(m.name);
    out.PutString(m.descriptiveName);
    out.Put(m.spare0);
    out.Put(m.diffuseColor);
    out.Put(m.ambientColor);
    out.Put(m.selfIllumColor);
    out.Put(m.specularColor);
    out.Put(m.shininess);
    out.Put(m.spare1);
    out.Put(m.spare2);
    out.Put(m.transparency);
    for (const WString* s : {&m.diffuseMap, &m.ambientMap, &m.bumpMap, &m.opacityMap, &m.selfIllumMap,
                             &m.specularLevelMap, &m.materialDocumentPath})
        out.PutString(*s);
    return out.position();
}

std::byte* EncodeBlock(const QVXTextureMapData& map, std::byte* block) {
    BlockWriter out(block);
    out.Put(std::uint32_t{kTextureMapBlock});
    out.PutString(map.name);
    out.PutString(map.descriptiveName);
    out.PutString(map.imagePath);
    out.Put(map.hasOffset);
    out.Put(map.offsetU);
    out.Put(map.offsetV);
    out.Put(map.hasTiling);
    out.Put(map.tilingU);
    out.Put(map.tilingV);
    out.Put(map.hasRotation);
    out.Put(map.rotation);
    out.Put(map.wrapU);
    out.Put(map.wrapV);
    return out.position();
}

std::byte* EncodeBlock(const ZarnFileInfoData& f, std::byte* block) {
    BlockWriter out(block);
    out.Put(std::uint32_t{kFileInfoBlock});
    out.Put(f.fileInfoCode);
    for (const WString* s : {&f.versionText, &f.fileName, &f.fileText2, &f.fileText3, &f.fileText4,
                             &f.timeText, &f.fileText6, &f.fileText7, &f.fileText8})
        out.PutString(*s);
    return out.position();
}

std::byte* EncodeBlock(const ShippedSolidBody& body, std::byte* block) {
    BlockWriter out(block);
    out.Put(std::uint32_t{kSolidBodyBlock});
    out.PutString(body.path);
    out.PutString(body.key);
    return out.position();
}

std::byte* EncodeBlock(const ShippedExportSettings& settings, std::byte* block) {
    BlockWriter out(block);
    out.Put(std::uint32_t{kExportSettingsBlock});
    out.Put(settings);
    return out.position();
}

std::byte* EncodeEndBlock(std::byte* block) {
    BlockWriter out(block);
    out.Put(std::uint32_t{kEndBlock});
    out.Put(std::uint8_t{0});
    return out.position();
}

} // namespace FRW
