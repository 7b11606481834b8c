/*
 * Turns the names that ports keep in their attributes into nodes, and checks the connections and
 * interfaces built from them. Each lookup starts again from the attributes, as no pointer to the
 * connected node is kept here. An input has three routes to a node: an interface name, a graph's
 * output or a node name. The first two carry on from a port of the graph, which resolves its own
 * attributes. Validation relies on the same lookups.
 */
#include <MaterialXCore/Document.h>

namespace MaterialX {

const string PortElement::NODE_NAME_ATTRIBUTE = "nodename";
const string PortElement::OUTPUT_ATTRIBUTE = "output";
const string Input::CATEGORY = "input";
const string Input::INTERFACE_NAME_ATTRIBUTE = "interfacename";
const string Input::NODE_GRAPH_ATTRIBUTE = "nodegraph";
const string Output::CATEGORY = "output";
const string InterfaceElement::NODE_DEF_ATTRIBUTE = "nodedef";

// Only the name is stored, so the port later finds whichever node has that name in its own scope,
// even if the node passed here belongs to another graph. The "output" attribute is left as it was.
void PortElement::setConnectedNode(ConstNodePtr node) {
    if (node)
        setNodeName(node->getName());
    else
        removeAttribute(NODE_NAME_ATTRIBUTE);
}

NodePtr PortElement::getConnectedNode() const {
    return resolveNodeName();
}

NodePtr PortElement::resolveNodeName() const {
    if (!hasNodeName())
        return nullptr;
    ConstElementPtr scope = getParent();
    // A graph's input is fed from outside the graph, so the search moves out one level. An output
    // is fed from inside and keeps its graph as the scope.
    if (scope && scope->isA<GraphElement>() && isA<Input>())
        scope = scope->getParent();
    auto graph = scope ? scope->getAncestorOfType<GraphElement>() : nullptr;
    return graph ? graph->getNode(getNodeName()) : nullptr;
}

bool PortElement::validate(string* message) const {
    bool res = true;
    if (hasNodeName())
        validateRequire(resolveNodeName() != nullptr, res, message, "Invalid port connection");
    if (NodePtr connected = getConnectedNode()) {
        // A named output of a node is checked against its definition's output of that name.
        const string& outputName = getOutputString();
        // With "nodegraph" the output name belongs to the graph, not to the connected node, so the
        // definition is consulted for "nodename" connections only.
        ConstNodeDefPtr nodeDef = hasNodeName() && !outputName.empty() ? connected->getNodeDef() : nullptr;
        OutputPtr output = nodeDef ? nodeDef->getOutput(outputName) : nullptr;
        if (output)
            validateRequire(getType() == output->getType(), res, message,
                            "Mismatched types in port connection");
        else if (outputName.empty() && connected->getType() != MULTI_OUTPUT_TYPE_STRING)
            validateRequire(getType() == connected->getType(), res, message,
                            "Mismatched types in port connection");
    }
    // The base call stands first so that its checks run and report even when res is already false.
    return ValueElement::validate(message) && res;
}

NodePtr Input::getConnectedNode() const {
    InputPtr graphInput = getInterfaceInput();
    // A graph input without a connection of its own is passed over, and this input's own
    // attributes are tried next. The recursion follows no second interface name, because the graph
    // input's parent is not a Node.
    if (graphInput && (graphInput->hasNodeName() || graphInput->hasNodeGraphString()))
        return graphInput->getConnectedNode();
    if (hasNodeGraphString()) {
        ConstDocumentPtr doc = getDocument();
        NodeGraphPtr graph = doc ? doc->getNodeGraph(getNodeGraphString()) : nullptr;
        if (!graph)
            return nullptr;
        OutputPtr output;
        // A named output that the graph lacks gives null; the first output is used only when no
        // name is set.
        if (hasOutputString())
            output = graph->getOutput(getOutputString());
        else if (!graph->getOutputs().empty())
            output = graph->getOutputs().front();
        return output ? output->getConnectedNode() : nullptr;
    }
    return resolveNodeName();
}

InputPtr Input::getInterfaceInput() const {
    if (!hasInterfaceName())
        return nullptr;
    // Only node inputs reach out to their graph: a graph's own inputs cannot refer to themselves.
    ConstElementPtr node = getParent();
    if (!node || !node->isA<Node>())
        return nullptr;
    ConstElementPtr graph = node->getParent();
    auto nodeGraph = graph ? graph->asA<NodeGraph>() : nullptr;
    return nodeGraph ? nodeGraph->getInput(getInterfaceName()) : nullptr;
}

bool Input::validate(string* message) const {
    bool res = true;
    ConstElementPtr parent = getParent();
    if (parent && parent->isA<Node>()) {
        const bool connection =
            hasNodeName() || hasNodeGraphString() || hasOutputString() || hasInterfaceName();
        validateRequire(hasValue() || connection, res, message, "Node input binds no value or connection");
    } else if (auto graph = parent ? parent->asA<NodeGraph>() : nullptr) {
        validateRequire(graph->getNodeDef() == nullptr, res, message,
                        "Input element in a functional nodegraph has no effect");
    }
    if (hasNodeGraphString()) {
        ConstDocumentPtr doc = getDocument();
        validateRequire(doc && doc->getNodeGraph(getNodeGraphString()), res, message,
                        "Invalid port connection");
    }
    return PortElement::validate(message) && res;
}

InputPtr InterfaceElement::addInput(const string& name, const string& type) {
    InputPtr input = addChild<Input>(name);
    input->setType(type);
    return input;
}

OutputPtr InterfaceElement::addOutput(const string& name, const string& type) {
    OutputPtr output = addChild<Output>(name);
    output->setType(type);
    return output;
}

// An input present on the element ends the search, even if it holds no value. The declaration is
// asked only when the input is missing.
ValuePtr InterfaceElement::getInputValue(const string& name, const string& target) const {
    if (InputPtr input = getActiveInput(name))
        return input->getValue();
    if (ConstNodeDefPtr decl = getDeclaration(target))
        if (InputPtr input = decl->getActiveInput(name))
            return input->getValue();
    return nullptr;
}

// Node overrides this with its definition lookup, which is how getInputValue reaches the defaults.
ConstNodeDefPtr InterfaceElement::getDeclaration(const string&) const {
    return nullptr;
}

// The check runs one way: inputs that only the declaration has are ignored, and an element without
// inputs matches even a null declaration. The text is appended, so what message already holds is
// kept.
bool InterfaceElement::hasExactInputMatch(const ConstElementPtr& declaration, string* message) const {
    for (const InputPtr& input : getActiveInputs()) {
        InputPtr declared = declaration ? declaration->getChildOfType<Input>(input->getName()) : nullptr;
        if (!declared || declared->getType() != input->getType()) {
            if (message)
                *message += "Input '" + input->getName() + "' doesn't match declaration";
            return false;
        }
    }
    return true;
}

} // namespace MaterialX
