#pragma once
// The glTF settings of a glTF material: alpha, sides, occlusion, thickness and extension switches.

#include <MaterialXCore/Document.h>

class Mtl;

namespace sceneship {

// Adds the settings declaration "gltf20SettingsNodeDef" (a definition with the output "out") and the
// settings node "gltf20Settings" with the material's settings as inputs.
void AddGltfSettingsNode(Mtl* material, const MaterialX::DocumentPtr& document);

} // namespace sceneship
