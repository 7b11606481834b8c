#include "export/records/shipped_records.h"

namespace FRW {

namespace {

Matrix3 GetTransform(PayloadReader& in) {
    auto rows = in.Get<std::array<Point3, 4>>("transform");
    return Matrix3(rows[0], rows[1], rows[2], rows[3]);
}

std::array<float, 4> GetColor(PayloadReader& in, const char* field) {
    return in.Get<std::array<float, 4>>(field);
}

} // namespace

ZarnNodeData::ZarnNodeData(Payload payload) {
    PayloadReader in(payload);
    name = in.GetString("name");
    reservedName = in.GetString("reservedName");
    objectKey = in.GetString("objectKey");
    transform = GetTransform(in);
    visibility = in.Get<std::int32_t>("visibility");
    childNames = in.GetStringList("childNames");
    materialNames = in.GetStringList("materialNames");
    parentName = in.GetString("parentName");
    isInstance = in.Get<std::uint8_t>("isInstance");
    in.ExpectEnd();
}

ZarnMeshData::ZarnMeshData(Payload payload) {
    PayloadReader in(payload);
    name = in.GetString("name");
    in.GetArray(vertices, "vertices");
    in.GetArray(normals, "normals");
    in.GetArray(mapChannels, "mapChannels");
    in.GetArray(faceVertexIndices, "faceVertexIndices");
    in.GetArray(faceNormalIndices, "faceNormalIndices");
    faceCount = in.Get<std::uint32_t>("faceCount");
    doubleSided = in.Get<std::uint8_t>("doubleSided");
    // One channel count serves both per-channel sections, each entry of which is a counted array.
    std::uint64_t channels = in.GetCount(16, "channel count");
    for (std::uint64_t c = 0; c < channels; ++c)
        in.GetArray(mapVertices.emplace_back(), "mapVertices");
    for (std::uint64_t c = 0; c < channels; ++c)
        in.GetArray(mapFaceIndices.emplace_back(), "mapFaceIndices");
    std::uint64_t groups = in.GetCount(10, "materialFaceGroups");
    for (std::uint64_t g = 0; g < groups; ++g) {
        MaterialFaceGroup& group = materialFaceGroups.emplace_back();
        in.GetArray(group.faces, "materialFaceGroups faces");
        group.materialId = in.Get<std::uint16_t>("materialFaceGroups materialId");
    }
    in.ExpectEnd();
}

ZarnMaterialData::ZarnMaterialData(Payload payload) {
    PayloadReader in(payload);
    name = in.GetString("name");
    descriptiveName = in.GetString("descriptiveName");
    spare0 = in.Get<std::uint64_t>("value area");
    diffuseColor = GetColor(in, "diffuseColor");
    ambientColor = GetColor(in, "ambientColor");
    selfIllumColor = GetColor(in, "selfIllumColor");
    specularColor = GetColor(in, "specularColor");
    shininess = in.Get<float>("shininess");
    spare1 = in.Get<std::uint32_t>("value area");
    spare2 = in.Get<std::uint64_t>("value area");
    transparency = in.Get<float>("transparency");
    diffuseMap = in.GetString("diffuseMap");
    ambientMap = in.GetString("ambientMap");
    bumpMap = in.GetString("bumpMap");
    opacityMap = in.GetString("opacityMap");
    selfIllumMap = in.GetString("selfIllumMap");
    specularLevelMap = in.GetString("specularLevelMap");
    materialDocumentPath = in.GetString("materialDocumentPath");
    in.ExpectEnd();
}

QVXTextureMapData::QVXTextureMapData(Payload payload) {
    PayloadReader in(payload);
    name = in.GetString("name");
    descriptiveName = in.GetString("descriptiveName");
    imagePath = in.GetString("imagePath");
    hasOffset = in.Get<std::uint8_t>("hasOffset");
    offsetU = in.Get<double>("offsetU");
    offsetV = in.Get<double>("offsetV");
    hasTiling = in.Get<std::uint8_t>("hasTiling");
    tilingU = in.Get<double>("tilingU");
    tilingV = in.Get<double>("tilingV");
    hasRotation = in.Get<std::uint8_t>("hasRotation");
    rotation = in.Get<double>("rotation");
    wrapU = in.Get<std::uint32_t>("wrapU");
    wrapV = in.Get<std::uint32_t>("wrapV");
    in.ExpectEnd();
}

ZarnFileInfoData::ZarnFileInfoData(Payload payload) {
    PayloadReader in(payload);
    fileInfoCode = in.Get<std::int32_t>("fileInfoCode");
    for (WString* text : {&versionText, &fileName, &fileText2, &fileText3, &fileText4, &timeText, &fileText6,
                          &fileText7, &fileText8})
        *text = in.GetString("file info text");
    in.ExpectEnd();
}

std::shared_ptr<ZarnMeshData> MakeZarnMeshData() {
    return std::make_shared<ZarnMeshData>();
}
std::shared_ptr<ZarnNodeData> MakeZarnNodeData() {
    return std::make_shared<ZarnNodeData>();
}

} // namespace FRW
