// glTF material extensions from a standard_surface node: transmission, clearcoat and sheen from
// the shader's own values; specular, index of refraction and volume when the settings node asked
// for them.

#include "export/meshsink/materials/map_merging.h"
#include "export/meshsink/materials/material_converters.h"
#include "export/meshsink/materials/texture_export.h"

#include <algorithm>
#include <limits>

namespace mx = MaterialX;

namespace QVX {

namespace {

using Object = tinygltf::Value::Object;

// The upper bound for factors without a limit of their own. An infinite value is clamped to it,
// which keeps the number one that JSON can hold.
constexpr float kLargest = std::numeric_limits<float>::max();

// The runs of spaces are part of the warning texts, so their lengths count for anything that
// compares the messages.
std::u16string Blanks(std::size_t count) {
    return std::u16string(count, u' ');
}

// These strings are initialised from top to bottom, so the two endings must stay above the
// warnings that append them.
const std::u16string kExclusiveTail = u"uses KHR_materials_pbrSpecularGlossiness/KHR_materials_unlit.";
const std::u16string kExclusiveEnd =
    u"not be used on a material that also uses KHR_materials_pbrSpecularGlossiness/KHR_materials_unlit.";
const std::u16string kClearcoatExclusive =
    u"Warning: KHR_materials_clearcoat must not be used on a material that also" + Blanks(26) +
    kExclusiveTail;
const std::u16string kSheenExclusive =
    u"Warning: KHR_materials_sheen must not be used on a material that also" + Blanks(26) + kExclusiveTail;
const std::u16string kSpecularExclusive =
    u"Warning: KHR_materials_specular must not be used on a material that also" + Blanks(30) + kExclusiveTail;
const std::u16string kIorExclusive = u"Warning: KHR_materials_ior must" + Blanks(26) + kExclusiveEnd;
const std::u16string kVolumeExclusive = u"Warning: KHR_materials_volume must" + Blanks(34) + kExclusiveEnd;
const std::u16string kVolumeWithoutTransmission =
    u"Warning: KHR_materials_volume appears" + Blanks(34) +
    u"without an accompanying KHR_materials_transmission extension.";

bool HasExtension(const tinygltf::Material& material, const char* name) {
    return material.extensions.count(name) != 0;
}

// The extension is written all the same; the warning only tells.
void CheckExclusive(MaterialContext& context, const std::u16string& warning) {
    if (HasExtension(context.material, "KHR_materials_pbrSpecularGlossiness") ||
        HasExtension(context.material, "KHR_materials_unlit"))
        Warn(context, warning.c_str());
}

// Flagged by the settings node: listed in the model and placed on the material.
bool IsFlagged(MaterialContext& context, const char* name) {
    // The model's list covers all of its materials, so an earlier one may have put the name there;
    // the second test ties the flag to this material.
    return IsExtensionUsed(context.Model(), name) && HasExtension(context.material, name);
}

void Replace(MaterialContext& context, const char* name, Object object) {
    // emplace leaves an existing entry as it is, so without the erase the one placed by the
    // settings node would stay and the new object would be lost.
    context.material.extensions.erase(name);
    context.material.extensions.emplace(name, tinygltf::Value(std::move(object)));
}

tinygltf::Value Number(double value) {
    return tinygltf::Value(value);
}

// Each component is limited by itself and warned about by itself: (1.2, 0.5, -0.1) with a high of
// 1 gives (1, 0.5, 0) and two warnings.
tinygltf::Value Color(MaterialContext& context, const char* name, const mx::Color3& color, float high,
                      float fallback) {
    tinygltf::Value::Array components;
    for (std::size_t c = 0; c < 3; ++c)
        components.push_back(Number(LimitFactor(context, name, color[c], 0, high, fallback)));
    return tinygltf::Value(std::move(components));
}

// A texture-info member of an image-fed input; left out when the image could not be exported.
template <typename T>
void AddTexture(MaterialContext& context, Object& object, const char* member,
                const ShaderInputInfo<T>& info) {
    if (!info.HasImage())
        return;
    Object texture;
    WriteTextureInfo(context, info, texture);
    // emplace keeps a member that is already there, so a caller replacing a texture must erase the
    // old one first, as ConvertVolume does.
    if (!texture.empty())
        object.emplace(member, tinygltf::Value(std::move(texture)));
}

// The counterpart of AddTexture for an image computed here, which belongs to no single input: the
// caller passes the index from ExportTextureImage and the settings to use. A negative index leaves
// the member out.
void AddExportedTexture(MaterialContext& context, Object& object, const char* member, int texture,
                        const TextureSettings& settings, bool withScale) {
    if (texture < 0)
        return;
    Object info;
    FillTextureInfo(context, texture, settings, withScale, info);
    object.emplace(member, tinygltf::Value(std::move(info)));
}

void BuildClearcoatExtension(MaterialContext& context, const ShaderInputInfo<float>& coat) {
    const auto roughness = context.Read<float>("coat_roughness", 0.0f);
    // Only the image of this input is used; the factor object has no place for a constant normal.
    const auto normal = context.Read<mx::Vector3>("coat_normal", mx::Vector3(0, 0, 1));
    Object object{{"clearcoatFactor", Number(LimitFactor(context, "clearcoatFactor", coat.value, 0, 1, 0))},
                  {"clearcoatRoughnessFactor",
                   Number(LimitFactor(context, "clearcoatRoughnessFactor", roughness.value, 0, 1, 0))}};
    AddTexture(context, object, "clearcoatTexture", coat);
    AddTexture(context, object, "clearcoatRoughnessTexture", roughness);
    AddTexture(context, object, "clearcoatNormalTexture", normal);
    Replace(context, "KHR_materials_clearcoat", std::move(object));
}

void SetSheenColorFactor(MaterialContext& context, const ShaderInputInfo<float>& sheen,
                         const ShaderInputInfo<mx::Color3>& sheenColor, Object& object) {
    mx::Color3 factor(0, 0, 0);
    // glTF has no separate sheen weight, so it is multiplied into the colour: 0.5 with (0.8, 0.4,
    // 0.2) gives (0.4, 0.2, 0.1). hasInput decides rather than the value, because the default read
    // for sheen_color is black and would cancel a weight given alone; 0.5 without a colour gives
    // (0.5, 0.5, 0.5).
    if (sheen.hasInput || sheenColor.hasInput) {
        const mx::Color3 color = sheenColor.hasInput ? sheenColor.value : mx::Color3(1, 1, 1);
        factor = color * (sheen.hasInput ? sheen.value : 1.0f);
    }
    object.emplace("sheenColorFactor", Color(context, "sheenColorFactor", factor, 1, 0));
}

void BuildSheenExtension(MaterialContext& context, const ShaderInputInfo<float>& sheen) {
    const auto sheenColor = context.Read<mx::Color3>("sheen_color", mx::Color3(0, 0, 0));
    const auto roughness = context.Read<float>("sheen_roughness", 0.0f);
    Object object;
    SetSheenColorFactor(context, sheen, sheenColor, object);
    object.emplace("sheenRoughnessFactor",
                   Number(LimitFactor(context, "sheenRoughnessFactor", roughness.value, 0, 1, 0)));

    // glTF has one sheen colour texture for the two inputs, so two images are merged into one. A
    // single image goes out by itself, and a constant on the other input takes effect through
    // sheenColorFactor.
    if (sheen.HasImage() && sheenColor.HasImage()) {
        const std::string name = context.baseName + "sheencolortex" +
                                 MergedImageExtension({&sheen.image, &sheenColor.image}, false);
        const std::initializer_list<const TextureImage*> maps = {&sheen.image, &sheenColor.image};
        // The checks run here with the real events, apart from the merge, which gets null for
        // them. The warnings thus do not depend on whether the callback is run.
        PostMergeWarnings(context.events, maps, kSheenMapsSuffix);
        // The merging is left to the callback, so its cost arises only if ExportTextureImage calls
        // it. The lambda captures by reference and must not be kept beyond this call.
        const int texture =
            ExportTextureImage(context, name, sheenColor.settings, MergeIdentity("sheen", maps), [&] {
                TextureImage merged;
                // The weight of 1 and the white colour are neutral in the product, so a map
                // without pixels leaves the other one unchanged.
                MergeSheenMaps(nullptr, sheen.image, sheenColor.image, 1.0f, {1, 1, 1}, merged);
                return merged;
            });
        AddExportedTexture(context, object, "sheenColorTexture", texture, sheenColor.settings, false);
    } else if (sheenColor.HasImage()) {
        AddTexture(context, object, "sheenColorTexture", sheenColor);
    } else if (sheen.HasImage()) {
        AddTexture(context, object, "sheenColorTexture", sheen);
    }

    // glTF takes sheen roughness from the alpha channel. AverageGreyImage puts the mean of red,
    // green and blue into all four channels, so the value arrives there even from an opaque image.
    if (roughness.HasImage()) {
        const int texture =
            ExportTextureImage(context, context.baseName + "sheenroughnesstex.png", roughness.settings,
                               MergeIdentity("grey", {&roughness.image}), [&] {
                                   TextureImage grey;
                                   AverageGreyImage(roughness.image, grey);
                                   return grey;
                               });
        AddExportedTexture(context, object, "sheenRoughnessTexture", texture, roughness.settings, true);
    }
    Replace(context, "KHR_materials_sheen", std::move(object));
}

void BuildSpecularExtension(MaterialContext& context) {
    const auto specular = context.Read<float>("specular", 1.0f);
    const auto specularColor = context.Read<mx::Color3>("specular_color", mx::Color3(1, 1, 1));
    // glTF sets no upper limit for specularColorFactor, so (1.5, 1, 1) is kept; only negative,
    // infinite or NaN components are changed. specularFactor is held to [0, 1].
    Object object{
        {"specularFactor", Number(LimitFactor(context, "specularFactor", specular.value, 0, 1, 1))},
        {"specularColorFactor", Color(context, "specularColorFactor", specularColor.value, kLargest, 1)}};
    AddTexture(context, object, "specularTexture", specular);
    AddTexture(context, object, "specularColorTexture", specularColor);
    Replace(context, "KHR_materials_specular", std::move(object));
}

} // namespace

void ConvertTransmission(MaterialContext& context) {
    const auto transmission = context.Read<float>("transmission", 0.0f);
    // NaN does not equal 0, so it passes this test and LimitFactor then replaces it by 0 with a
    // warning.
    if (transmission.value == 0.0f)
        return;
    UseExtension(context.Model(), "KHR_materials_transmission");
    Object object{{"transmissionFactor",
                   Number(LimitFactor(context, "transmissionFactor", transmission.value, 0, 1, 0))}};
    AddTexture(context, object, "transmissionTexture", transmission);
    Replace(context, "KHR_materials_transmission", std::move(object));
}

void ConvertClearcoat(MaterialContext& context) {
    const auto coat = context.Read<float>("coat", 0.0f);
    // An image is enough to keep the coat even when the value read is 0.
    if (coat.value == 0.0f && !coat.HasImage())
        return;
    CheckExclusive(context, kClearcoatExclusive);
    UseExtension(context.Model(), "KHR_materials_clearcoat");
    BuildClearcoatExtension(context, coat);
}

void ConvertSheen(MaterialContext& context) {
    const auto sheen = context.Read<float>("sheen", 0.0f);
    // A sheen of 0 ends the conversion before sheen_color and sheen_roughness are read, so a
    // colour by itself does not bring in the extension.
    if (sheen.value == 0.0f)
        return;
    CheckExclusive(context, kSheenExclusive);
    UseExtension(context.Model(), "KHR_materials_sheen");
    BuildSheenExtension(context, sheen);
}

void ConvertSpecular(MaterialContext& context) {
    // The flag already implies that the model lists the extension, so UseExtension is not needed
    // here, unlike for clearcoat or sheen.
    if (!IsFlagged(context, "KHR_materials_specular"))
        return;
    CheckExclusive(context, kSpecularExclusive);
    BuildSpecularExtension(context);
}

void ConvertIor(MaterialContext& context) {
    if (!IsFlagged(context, "KHR_materials_ior"))
        return;
    CheckExclusive(context, kIorExclusive);
    const auto ior = context.Read<float>("specular_IOR", 1.5f);
    // glTF takes 0 (every ray refracts fully) or an index of at least 1.
    const double value = ior.value == 0.0f ? 0.0 : LimitFactor(context, "ior", ior.value, 1, kLargest, 1.5f);
    Replace(context, "KHR_materials_ior", Object{{"ior", Number(value)}});
}

void ConvertVolume(MaterialContext& context) {
    if (!IsFlagged(context, "KHR_materials_volume"))
        return;
    const auto color = context.Read<mx::Color3>("transmission_color", mx::Color3(1, 1, 1));
    const auto depth = context.Read<float>("transmission_depth", kLargest);
    // hasInput is tested because the defaults, white and kLargest, are also values a document
    // could state. On this return the entry the settings node placed stays as it was.
    if (!depth.hasInput && !color.hasInput)
        return;
    CheckExclusive(context, kVolumeExclusive);
    if (!HasExtension(context.material, "KHR_materials_transmission"))
        Warn(context, kVolumeWithoutTransmission.c_str());

    Object object;
    // A document may hold several settings nodes. They are taken in turn, and a later
    // thicknessFactor or thickness image replaces an earlier one.
    for (const mx::NodePtr& settings : context.document->getNodesOfType("gltf20_render_settings")) {
        // Without this test, a node lacking the input would reset the factor of an earlier node to
        // the default of 0.
        if (settings->getInput("thicknessFactor")) {
            const auto thickness = context.Read<float>("thicknessFactor", 0.0f, 0, settings);
            // Negative values and NaN fail the comparison and become 0 without a warning: -0.02
            // gives 0. Of the values that reach LimitFactor, only infinity is changed, to
            // kLargest.
            const double value =
                thickness.value > 0 ? LimitFactor(context, "thicknessFactor", thickness.value, 0, kLargest, 0)
                                    : 0;
            object.insert_or_assign("thicknessFactor", Number(value));
        }
        const auto texture = context.Read<float>("thicknessTexture", 0.0f, 0, settings);
        if (texture.HasImage()) {
            // AddTexture would keep the texture of an earlier settings node, so that one is
            // removed first.
            object.erase("thicknessTexture");
            AddTexture(context, object, "thicknessTexture", texture);
        }
    }
    // Without a depth the member is left out, and glTF then takes the distance as infinite, so the
    // medium does not absorb light.
    if (depth.hasInput) {
        constexpr float kEpsilon = 1.1920929e-7f;
        // glTF requires a distance above 0. The low bound of minus infinity lets zero and negative
        // depths through without a warning, and the max below raises them to kEpsilon: 2.5 stays
        // 2.5, while 0 and -1 become kEpsilon. NaN becomes kLargest, with a warning.
        const double distance = LimitFactor(context, "attenuationDistance", depth.value,
                                            -std::numeric_limits<float>::infinity(), kLargest, kLargest);
        object.emplace("attenuationDistance", Number(std::max(distance, double(kEpsilon))));
    }
    // A NaN component becomes 1, which absorbs nothing in that channel.
    object.emplace("attenuationColor", Color(context, "attenuationColor", color.value, 1, 1));
    Replace(context, "KHR_materials_volume", std::move(object));
}

} // namespace QVX
