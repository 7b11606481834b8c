/*
 * Binds one shader input to a host parameter, a map or both. The value text comes from
 * FormatParameterValue and the texture node from the shared cache, so inputs fed by the same map
 * in the same type share a node. A bump map takes a detour through two more nodes before it
 * reaches the input.
 */
#include "export/sceneship/materials/parameter_binding.h"

#include "export/sceneship/materials/document_names.h"
#include "export/sceneship/materials/parameter_values.h"
#include "export/sceneship/materials/texture_nodes.h"
#include "export/sceneship/materials/translation_state.h"
#include "platform/zkernel/mtl.h"

namespace sceneship {

void BindMaterialParameter(IParamBlock2* block, const MaterialX::DocumentPtr& parent,
                           const MaterialX::NodePtr& shader, const std::string& inputName,
                           const std::string& inputType, const std::string& valueParameter,
                           const std::string& mapParameter, const std::string& amountParameter,
                           int textureMode) {
    Texmap* map = mapParameter.empty() ? nullptr : ParameterMap(block, WStr::FromUTF8(mapParameter));
    if (!map && valueParameter.empty())
        return;

    const std::string value = FormatParameterValue(block, valueParameter, inputType);
    MaterialX::InputPtr input = shader->addInput(inputName, inputType);
    // A parameter that is not found or cannot be read gives empty text; the input then exists
    // without a value.
    if (!valueParameter.empty() && !value.empty())
        input->setValueString(value);
    if (!map)
        return;

    // A bump map reaches the input as a height: its texture is a float one.
    const bool chain = !amountParameter.empty() && map->ClassID() != GNORMAL_CLASS_ID;
    // For the "normal" row, a normal-bump map is asked for as "vector3" and connected directly,
    // whereas a noise map is asked for as "float" and goes through "heighttonormal" and
    // "normalmap".
    MaterialX::NodePtr texture = CachedTextureNode(map, parent, chain ? "float" : inputType, textureMode);

    MaterialX::NodePtr target = texture;
    if (chain) {
        MaterialX::NodePtr height = AddNamedNode(parent, "heighttonormal", "", "vector3");
        ConnectInput(height, "in", "float", texture);
        MaterialX::NodePtr normal = AddNamedNode(parent, "normalmap", "", "vector3");
        normal->addInput("in", "vector3")->setConnectedNode(height);
        normal->addInput("scale", "float")
            ->setValueString(FormatParameterValue(block, amountParameter, "float"));
        target = normal;
    }
    input->setConnectedNode(target);
    // A row that only connects binds nothing without a node (a map of an unsupported kind).
    if (valueParameter.empty() && !target)
        shader->removeInput(inputName);
}

} // namespace sceneship
