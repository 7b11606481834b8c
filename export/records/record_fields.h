#pragma once
// The wire form of every record, stated once: the fields in block order with the names that a
// malformed block's message gives. BlockSizer, BlockWriter and PayloadReader walk the same list,
// so size, writer and reader cannot disagree.

#include "export/records/block_types.h"
#include "export/records/shipped_records.h"

#include <concepts>
#include <type_traits>

namespace FRW {

// A record or a const record of the given type: the sizer and the writer see it const.
template <class R, class Record>
concept RecordOf = std::same_as<std::remove_const_t<R>, Record>;

// A transform travels as its four rows, without the flag word.
template <class Io, RecordOf<Matrix3> M>
void TransformField(Io& io, M& m, const char* field) {
    std::array<Point3, 4> rows{};
    if constexpr (!Io::kReads)
        rows = {m.GetRow(0), m.GetRow(1), m.GetRow(2), m.GetRow(3)};
    io.Field(rows, field);
    if constexpr (Io::kReads)
        m = Matrix3(rows[0], rows[1], rows[2], rows[3]);
}

template <class Io, RecordOf<ZarnNodeData> R>
void Fields(Io& io, R& node) {
    io.Field(node.name, "name");
    io.Field(node.reservedName, "reservedName");
    io.Field(node.objectKey, "objectKey");
    TransformField(io, node.transform, "transform");
    io.Field(node.visibility, "visibility");
    io.Field(node.childNames, "childNames");
    io.Field(node.materialNames, "materialNames");
    io.Field(node.parentName, "parentName");
    io.Field(node.isInstance, "isInstance");
}

template <class Io, RecordOf<ZarnMeshData> R>
void Fields(Io& io, R& mesh) {
    io.Field(mesh.name, "name");
    io.Field(mesh.vertices, "vertices");
    io.Field(mesh.normals, "normals");
    io.Field(mesh.mapChannels, "mapChannels");
    io.Field(mesh.faceVertexIndices, "faceVertexIndices");
    // Normal and texture indices most often name each corner's vertex again.
    io.Field(mesh.faceNormalIndices, "faceNormalIndices", mesh.faceVertexIndices);
    io.Field(mesh.faceCount, "faceCount");
    io.Field(mesh.doubleSided, "doubleSided");
    // One channel count serves both per-channel sections, each entry of which is a counted array.
    std::uint64_t channels = mesh.mapChannels.size();
    io.Count(channels, 16, "channel count");
    io.Each(mesh.mapVertices, channels, [&io](auto& uvs) { io.Field(uvs, "mapVertices"); });
    io.Each(mesh.mapFaceIndices, channels,
            [&io, &mesh](auto& faces) { io.Field(faces, "mapFaceIndices", mesh.faceVertexIndices); });
    std::uint64_t groups = mesh.materialFaceGroups.size();
    io.Count(groups, 10, "materialFaceGroups");
    io.Each(mesh.materialFaceGroups, groups, [&io](auto& group) {
        io.Field(group.faces, "materialFaceGroups faces");
        io.Field(group.materialId, "materialFaceGroups materialId");
    });
}

template <class Io, RecordOf<ZarnMaterialData> R>
void Fields(Io& io, R& m) {
    io.Field(m.name, "name");
    io.Field(m.descriptiveName, "descriptiveName");
    io.Field(m.spare0, "value area");
    io.Field(m.diffuseColor, "diffuseColor");
    io.Field(m.ambientColor, "ambientColor");
    io.Field(m.selfIllumColor, "selfIllumColor");
    io.Field(m.specularColor, "specularColor");
    io.Field(m.shininess, "shininess");
    io.Field(m.spare1, "value area");
    io.Field(m.spare2, "value area");
    io.Field(m.transparency, "transparency");
    io.Field(m.diffuseMap, "diffuseMap");
    io.Field(m.ambientMap, "ambientMap");
    io.Field(m.bumpMap, "bumpMap");
    io.Field(m.opacityMap, "opacityMap");
    io.Field(m.selfIllumMap, "selfIllumMap");
    io.Field(m.specularLevelMap, "specularLevelMap");
    io.Field(m.materialDocumentPath, "materialDocumentPath");
}

template <class Io, RecordOf<QVXTextureMapData> R>
void Fields(Io& io, R& map) {
    io.Field(map.name, "name");
    io.Field(map.descriptiveName, "descriptiveName");
    io.Field(map.imagePath, "imagePath");
    io.Field(map.hasOffset, "hasOffset");
    io.Field(map.offsetU, "offsetU");
    io.Field(map.offsetV, "offsetV");
    io.Field(map.hasTiling, "hasTiling");
    io.Field(map.tilingU, "tilingU");
    io.Field(map.tilingV, "tilingV");
    io.Field(map.hasRotation, "hasRotation");
    io.Field(map.rotation, "rotation");
    io.Field(map.wrapU, "wrapU");
    io.Field(map.wrapV, "wrapV");
}

template <class Io, RecordOf<ZarnFileInfoData> R>
void Fields(Io& io, R& f) {
    io.Field(f.fileInfoCode, "fileInfoCode");
    for (auto* text : {&f.versionText, &f.fileName, &f.fileText2, &f.fileText3, &f.fileText4, &f.timeText,
                       &f.fileText6, &f.fileText7, &f.fileText8})
        io.Field(*text, "file info text");
}

template <class Io, RecordOf<ShippedSolidBody> R>
void Fields(Io& io, R& body) {
    io.Field(body.path, "path");
    io.Field(body.key, "key");
}

// The 12 bytes as they stand.
template <class Io, RecordOf<ShippedExportSettings> R>
void Fields(Io& io, R& settings) {
    io.Field(settings, "export settings");
}

// The type code each record's block starts with.
template <class Record>
inline constexpr std::uint32_t kBlockTypeOf = 0;
template <>
inline constexpr std::uint32_t kBlockTypeOf<ZarnNodeData> = kNodeBlock;
template <>
inline constexpr std::uint32_t kBlockTypeOf<ZarnMeshData> = kMeshBlock;
template <>
inline constexpr std::uint32_t kBlockTypeOf<ZarnMaterialData> = kMaterialBlock;
template <>
inline constexpr std::uint32_t kBlockTypeOf<QVXTextureMapData> = kTextureMapBlock;
template <>
inline constexpr std::uint32_t kBlockTypeOf<ZarnFileInfoData> = kFileInfoBlock;
template <>
inline constexpr std::uint32_t kBlockTypeOf<ShippedSolidBody> = kSolidBodyBlock;
template <>
inline constexpr std::uint32_t kBlockTypeOf<ShippedExportSettings> = kExportSettingsBlock;

// Reads a whole payload into `record`; bytes after the last field are refused.
template <class Record>
void ReadFields(Payload payload, Record& record, PayloadReader::ReadRelease release = {}) {
    PayloadReader in(payload, 4, std::move(release));
    Fields(in, record);
    in.ExpectEnd();
}

} // namespace FRW
