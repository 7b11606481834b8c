/*
 * Matches nodes to the definitions in their document, and creates and connects nodes inside
 * graphs. Node::getNodeDef does the matching; getDeclaration passes its result to the default
 * values of InterfaceElement, and validate uses its looser form to explain what is wrong with a
 * node.
 */
#include <MaterialXCore/Document.h>

namespace MaterialX {

const string Node::CATEGORY = "node";
const string NodeGraph::CATEGORY = "nodegraph";

// A null node still adds a missing input, then clears its "nodename" and leaves its type alone.
InputPtr Node::setConnectedNode(const string& inputName, ConstNodePtr node) {
    InputPtr input = getInput(inputName);
    if (!input)
        input = addInput(inputName, DEFAULT_TYPE_STRING);
    if (node)
        input->setType(node->getType());
    input->setConnectedNode(node);
    return input;
}

NodePtr Node::getConnectedNode(const string& inputName) const {
    InputPtr input = getInput(inputName);
    return input ? input->getConnectedNode() : nullptr;
}

NodeDefPtr Node::getNodeDef(const string& target, bool allowRoughMatch) const {
    ConstDocumentPtr doc = getDocument();
    if (!doc)
        return nullptr;
    // An explicit name decides alone: target, type and inputs are not compared, and an unknown
    // name does not fall back to the search.
    if (hasNodeDefString())
        return doc->getNodeDef(getNodeDefString());
    NodeDefPtr rough;
    for (const NodeDefPtr& nodeDef : doc->getMatchingNodeDefs(getCategory())) {
        if (!target.empty() && !nodeDef->getTarget().empty() && nodeDef->getTarget() != target)
            continue;
        if (nodeDef->getType() != getType())
            continue;
        if (hasExactInputMatch(nodeDef))
            return nodeDef;
        // The first candidate of the right target and type is remembered, but the loop goes on,
        // since a later one may match the inputs exactly.
        if (!rough)
            rough = nodeDef;
    }
    return allowRoughMatch ? rough : nullptr;
}

ConstNodeDefPtr Node::getDeclaration(const string& target) const {
    return getNodeDef(target);
}

bool Node::validate(string* message) const {
    bool res = true;
    validateRequire(!getCategory().empty(), res, message, "Node element is missing a category");
    validateRequire(hasType(), res, message, "Node element is missing a type");
    // The rough match finds a definition even when an input is wrong, so the message can name that
    // input.
    if (NodeDefPtr nodeDef = getNodeDef(EMPTY_STRING, true)) {
        string matchMessage;
        const bool exactMatch = hasExactInputMatch(nodeDef, &matchMessage);
        validateRequire(exactMatch, res, message, "Node interface error: " + matchMessage);
        const std::vector<OutputPtr> outputs = nodeDef->getOutputs();
        if (outputs.size() > 1)
            validateRequire(getType() == MULTI_OUTPUT_TYPE_STRING, res, message,
                            "Node type is not 'multioutput' for node with multiple outputs");
        else if (outputs.size() == 1)
            validateRequire(getType() == outputs.front()->getType(), res, message,
                            "Node type does not match output port type");
    } else {
        // A category that has definitions, none of them found for this node, is an error; a
        // category unknown to the document passes.
        ConstDocumentPtr doc = getDocument();
        const bool declared = doc && !doc->getMatchingNodeDefs(getCategory()).empty();
        validateRequire(!declared, res, message, "Node interface doesn't support this output type");
    }
    return InterfaceElement::validate(message) && res;
}

NodePtr GraphElement::addNode(const string& category, const string& name, const string& type) {
    // Thrown before addChild, so a failed call leaves the graph unchanged.
    if (category.empty())
        throw Exception("A node category is required");
    NodePtr node = addChild<Node>(name);
    node->setCategory(category);
    node->setType(type);
    return node;
}

std::vector<NodePtr> GraphElement::getNodesOfType(const string& nodeType) const {
    std::vector<NodePtr> nodes;
    for (const NodePtr& node : getNodes())
        if (node->getType() == nodeType)
            nodes.push_back(node);
    return nodes;
}

NodeDefPtr NodeGraph::getNodeDef() const {
    ConstDocumentPtr doc = getDocument();
    return doc && hasNodeDefString() ? doc->getNodeDef(getNodeDefString()) : nullptr;
}

} // namespace MaterialX
