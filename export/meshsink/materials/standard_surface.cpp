// The core metallic-roughness fields of a glTF material from a standard_surface node.

#include "export/meshsink/materials/map_merging.h"
#include "export/meshsink/materials/material_converters.h"
#include "export/meshsink/materials/texture_export.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mx = MaterialX;

namespace QVX {

namespace {

// A merged image's texture: merged only when the same maps were not merged before; the warnings
// about the maps come every time.
template <typename Merge>
int ExportMerged(MaterialContext& context, const std::string& fileName, const TextureSettings& settings,
                 const char* operation, std::initializer_list<const TextureImage*> maps, const char* suffix,
                 Merge merge) {
    // Stays outside the callback, which is not run when the merged image already exists; inside
    // it, a second material with the same maps would get no warnings.
    PostMergeWarnings(context.events, maps, suffix);
    // The identity joins the operation name with the maps, so the same maps merged for another
    // purpose do not share a result.
    return ExportTextureImage(context, fileName, settings, MergeIdentity(operation, maps), [&] {
        TextureImage merged;
        merge(merged);
        return merged;
    });
}

} // namespace

// Combines base, base colour and opacity into one factor and one texture, since glTF keeps the
// alpha in the base colour. It expects the alpha mode to be set already, as it raises OPAQUE to
// BLEND but leaves MASK alone.
void ConvertBaseColor(MaterialContext& context) {
    const auto base = context.Read<float>("base", 1.0f);
    const auto baseColor = context.Read<mx::Color3>("base_color", mx::Color3(1, 1, 1));
    const auto opacity = context.Read<mx::Color3>("opacity", mx::Color3(1, 1, 1));
    tinygltf::Material& material = context.material;
    // Any opacity channel other than 1 makes the material translucent, although only the first
    // channel becomes the alpha factor.
    const bool translucent = opacity.HasImage() || opacity.value != mx::Color3(1, 1, 1);
    if (material.alphaMode == "OPAQUE" && translucent)
        material.alphaMode = "BLEND";

    // A base of 0.8 with the colour (0.5, 1, 0.25) gives (0.4, 0.8, 0.2); the opacity is not
    // multiplied by the base.
    const float factor[4] = {baseColor.value[0] * base.value, baseColor.value[1] * base.value,
                             baseColor.value[2] * base.value, opacity.value[0]};
    auto& pbr = material.pbrMetallicRoughness;
    for (std::size_t c = 0; c < 4; ++c)
        pbr.baseColorFactor[c] = LimitFactor(context, "baseColorFactor", factor[c], 0, 1, 1);

    if (!base.HasImage() && !baseColor.HasImage() && !opacity.HasImage())
        return;
    // The opacity image is not in this list; it takes part through the translucent flag.
    const std::string name = context.baseName + "basecolortexture" +
                             MergedImageExtension({&base.image, &baseColor.image}, translucent);
    // The merged texture can carry only one sampler and one placement, so the base colour's
    // settings win, then the opacity's, then those of the base.
    const TextureSettings& settings = baseColor.HasImage() ? baseColor.settings
                                      : opacity.HasImage() ? opacity.settings
                                                           : base.settings;
    const int texture =
        ExportMerged(context, name, settings, "basecolor", {&base.image, &baseColor.image, &opacity.image},
                     kBaseColorMapsSuffix, [&](TextureImage& merged) {
                         MergeBaseColorMaps(nullptr, base.image, baseColor.image, opacity.image, merged);
                     });
    SetTextureReference(context, texture, settings, pbr.baseColorTexture);
}

// glTF holds both values in one texture, so a single image on either input is enough to start a
// merge. The factors are set in every case and remain the whole result when neither input has an
// image.
void ConvertMetallicRoughness(MaterialContext& context) {
    const auto metalness = context.Read<float>("metalness", 1.0f);
    const auto roughness = context.Read<float>("specular_roughness", 1.0f);
    auto& pbr = context.material.pbrMetallicRoughness;
    pbr.metallicFactor = LimitFactor(context, "metallicFactor", metalness.value, 0, 1, 1);
    pbr.roughnessFactor = LimitFactor(context, "roughnessFactor", roughness.value, 0, 1, 1);
    if (!metalness.HasImage() && !roughness.HasImage())
        return;
    const std::string name = context.baseName + "metallicroughnesstex" +
                             MergedImageExtension({&metalness.image, &roughness.image}, false);
    // With two images the metalness settings apply to both, and the roughness settings are
    // dropped.
    const TextureSettings& settings = metalness.HasImage() ? metalness.settings : roughness.settings;
    const int texture =
        ExportMerged(context, name, settings, "metallicroughness", {&metalness.image, &roughness.image},
                     kMetallicRoughnessMapsSuffix, [&](TextureImage& merged) {
                         MergeMetallicRoughnessMaps(nullptr, metalness.image, roughness.image, merged);
                     });
    SetTextureReference(context, texture, settings, pbr.metallicRoughnessTexture);
}

// Splits the emission into a factor within [0, 1] and a separate strength. An emission of 4 with
// the colour (1, 0.5, 0) gives (4, 2, 0); the peak is 4, so the factor becomes (1, 0.5, 0) and the
// strength 4.
void ConvertEmission(MaterialContext& context) {
    const auto emission = context.Read<float>("emission", 0.0f);
    const auto emissionColor = context.Read<mx::Color3>("emission_color", mx::Color3(0, 0, 0));
    // A colour without an emission input glows at strength 1, an emission without a colour is
    // white, and with neither the factor is black.
    const float strength = emission.hasInput ? emission.value : emissionColor.hasInput ? 1.0f : 0.0f;
    const mx::Color3 color = emissionColor.hasInput ? emissionColor.value : mx::Color3(1, 1, 1);
    float emissive[3];
    // The upper bound is left open here on purpose: a limit of 1 would cut off the excess before
    // it can be moved into the strength.
    for (std::size_t c = 0; c < 3; ++c)
        emissive[c] = float(LimitFactor(context, "emissiveFactor", color[c] * strength, 0,
                                        std::numeric_limits<float>::max(), 0));
    // glTF keeps the factor within [0, 1]; a stronger emission carries its strength apart.
    const float peak = std::max({emissive[0], emissive[1], emissive[2]});
    // The test also keeps the division away from a peak of 0, which a black emission has.
    if (peak > 1.0f) {
        for (float& c : emissive)
            c /= peak;
        UseExtension(context.Model(), "KHR_materials_emissive_strength");
        context.material.extensions["KHR_materials_emissive_strength"] =
            tinygltf::Value(tinygltf::Value::Object{{"emissiveStrength", tinygltf::Value(double(peak))}});
    }
    context.material.emissiveFactor = {emissive[0], emissive[1], emissive[2]};

    // Two images have to be merged and take the colour's settings; a single one is referenced
    // directly with its own settings.
    if (emission.HasImage() && emissionColor.HasImage()) {
        const std::string name = context.baseName + "emissivetex" +
                                 MergedImageExtension({&emission.image, &emissionColor.image}, false);
        const int texture = ExportMerged(
            context, name, emissionColor.settings, "emission", {&emission.image, &emissionColor.image},
            kEmissionMapsSuffix, [&](TextureImage& merged) {
                MergeEmissionMaps(nullptr, emission.image, emissionColor.image, merged);
            });
        SetTextureReference(context, texture, emissionColor.settings, context.material.emissiveTexture);
    } else if (emission.HasImage()) {
        SetTextureReference(context, emission, context.material.emissiveTexture);
    } else if (emissionColor.HasImage()) {
        SetTextureReference(context, emissionColor, context.material.emissiveTexture);
    }
}

// Hands over the scene's length unit, which the reader needs for real-world texture placement.
// Only the image and its settings are used: a constant normal has no counterpart in a glTF
// material and is ignored.
void ConvertNormalMap(MaterialContext& context) {
    const auto normal = context.Read<mx::Vector3>("normal", mx::Vector3(0, 0, 1), context.lengthUnit);
    if (!normal.HasImage() || !SetTextureReference(context, normal, context.material.normalTexture))
        return;
    // 1 is the glTF default and need not be written. The range reaches below zero because a
    // negative scale is valid and flips the x and y of the normals.
    if (normal.settings.normalScale != 1.0f)
        context.material.normalTexture.scale =
            LimitFactor(context, "normalTexture.scale", normal.settings.normalScale,
                        -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 1);
}

} // namespace QVX
