#pragma once
// Combining the single-purpose texture maps of a standard_surface into the one RGBA image glTF
// keeps them in. Maps without pixels take no part in the checks and give their default to every
// pixel. Maps of different sizes or colour spaces are warned about and combined all the same: over
// the common top-left area, and into a linear result.

#include "export/meshsink/materials/texture_image.h"
#include "platform/qvx/api/events.h"

#include <array>
#include <initializer_list>

namespace QVX {

inline constexpr const char* kBaseColorMapsSuffix = "base, base_color and opacity.";
inline constexpr const char* kEmissionMapsSuffix = "emission and emission_color.";
inline constexpr const char* kMetallicRoughnessMapsSuffix = "metalness and specular_roughness.";
inline constexpr const char* kSheenMapsSuffix = "sheen and sheen_color.";

// The result gets its size, flags and zeroed pixels when it has no pixels yet; one that has keeps
// them. It gets (base_color rgb x base rgb, mean of opacity) from white defaults.
void MergeBaseColorMaps(const EventManager* events, const TextureImage& base, const TextureImage& baseColor,
                        const TextureImage& opacity, TextureImage& result);
// (emission_color rgb x emission red, 1).
void MergeEmissionMaps(const EventManager* events, const TextureImage& emission,
                       const TextureImage& emissionColor, TextureImage& result);
// (1, mean of roughness, mean of metalness, 1).
void MergeMetallicRoughnessMaps(const EventManager* events, const TextureImage& metalness,
                                const TextureImage& specularRoughness, TextureImage& result);
// (sheen_color rgb x sheen red, 1); the defaults stand in for a map without pixels.
void MergeSheenMaps(const EventManager* events, const TextureImage& sheen, const TextureImage& sheenColor,
                    float sheenDefault, const std::array<float, 3>& sheenColorDefault, TextureImage& result);

// The size and colour-space warnings that merging these maps gives, without merging them.
void PostMergeWarnings(const EventManager* events, std::initializer_list<const TextureImage*> maps,
                       const char* suffix);

// The source's mean of red, green and blue in every channel of the target (1 without source
// pixels); the target takes the source's size and colour space when it has no pixels yet.
void AverageGreyImage(const TextureImage& source, TextureImage& target);

} // namespace QVX
