#pragma once
// The 51 numbered keys of an export preset: their value types, the names they have in preset files and
// as settings of the host's KVX exporter, and where a new preset takes each value from. One table
// holds it all; every other part of the utility asks it.

#include "platform/zarnutil/strbasic.h"

#include <span>

enum class GameExportValueType : int { None = 0, Bool = 1, Int = 2, Float = 3, String = 4, Struct = 5 };

namespace GameExportKey {
enum Key : int {
    PresetName,
    PresetType,
    Animation,
    ASCII,
    AxisConversionMethod,
    BakeAnimation,
    BakeFrameStart,
    BakeFrameEnd,
    BakeFrameStep,
    BakeResampleAnimation,
    Cameras,
    RIG2SKL,
    ColladaTriangulate,
    ColladaFrameRate,
    Convert2Tiff,
    ConvertUnit,
    EmbedTextures,
    FileVersion,
    FilterKeyReducer,
    ShapecoreAsBone,
    GenerateLog,
    Lights,
    NormalsPerPoly,
    PointCache,
    PointCacheSet,
    Preserveinstances,
    Removesinglekeys,
    Resampling,
    ScaleFactor,
    ExportSet,
    Shape,
    Skin,
    ShowWarnings,
    SmoothingGroups,
    SmoothMeshExport,
    TangentSpaceExport,
    Triangulate,
    UpAxis,
    UseSceneName,
    AnimationClip,
    SelectionType,
    SelectionSet,
    MultiKvxFiles,
    KVXReview,
    Path,
    Filename,
    EnableKvxSetting,
    ModelExportFormat,
    ReviewViewer,
    UseAnimationClips,
    UseBakedMaterials,
    Count
};
} // namespace GameExportKey

// Where GameExportPreset::SetDefaults takes a key's value from.
enum class KeyDefault {
    Unset,      // no entry
    GivenName,  // the name the preset is made with
    Exporter,   // the KVX exporter's current setting
    Fixed,      // `fixed` (0 or 1 for Bool keys)
    GltfFolder, // the glTF options' last export folder
    GltfBaked,  // the glTF options' baked-shell-material choice
    EmptyClips, // an empty clip list
};

struct GameExportKeyInfo {
    const MCHAR* iniName;
    GameExportValueType type;
    const MCHAR* kvxName; // null when the KVX exporter has no such setting
    GameExportValueType kvxType;
    KeyDefault defaultFrom;
    int fixed;
};

// The row of a key; keys outside 0..50 get a row of type None without names.
const GameExportKeyInfo& KeyInfo(int key);

// The texts of an enumerated key (stored as an index into them, exchanged as text); empty for others.
std::span<const MCHAR* const> EnumTexts(int key);
