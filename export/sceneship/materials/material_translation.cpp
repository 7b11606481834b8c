/*
 * Turns a host material into a MaterialX "surfacematerial" node with a "standard_surface" shader.
 * TranslateMaterialToDocument settles which material and which of two ways apply; both describe
 * shader inputs as table rows, which Binder hands one by one to BindMaterialParameter. The glTF
 * way picks its rows by the material's switches and then adjusts some of the texture nodes just
 * made, so those steps must follow their bindings. The settings node comes last because it reports
 * whether the bindings before it used a texture transform. Map channels, document folder and node
 * cache are shared through TranslationState.
 */
#include "export/sceneship/materials/material_translation.h"

#include "export/sceneship/materials/document_names.h"
#include "export/sceneship/materials/gltf_settings.h"
#include "export/sceneship/materials/parameter_binding.h"
#include "export/sceneship/materials/parameter_values.h"
#include "export/sceneship/materials/specular_alpha.h"
#include "export/sceneship/materials/texture_nodes.h"
#include "export/sceneship/materials/translation_state.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/scripted.h"

#include <MaterialXCore/Value.h>

#include <QDir>

#include <initializer_list>
#include <span>

namespace sceneship {

namespace {

// One row of a mapping table: a shader input from a value parameter and a map parameter.
struct Row {
    const char* input;
    const char* type;
    // Empty for a row that only connects a map, such as "opacity". BindMaterialParameter then adds
    // no input without a map, and removes it again when the map yields no node.
    const char* value;
    const char* map;
    // Set for bump rows only. It makes a map other than a normal-bump map pass through
    // height-to-normal and normal-map nodes, with this parameter as the scale.
    const char* amount;
};

// Binds rows of one block onto one node of the document.
struct Binder {
    // The document and the target are held by reference, so a Binder must not outlive the pointers
    // it was built from.
    const MaterialX::DocumentPtr& doc;
    const MaterialX::NodePtr& target;
    int textureMode;

    void operator()(IParamBlock2* block, std::span<const Row> rows) const {
        for (const Row& row : rows)
            BindMaterialParameter(block, doc, target, row.input, row.type, row.value, row.map, row.amount,
                                  textureMode);
    }
    void operator()(IParamBlock2* block, std::initializer_list<Row> rows) const {
        (*this)(block, std::span<const Row>(rows.begin(), rows.size()));
    }
};

// A null block or an unknown parameter counts as off, because ParameterInt then returns its
// fallback of 0.
bool Switch(IParamBlock2* block, const WStr& name) {
    return ParameterInt(block, name, 0) != 0;
}

// Whether the material answers the scripted-plug-in interface, and the material it is built on.
struct Scripted {
    bool answers = false;
    Mtl* delegate = nullptr;
};

// The two results are separate: a material can answer the interface and still have a null
// delegate, when what it is built on is not a material. Callers must test the delegate before
// using it.
Scripted AskScripted(Mtl* material) {
    auto* plugin = static_cast<IScriptedPlugin*>(material->GetInterface(I_SCRIPTEDPLUGIN));
    if (!plugin)
        return {};
    return {true, dynamic_cast<Mtl*>(plugin->GetDelegate())};
}

// The glTF specular texture keeps its strength in alpha: the bitmap bound to "specular" gets an alpha
// made from its colour, as a PNG of its own.
void ApplySpecularAlpha(IParamBlock2* extensions, const MaterialX::NodePtr& shader) {
    if (!dynamic_cast<BitmapTex*>(ParameterMap(extensions, u"specularMap")))
        return;
    // Works only after the "specular" row is bound, as the file to convert is found by following
    // that connection to the texture node. A node without a "file" input is left alone.
    MaterialX::NodePtr texture = shader->getConnectedNode("specular");
    MaterialX::InputPtr file = texture ? texture->getInput("file") : nullptr;
    if (!file)
        return;
    const QString folder = TranslationState().DocumentFolder;
    const QString name = QString::fromStdString(file->getValueString());
    // A copy that failed left the source's own path in place.
    const QString source = QDir::isAbsolutePath(name) ? name : folder + name;
    const QString written = WriteSpecularAlphaImage(source, folder);
    // When no image was written, the texture keeps pointing at its former file.
    if (!written.isEmpty())
        file->setValueString(written.toStdString());
}

// A glTF material's own bump amount replaces the scale of its normal-bump map's node.
void ApplyNormalBumpAmount(IParamBlock2* block, const WStr& mapParameter, const WStr& amountParameter) {
    // BindMaterialParameter connects a normal-bump map directly and ignores the amount parameter,
    // so the amount is written to the map's own node here. Other maps already carry it on their
    // normal-map node, hence the early return.
    Texmap* map = ParameterMap(block, mapParameter);
    if (!map || map->ClassID() != GNORMAL_CLASS_ID)
        return;
    const auto& cache = TranslationState().TextureNodeCache;
    // The key must match the type of the bump rows: "normal" and "coat_normal" both ask for a
    // "vector3" texture. The preceding bind call is what puts the node into the cache.
    auto it = cache.find({map, "vector3"});
    if (it == cache.end() || !it->second)
        return;
    // The node may already have a scale; its value is replaced, since a second input of the same
    // name cannot be added.
    MaterialX::InputPtr scale = it->second->getInput("scale");
    if (!scale)
        scale = it->second->addInput("scale", "float");
    const float amount = ParameterFloat(block, amountParameter, 1.0f, GetCOREInterface()->GetTime());
    scale->setValueString(MaterialX::toValueString(amount));
}

void TranslateGltf(Mtl* material, const MaterialX::DocumentPtr& doc, const MaterialX::NodePtr& shader) {
    IParamBlock2* base = material->GetParamBlock(0);
    IParamBlock2* extensions = material->GetParamBlock(1);
    // Cleared before the first binding, so that AddGltfSettingsNode sees only what the textures of
    // this material set.
    TranslationState().TextureTransformUsed = false;
    const bool unlit = Switch(extensions, u"unlit");

    const Binder bind{doc, shader, BITMAP_NODE_MODE};
    bind(base, {{"base_color", "color3", "baseColor", "baseColorMap", ""}});
    if (unlit) {
        // Unlit materials get a fixed non-metallic, fully rough surface, and their metalness,
        // roughness and emission parameters and maps are not read.
        shader->addInput("metalness", "float")->setValueString("0");
        shader->addInput("specular_roughness", "float")->setValueString("1");
    } else {
        bind(base, {{"metalness", "float", "metalness", "metalnessMap", ""},
                    {"specular_roughness", "float", "roughness", "roughnessMap", ""},
                    {"emission_color", "color3", "emissionColor", "emissionMap", ""}});
    }
    // Modes 2 and 3 are the ones the settings node writes as "MASK" and "BLEND". In an opaque mode
    // a map in the alpha slot has no effect on the shader.
    if (ParameterInt(base, u"alphaMode", 0) >= 2)
        bind(base, {{"opacity", "color3", "", "alphaMap", ""}});

    // An unlit material reads none of its switches.
    const bool clearcoat = !unlit && Switch(extensions, u"enableClearcoat");
    if (clearcoat)
        bind(extensions, {{"coat", "float", "clearcoat", "clearcoatMap", ""},
                          {"coat_roughness", "float", "clearcoatRoughness", "clearcoatRoughnessMap", ""}});
    if (!unlit && Switch(extensions, u"enableTransmission")) {
        bind(extensions, {{"transmission", "float", "transmission", "transmissionMap", ""}});
        // Volume counts only together with transmission, the same rule by which the settings node
        // suppresses its volume switch.
        if (Switch(extensions, u"enableVolume"))
            bind(extensions, {{"transmission_color", "color3", "volumeColor", "", ""},
                              {"transmission_depth", "float", "volumeDistance", "", ""}});
    }
    if (!unlit && Switch(extensions, u"enableIndexOfRefraction"))
        bind(extensions, {{"specular_IOR", "float", "indexOfRefraction", "", ""}});
    const bool sheen = !unlit && Switch(extensions, u"enableSheen");
    if (sheen)
        bind(extensions, {{"sheen_color", "color3", "sheenColor", "sheenColorMap", ""},
                          {"sheen_roughness", "float", "sheenRoughness", "sheenRoughnessMap", ""}});
    if (!unlit && Switch(extensions, u"enableSpecular")) {
        bind(extensions, {{"specular", "float", "specular", "specularMap", ""},
                          {"specular_color", "color3", "specularColor", "specularColorMap", ""}});
        ApplySpecularAlpha(extensions, shader);
    }

    // Weights and bump maps are read from the block of the material this one is built on. Without
    // such a delegate the shader simply lacks these inputs. The base weight is bound for unlit
    // materials too, the rest is not.
    if (Mtl* delegate = AskScripted(material).delegate) {
        IParamBlock2* physical = delegate->GetParamBlock(0);
        bind(physical, {{"base", "float", "base_weight", "", ""}});
        if (!unlit) {
            bind(physical, {{"emission", "float", "emission", "", ""}});
            if (sheen)
                bind(physical, {{"sheen", "float", "sheen", "", ""}});
            bind(physical, {{"normal", "vector3", "", "bump_map", "bump_map_amt"}});
            ApplyNormalBumpAmount(physical, u"bump_map", u"bump_map_amt");
            if (clearcoat) {
                bind(physical, {{"coat_normal", "vector3", "", "coat_bump_map", "clearcoat_bump_map_amt"}});
                ApplyNormalBumpAmount(physical, u"coat_bump_map", u"clearcoat_bump_map_amt");
            }
        }
    }
    // Must follow the bindings above: it writes the texture transform flag as they have left it.
    AddGltfSettingsNode(material, doc);
}

// The rows of a physical material, in document order; every row with a value parameter adds its input.
const Row PHYSICAL_ROWS[] = {
    {"base", "float", "base_weight", "base_weight_map", ""},
    {"base_color", "color3", "base_color", "base_color_map", ""},
    {"diffuse_roughness", "float", "diff_roughness", "diff_rough_map", ""},
    {"specular", "float", "reflectivity", "reflectivity_map", ""},
    {"specular_color", "color3", "refl_color", "refl_color_map", ""},
    {"specular_roughness", "float", "roughness", "roughness_map", ""},
    {"specular_IOR", "float", "trans_ior", "trans_ior_map", ""},
    {"specular_anisotropy", "float", "anisotropy", "anisotropy_map", ""},
    {"specular_rotation", "float", "anisoangle", "aniso_angle_map", ""},
    {"metalness", "float", "metalness", "metalness_map", ""},
    {"transmission", "float", "transparency", "transparency_map", ""},
    {"transmission_color", "color3", "trans_color", "trans_color_map", ""},
    {"transmission_depth", "float", "trans_depth", "", ""},
    {"thin_walled", "boolean", "thin_walled", "", ""},
    {"subsurface", "float", "scattering", "scattering_map", ""},
    {"subsurface_color", "color3", "sss_color", "sss_color_map", ""},
    {"subsurface_radius", "color3", "sss_scatter_color", "", ""},
    {"subsurface_scale", "float", "sss_scale", "sss_scale_map", ""},
    {"emission", "float", "emission", "emission_map", ""},
    {"emission_color", "color3", "emit_color", "emit_color_map", ""},
    {"opacity", "color3", "", "cutout_map", ""},
    {"coat", "float", "coating", "coat_map", ""},
    {"coat_color", "color3", "coat_color", "coat_color_map", ""},
    {"coat_roughness", "float", "coat_roughness", "coat_rough_map", ""},
    {"coat_IOR", "float", "coat_ior", "", ""},
    {"coat_affect_color", "float", "coat_affect_color", "", ""},
    {"coat_affect_roughness", "float", "coat_affect_roughness", "", ""},
    {"normal", "vector3", "", "bump_map", "bump_map_amt"},
    {"coat_normal", "vector3", "", "coat_bump_map", "clearcoat_bump_map_amt"},
};

void TranslatePhysical(Mtl* material, const MaterialX::DocumentPtr& doc,
                       const MaterialX::NodePtr& materialNode, const MaterialX::NodePtr& shader,
                       const std::string& name) {
    IParamBlock2* block = material->GetParamBlock(0);
    // Displacement is a node of its own beside the surface shader, connected to the material node,
    // and is made only when there is a map for it.
    if (ParameterMap(block, u"displacement_map")) {
        MaterialX::NodePtr displacement =
            AddNamedNode(doc, "displacement", name + "_displacement", "displacementshader");
        materialNode->addInput("displacementshader", "displacementshader")->setConnectedNode(displacement);
        Binder{doc, displacement, TILED_IMAGE_MODE}(block,
                                                    {{"displacement", "float", "", "displacement_map", ""}});
        // The map amount becomes the scale of the displacement node, as the row above has no value
        // or amount parameter to carry it.
        displacement->addInput("scale", "float")
            ->setValueString(FormatParameterValue(block, "displacement_map_amt", "float"));
    }
    Binder{doc, shader, TILED_IMAGE_MODE}(block, PHYSICAL_ROWS);
}

} // namespace

void TranslateMaterialToDocument(Mtl* material, const MaterialX::DocumentPtr& document) {
    if (!material)
        return;
    const Scripted scripted = AskScripted(material);
    // Decided before the delegate takes over. A glTF material is translated from its own two
    // parameter blocks, with the delegate only as an extra source, while any other scripted
    // material is replaced by its delegate and must then pass the class test as a physical one.
    const bool gltf = scripted.answers && material->ClassID() == GLTF_MATERIAL_CLASS_ID;
    if (scripted.delegate && !gltf)
        material = scripted.delegate;
    if (!gltf && material->ClassID() != PHYSICAL_MATERIAL_CLASS_ID)
        return;

    const std::string name = material->GetName().ToUTF8();
    MaterialX::NodePtr materialNode = AddNamedNode(document, "surfacematerial", name, "material");
    MaterialX::NodePtr shader =
        AddNamedNode(document, "standard_surface", name + "_surface", "surfaceshader");
    materialNode->addInput("surfaceshader", "surfaceshader")->setConnectedNode(shader);
    if (gltf)
        TranslateGltf(material, document, shader);
    else
        TranslatePhysical(material, document, materialNode, shader, name);
    // The channels belong to the mesh of this one material and must not reach the next
    // translation.
    TranslationState().MaterialMapChannels.clear();
}

} // namespace sceneship
