#pragma once
// The records one export ships from the plug-in to the converter. Both ends build them from the
// same definitions: the plug-in fills them and encodes each as one block, the converter decodes
// each block into a new record. Records refer to one another by name only.

#include "export/records/block_codec.h"
#include "export/records/index_list.h"
#include "geometry/matrix3.h"
#include "geometry/point3.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace FRW {

// Payload constructors take the bytes after the block type code and throw MalformedBlock when
// the bytes do not hold a whole record.
using Payload = std::span<const std::byte>;

enum UVOriginEnum : std::int32_t {
    kUVOriginBottomLeft = 0, // v as the host has it
    kUVOriginTopLeft = 1,    // 1 - v
};

struct ZarnNodeData {
    WString name;
    WString reservedName;        // the node's display name: the plug-in gives its unique name
    WString objectKey;           // name of the mesh record or key of the solid body the node shows
    Matrix3 transform;           // shipped as its four rows without the flag word
    std::int32_t visibility = 0; // 1 visible, 2 hidden
    WString parentName;
    std::vector<WString> childNames;
    std::vector<WString> materialNames;
    std::uint8_t isInstance = 0; // objectKey was taken from an earlier instance

    ZarnNodeData() = default;
    explicit ZarnNodeData(Payload payload);
    bool operator==(const ZarnNodeData&) const = default;
};

struct UVPair {
    float u = 0;
    float v = 0;
    bool operator==(const UVPair&) const = default;
};
static_assert(sizeof(UVPair) == 8);

struct MaterialFaceGroup {
    std::vector<std::uint32_t> faces; // triangle indices
    std::uint16_t materialId = 0;
    bool operator==(const MaterialFaceGroup&) const = default;
};

struct ZarnMeshData {
    std::uint32_t faceCount = 0;
    WString name; // equals the objectKey of the nodes that show the mesh
    std::vector<Point3> vertices;
    std::vector<Point3> normals;
    std::vector<std::int32_t> mapChannels; // host map channel numbers, ascending
    // One entry per element of mapChannels, in the same order.
    std::vector<std::vector<UVPair>> mapVertices;
    IndexList faceVertexIndices; // three per triangle
    IndexList faceNormalIndices; // three per triangle, into normals
    std::vector<IndexList> mapFaceIndices;
    std::vector<MaterialFaceGroup> materialFaceGroups; // ascending material id
    std::uint8_t doubleSided = 0;

    ZarnMeshData() = default;
    explicit ZarnMeshData(Payload payload);
    bool operator==(const ZarnMeshData&) const = default;
};

struct ZarnMaterialData {
    WString name;
    WString descriptiveName;
    // The 92-byte value area, spares included, so that a record ships back exactly as it came.
    std::uint64_t spare0 = 0;
    std::array<float, 4> diffuseColor{};
    std::array<float, 4> ambientColor{};
    std::array<float, 4> selfIllumColor{}; // red, green, blue, then the self-illumination amount
    std::array<float, 4> specularColor{};
    float shininess = 0;
    std::uint32_t spare1 = 0;
    std::uint64_t spare2 = 0;
    float transparency = 0;
    // Names of texture map records, empty when the channel has none.
    WString diffuseMap;
    WString ambientMap;
    WString bumpMap;
    WString opacityMap;
    WString selfIllumMap;
    WString specularLevelMap;
    WString materialDocumentPath; // the material's document file, or empty

    ZarnMaterialData() = default;
    explicit ZarnMaterialData(Payload payload);
    bool operator==(const ZarnMaterialData&) const = default;
};

enum TextureWrap : std::uint32_t { kWrapNone = 0, kWrapTile = 1, kWrapMirror = 2 };

struct QVXTextureMapData {
    WString name; // the key under which materials refer to the map
    WString descriptiveName;
    WString imagePath; // a bitmap map's image file, else empty
    std::uint8_t hasOffset = 0;
    double offsetU = 0;
    double offsetV = 0;
    std::uint8_t hasTiling = 0;
    double tilingU = 1.0;
    double tilingV = 1.0;
    std::uint8_t hasRotation = 0;
    double rotation = 0;
    std::uint32_t wrapU = kWrapTile;
    std::uint32_t wrapV = kWrapTile;

    QVXTextureMapData() = default;
    explicit QVXTextureMapData(Payload payload);
    bool operator==(const QVXTextureMapData&) const = default;
};

struct ZarnFileInfoData {
    std::int32_t fileInfoCode = 0;
    WString versionText;
    WString fileName;
    WString fileText2;
    WString fileText3;
    WString fileText4;
    WString timeText;
    WString fileText6;
    WString fileText7;
    WString fileText8;

    ZarnFileInfoData() = default;
    explicit ZarnFileInfoData(Payload payload);
    bool operator==(const ZarnFileInfoData&) const = default;
};

using ZarnNodeList = std::vector<std::shared_ptr<ZarnNodeData>>;
using ZarnMeshList = std::vector<std::shared_ptr<ZarnMeshData>>;
// The plug-in's texture library: texture maps by name.
using TextureLibrary = std::map<WString, QVXTextureMapData>;

// Empty records behind shared pointers, count and record in one allocation.
std::shared_ptr<ZarnMeshData> MakeZarnMeshData();
std::shared_ptr<ZarnNodeData> MakeZarnNodeData();

} // namespace FRW
