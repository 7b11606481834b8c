#include "export/sceneship/materials/gltf_settings.h"

#include "export/sceneship/materials/document_names.h"
#include "export/sceneship/materials/parameter_values.h"
#include "export/sceneship/materials/texture_nodes.h"
#include "export/sceneship/materials/translation_state.h"
#include "platform/zkernel/mtl.h"

#include <MaterialXCore/Value.h>

namespace sceneship {

namespace {

const std::string SETTINGS_TYPE = "gltf20_render_settings";

struct Settings {
    MaterialX::NodeDefPtr declaration;
    MaterialX::NodePtr node;

    // Declares the input and adds it to the node with a value.
    void Value(const std::string& name, const std::string& type, const std::string& value) const {
        declaration->addInput(name, type);
        node->addInput(name, type)->setValueString(value);
    }
    // Declares a texture input and connects it on the node to the map's own texture node; the input is
    // of the node's type, as a connection must be.
    // A map of a kind that makes no node leaves the input out of both.
    void Texture(const std::string& name, Texmap* map, const MaterialX::DocumentPtr& document) const {
        MaterialX::NodePtr texture = CreateTextureNode(map, document, "float", BITMAP_NODE_MODE);
        if (!texture)
            return;
        declaration->addInput(name, texture->getType());
        ConnectInput(node, name, texture->getType(), texture);
    }
};

const char* AlphaModeText(int mode) {
    switch (mode) {
    case 2:
        return "MASK";
    case 3:
        return "BLEND";
    default:
        return "OPAQUE";
    }
}

} // namespace

void AddGltfSettingsNode(Mtl* material, const MaterialX::DocumentPtr& document) {
    IParamBlock2* base = material->GetParamBlock(0);
    IParamBlock2* extensions = material->GetParamBlock(1);
    // The declaration states its type by an output, as definitions do.
    const Settings settings{
        document->addNodeDef(document->createValidChildName("gltf20SettingsNodeDef"), SETTINGS_TYPE),
        AddNamedNode(document, SETTINGS_TYPE, "gltf20Settings", SETTINGS_TYPE)};

    const int alphaMode = ParameterInt(base, u"alphaMode", 0);
    settings.Value("alpha_mode", "string", AlphaModeText(alphaMode));
    if (alphaMode == 2)
        settings.Value("alpha_cutoff", "float",
                       MaterialX::toValueString(ParameterFloat(base, u"alphaCutoff", 0.5f)));

    AddBooleanSettingInput(base, "doubleSided", u"doubleSided", settings.declaration, settings.node, false);
    const bool unlit = AddBooleanSettingInput(extensions, "khr_materials_unlit", u"unlit",
                                              settings.declaration, settings.node, false);

    if (Texmap* occlusion = unlit ? nullptr : ParameterMap(base, u"ambientOcclusionMap")) {
        settings.Value("occlusionStrength", "float",
                       MaterialX::toValueString(ParameterFloat(base, u"ambientOcclusion", 1.0f)));
        settings.Texture("occlusionTexture", occlusion, document);
    }

    // Read now: the thickness texture below comes later and does not count.
    settings.Value("khr_texture_transform", "boolean",
                   TranslationState().TextureTransformUsed ? "true" : "false");

    AddBooleanSettingInput(extensions, "khr_materials_clearcoat", u"enableClearcoat", settings.declaration,
                           settings.node, unlit);
    const bool transmission =
        AddBooleanSettingInput(extensions, "khr_materials_transmission", u"enableTransmission",
                               settings.declaration, settings.node, unlit);
    const bool volume = AddBooleanSettingInput(extensions, "khr_materials_volume", u"enableVolume",
                                               settings.declaration, settings.node, unlit || !transmission);
    if (transmission && volume) {
        settings.Value("thicknessFactor", "float",
                       MaterialX::toValueString(ParameterFloat(extensions, u"volumeThickness", 0.0f)));
        if (Texmap* thicknessMap = ParameterMap(extensions, u"volumeThicknessMap"))
            settings.Texture("thicknessTexture", thicknessMap, document);
    }

    AddBooleanSettingInput(extensions, "khr_materials_ior", u"enableIndexOfRefraction", settings.declaration,
                           settings.node, unlit);
    AddBooleanSettingInput(extensions, "khr_materials_sheen", u"enableSheen", settings.declaration,
                           settings.node, unlit);
    AddBooleanSettingInput(extensions, "khr_materials_specular", u"enableSpecular", settings.declaration,
                           settings.node, unlit);
}

} // namespace sceneship
