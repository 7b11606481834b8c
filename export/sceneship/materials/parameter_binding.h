#pragma once
// One shader input from a host parameter and its map.

#include <MaterialXCore/Document.h>

#include <string>

class IParamBlock2;

namespace sceneship {

// Adds the input with the value parameter's text and connects it to the node of the map parameter's map
// (one node per map, type and document). With an amount parameter, a map other than the normal-bump map
// reaches the input through a height-to-normal and a normal-map node scaled by the amount, from a float
// texture node. Nothing is added when
// there is neither a map nor a value parameter. Empty parameter names mean none.
void BindMaterialParameter(IParamBlock2* block, const MaterialX::DocumentPtr& parent,
                           const MaterialX::NodePtr& shader, const std::string& inputName,
                           const std::string& inputType, const std::string& valueParameter,
                           const std::string& mapParameter, const std::string& amountParameter,
                           int textureMode);

} // namespace sceneship
