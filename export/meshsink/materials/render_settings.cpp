// The render settings node of a material document: what a glTF material holds beyond what a
// standard_surface can say.

#include "export/meshsink/materials/material_converters.h"
#include "export/meshsink/materials/texture_export.h"

#include <limits>
#include <utility>

namespace QVX {

namespace {

bool IsAlphaMode(const std::string& mode) {
    return mode == "OPAQUE" || mode == "MASK" || mode == "BLEND";
}

// Listed in the model and placed on the material as an empty object, which the extension
// converters fill in when their conditions hold.
void FlagExtension(MaterialContext& context, const char* name) {
    UseExtension(context.Model(), name);
    // emplace leaves an entry of that name as it is, so settings already placed there are not
    // wiped.
    context.material.extensions.emplace(name, tinygltf::Value(tinygltf::Value::Object()));
}

} // namespace

// Fills the material from the node named "gltf20Settings"; other nodes of the same type are
// skipped, and without such a node the material stays untouched.
void ConvertRenderSettings(MaterialContext& context) {
    tinygltf::Material& material = context.material;
    for (const MaterialX::NodePtr& node : context.document->getNodesOfType("gltf20_render_settings")) {
        if (node->getName() != "gltf20Settings")
            continue;
        // The type of the default selects the type that is read. That is why the calls pass
        // std::string("OPAQUE") and 0.5f: a bare literal or a double would ask for a reader that
        // is not instantiated.
        auto read = [&](const char* name, auto defaultValue) {
            return context.Read(name, defaultValue, 0, node);
        };

        const auto alphaMode = read("alpha_mode", std::string("OPAQUE"));
        // Overwrites the mode whatever it was, while ConvertBaseColor changes only OPAQUE to
        // BLEND. Run after ConvertBaseColor, this line would undo its BLEND.
        material.alphaMode = alphaMode.value;
        if (!IsAlphaMode(material.alphaMode)) {
            Warn(context, u"Warning: Unknown alpha mode, OPAQUE used instead: ", material.alphaMode);
            material.alphaMode = "OPAQUE";
        }
        // The cutoff has no upper bound of 1, since glTF allows larger values, which make the
        // whole material transparent in MASK mode.
        material.alphaCutoff = LimitFactor(context, "alphaCutoff", read("alpha_cutoff", 0.5f).value, 0,
                                           std::numeric_limits<float>::max(), 0.5f);

        // Only the image behind this input counts; the number read with it is ignored, and the
        // strength comes from its own input and is applied once the texture reference is set.
        const auto occlusion = read("occlusionTexture", 1.0f);
        const auto strength = read("occlusionStrength", 1.0f);
        if (occlusion.HasImage() && SetTextureReference(context, occlusion, material.occlusionTexture))
            material.occlusionTexture.strength =
                LimitFactor(context, "occlusionTexture.strength", strength.value, 0, 1, 1);

        material.doubleSided = read("doubleSided", false).value;
        const std::pair<const char*, const char*> flags[] = {
            {"khr_materials_unlit", "KHR_materials_unlit"},
            {"khr_materials_ior", "KHR_materials_ior"},
            {"khr_materials_volume", "KHR_materials_volume"},
            {"khr_materials_specular", "KHR_materials_specular"},
        };
        for (const auto& [input, extension] : flags)
            if (read(input, false).value)
                FlagExtension(context, extension);
    }
}

} // namespace QVX
