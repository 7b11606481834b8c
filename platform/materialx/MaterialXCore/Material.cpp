/*
 * Collects the shader nodes feeding a material node, leaving the tracing of each connection to
 * Input::getConnectedNode.
 */
#include <MaterialXCore/Material.h>

#include <algorithm>

namespace MaterialX {

std::vector<NodePtr> getShaderNodes(NodePtr materialNode, const string& nodeType, const string& target) {
    std::vector<NodePtr> shaders;
    if (!materialNode)
        return shaders;
    for (const InputPtr& input : materialNode->getInputs()) {
        if (input->getType() != nodeType)
            continue;
        NodePtr shader = input->getConnectedNode();
        if (!shader || shader->getType() != nodeType)
            continue;
        if (!target.empty()) {
            NodeDefPtr nodeDef = shader->getNodeDef(target, true);
            // A node whose "nodedef" names its definition gets it whatever the target, so the
            // target is compared again here. Shaders without a definition are kept.
            if (nodeDef && !nodeDef->getTarget().empty() && nodeDef->getTarget() != target)
                continue;
        }
        if (std::find(shaders.begin(), shaders.end(), shader) == shaders.end())
            shaders.push_back(shader);
    }
    return shaders;
}

} // namespace MaterialX
