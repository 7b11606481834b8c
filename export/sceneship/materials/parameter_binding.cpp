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
    if (!valueParameter.empty() && !value.empty())
        input->setValueString(value);
    if (!map)
        return;

    MaterialTranslationState& state = TranslationState();
    MaterialX::NodePtr texture;
    if (auto it = state.TextureNodeCache.find(map); it != state.TextureNodeCache.end()) {
        texture = it->second;
    } else {
        texture = CreateTextureNode(map, parent, input->getType(), textureMode);
        if (!texture)
            state.TranslationReport += "Unsupported node " + map->GetName().ToUTF8() + "\n";
        state.TextureNodeCache[map] = texture;
    }

    MaterialX::NodePtr target = texture;
    if (!amountParameter.empty() && map->ClassID() != GNORMAL_CLASS_ID) {
        MaterialX::NodePtr height = AddNamedNode(parent, "heighttonormal", "", "vector3");
        height->addInput("in", "float")->setConnectedNode(texture);
        MaterialX::NodePtr normal = AddNamedNode(parent, "normalmap", "", "vector3");
        normal->addInput("in", "vector3")->setConnectedNode(height);
        normal->addInput("scale", "float")
            ->setValueString(FormatParameterValue(block, amountParameter, "float"));
        target = normal;
    }
    input->setConnectedNode(target);
}

} // namespace sceneship
