/*
 * Answers, for the number of a preset key, how its value is typed, what it is called in preset
 * files and in the KVX exporter, and where its default comes from. KeyInfo looks the number up in
 * one constant table, and EnumTexts gives the texts of the keys that are held as an index but are
 * text to the exporter. The data is fixed at compile time, so results stay valid as long as the
 * program runs.
 */
#include "export/realtimeprep/game_export_keys.h"

#include <array>

namespace {

using T = GameExportValueType;
using D = KeyDefault;

// Rows are found by position, so they must stand in the order of the enum: KeyInfo(2) is Animation
// because its row is third. The last number counts only in Fixed rows. The two names may differ:
// PointCacheSet is SelectionSet to the exporter, while the key SelectionSet has no exporter
// setting.
constexpr std::array<GameExportKeyInfo, GameExportKey::Count> kKeys = {{
    {u"PresetName", T::String, nullptr, T::None, D::GivenName, 0},
    {u"PresetType", T::Int, nullptr, T::None, D::Unset, 0},
    {u"Animation", T::Bool, u"Animation", T::Bool, D::Fixed, 0},
    {u"ASCII", T::Bool, u"ASCII", T::Bool, D::Exporter, 0},
    {u"AxisConversionMethod", T::Int, u"AxisConversionMethod", T::String, D::Exporter, 0},
    {u"BakeAnimation", T::Bool, u"BakeAnimation", T::Bool, D::Fixed, 1},
    {u"BakeFrameStart", T::Int, u"BakeFrameStart", T::Int, D::Exporter, 0},
    {u"BakeFrameEnd", T::Int, u"BakeFrameEnd", T::Int, D::Exporter, 0},
    {u"BakeFrameStep", T::Int, u"BakeFrameStep", T::Int, D::Exporter, 0},
    {u"BakeResampleAnimation", T::Bool, u"BakeResampleAnimation", T::Bool, D::Fixed, 1},
    {u"Cameras", T::Bool, u"Cameras", T::Bool, D::Fixed, 0},
    {u"RIG2SKL", T::Bool, u"RIG2SKL", T::Bool, D::Exporter, 0},
    {u"ColladaTriangulate", T::Bool, u"ColladaTriangulate", T::Bool, D::Exporter, 0},
    {u"ColladaFrameRate", T::Float, u"ColladaFrameRate", T::Float, D::Exporter, 0},
    {u"Convert2Tiff", T::Bool, u"Convert2Tiff", T::Bool, D::Exporter, 0},
    {u"ConvertUnit", T::Int, u"ConvertUnit", T::String, D::Exporter, 0},
    {u"EmbedTextures", T::Bool, u"EmbedTextures", T::Bool, D::Fixed, 1},
    {u"FileVersion", T::String, u"FileVersion", T::String, D::Exporter, 0},
    {u"FilterKeyReducer", T::Bool, u"FilterKeyReducer", T::Bool, D::Exporter, 0},
    {u"ShapecoreAsBone", T::Bool, u"ShapecoreAsBone", T::Bool, D::Exporter, 0},
    {u"GenerateLog", T::Bool, u"GenerateLog", T::Bool, D::Exporter, 0},
    {u"Lights", T::Bool, u"Lights", T::Bool, D::Fixed, 0},
    {u"NormalsPerPoly", T::Bool, u"NormalsPerPoly", T::Bool, D::Fixed, 0},
    {u"PointCache", T::Bool, u"PointCache", T::Bool, D::Exporter, 0},
    {u"PointCacheSet", T::String, u"SelectionSet", T::String, D::Exporter, 0},
    {u"Preserveinstances", T::Bool, u"Preserveinstances", T::Bool, D::Exporter, 0},
    {u"Removesinglekeys", T::Bool, u"Removesinglekeys", T::Bool, D::Exporter, 0},
    {u"Resampling", T::Float, u"Resampling", T::Float, D::Exporter, 0},
    {u"ScaleFactor", T::Float, u"ScaleFactor", T::Float, D::Exporter, 0},
    {u"ExportSet", T::Bool, u"SelectionSetExport", T::Bool, D::Exporter, 0},
    {u"Shape", T::Bool, u"Shape", T::Bool, D::Fixed, 0},
    {u"Skin", T::Bool, u"Skin", T::Bool, D::Fixed, 0},
    {u"ShowWarnings", T::Bool, u"ShowWarnings", T::Bool, D::Fixed, 0},
    {u"SmoothingGroups", T::Bool, u"SmoothingGroups", T::Bool, D::Fixed, 1},
    {u"SmoothMeshExport", T::Bool, u"SmoothMeshExport", T::Bool, D::Fixed, 0},
    {u"TangentSpaceExport", T::Bool, u"TangentSpaceExport", T::Bool, D::Fixed, 0},
    {u"Triangulate", T::Bool, u"Triangulate", T::Bool, D::Fixed, 0},
    {u"UpAxis", T::Int, u"UpAxis", T::String, D::Fixed, 0},
    {u"UseSceneName", T::Bool, u"UseSceneName", T::Bool, D::Exporter, 0},
    {u"AnimationClip", T::Struct, u"SplitAnimationIntoTakes", T::Struct, D::EmptyClips, 0},
    {u"SelectionType", T::Int, nullptr, T::None, D::Fixed, 0},
    {u"SelectionSet", T::String, nullptr, T::None, D::Unset, 0},
    {u"MultiKvxFiles", T::Int, nullptr, T::None, D::Fixed, 0},
    {u"KVXReview", T::Bool, nullptr, T::None, D::Unset, 0},
    {u"Path", T::String, nullptr, T::None, D::GltfFolder, 0},
    {u"Filename", T::String, nullptr, T::None, D::Unset, 0},
    {u"EnableKvxSetting", T::Bool, nullptr, T::None, D::Fixed, 1},
    {u"ModelExportFormat", T::Int, nullptr, T::None, D::Fixed, 0},
    {u"ReviewViewer", T::Int, nullptr, T::None, D::Fixed, 0},
    {u"UseAnimationClips", T::Bool, nullptr, T::None, D::Fixed, 0},
    {u"UseBakedMaterials", T::Bool, nullptr, T::None, D::GltfBaked, 0},
}};

// A missing row would leave the end of the array zero-filled, with a null name, which this
// catches; a surplus row does not compile anyway. Two rows in swapped order go unnoticed.
static_assert(kKeys.back().iniName != nullptr, "a row for every key");

// The preset-file name is empty, not null, so it can be read as text without a test; the exporter
// name is null.
constexpr GameExportKeyInfo kNoKey = {u"", T::None, nullptr, T::None, D::Unset, 0};

constexpr std::array<const MCHAR*, 3> kAxisConversion = {u"none", u"animation", u"kvx_root"};
// An enumerated value is a position in its list, so moving an entry changes what existing values
// mean: unit 1 is cm, and swapping the first two would turn it into mm.
constexpr std::array<const MCHAR*, 9> kUnits = {u"mm", u"cm", u"dm", u"m", u"km", u"in", u"ft", u"mi", u"yd"};
constexpr std::array<const MCHAR*, 2> kUpAxes = {u"y", u"z"};

} // namespace

const GameExportKeyInfo& KeyInfo(int key) {
    // Both bounds are tested before the cast, so -1 and 51 get kNoKey instead of reading outside
    // the table.
    return key >= 0 && key < GameExportKey::Count ? kKeys[static_cast<size_t>(key)] : kNoKey;
}

std::span<const MCHAR* const> EnumTexts(int key) {
    // The cases are the Int keys whose exporter type is String; another key of that kind needs a
    // case here, or its callers get an empty span.
    switch (key) {
    case GameExportKey::AxisConversionMethod:
        return kAxisConversion;
    case GameExportKey::ConvertUnit:
        return kUnits;
    case GameExportKey::UpAxis:
        return kUpAxes;
    default:
        return {};
    }
}
