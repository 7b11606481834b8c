#pragma once
// Ports (inputs and outputs) and the elements that declare them.

#include <MaterialXCore/Element.h>

namespace MaterialX {

// A value element that can be connected to a node by name.
class PortElement : public ValueElement {
public:
    PortElement(ElementPtr parent, const string& category, const string& name)
        : ValueElement(std::move(parent), category, name) {}

    static const string NODE_NAME_ATTRIBUTE;
    static const string OUTPUT_ATTRIBUTE;

    void setNodeName(const string& node) { setAttribute(NODE_NAME_ATTRIBUTE, node); }
    bool hasNodeName() const { return hasAttribute(NODE_NAME_ATTRIBUTE); }
    const string& getNodeName() const { return getAttribute(NODE_NAME_ATTRIBUTE); }
    void setOutputString(const string& output) { setAttribute(OUTPUT_ATTRIBUTE, output); }
    bool hasOutputString() const { return hasAttribute(OUTPUT_ATTRIBUTE); }
    const string& getOutputString() const { return getAttribute(OUTPUT_ATTRIBUTE); }

    // Names the node in "nodename"; a null node removes the connection.
    void setConnectedNode(ConstNodePtr node);
    // The node named by "nodename", or null.
    virtual NodePtr getConnectedNode() const;

    // A connection names a node that exists, of the port's type (or of the type of the definition's
    // output that the port names).
    bool validate(string* message = nullptr) const override;

protected:
    // "nodename" names a node of the enclosing graph; for a graph's own ports, of the graph around it.
    NodePtr resolveNodeName() const;
};

class Input : public PortElement {
public:
    Input(ElementPtr parent, const string& name) : PortElement(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;
    static const string INTERFACE_NAME_ATTRIBUTE;
    static const string NODE_GRAPH_ATTRIBUTE;

    void setInterfaceName(const string& name) { setAttribute(INTERFACE_NAME_ATTRIBUTE, name); }
    bool hasInterfaceName() const { return hasAttribute(INTERFACE_NAME_ATTRIBUTE); }
    const string& getInterfaceName() const { return getAttribute(INTERFACE_NAME_ATTRIBUTE); }
    void setNodeGraphString(const string& graph) { setAttribute(NODE_GRAPH_ATTRIBUTE, graph); }
    bool hasNodeGraphString() const { return hasAttribute(NODE_GRAPH_ATTRIBUTE); }
    const string& getNodeGraphString() const { return getAttribute(NODE_GRAPH_ATTRIBUTE); }

    // The connected node: by "nodename", through the "output" of the graph named by "nodegraph", or,
    // inside a graph, through the graph input named by "interfacename".
    NodePtr getConnectedNode() const override;
    // For an input of a node inside a graph: the graph's input named by "interfacename", or null.
    InputPtr getInterfaceInput() const;

    // A node's input binds a value or a connection.
    bool validate(string* message = nullptr) const override;
};

class Output : public PortElement {
public:
    Output(ElementPtr parent, const string& name) : PortElement(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;
};

// An element with inputs and outputs: nodes, graphs and node definitions.
class InterfaceElement : public TypedElement {
public:
    InterfaceElement(ElementPtr parent, const string& category, const string& name)
        : TypedElement(std::move(parent), category, name) {}

    static const string NODE_DEF_ATTRIBUTE;

    void setNodeDefString(const string& nodeDef) { setAttribute(NODE_DEF_ATTRIBUTE, nodeDef); }
    bool hasNodeDefString() const { return hasAttribute(NODE_DEF_ATTRIBUTE); }
    const string& getNodeDefString() const { return getAttribute(NODE_DEF_ATTRIBUTE); }

    InputPtr addInput(const string& name = EMPTY_STRING, const string& type = DEFAULT_TYPE_STRING);
    InputPtr getInput(const string& name) const { return getChildOfType<Input>(name); }
    std::vector<InputPtr> getInputs() const { return getChildrenOfType<Input>(); }
    size_t getInputCount() const { return getInputs().size(); }
    void removeInput(const string& name) { removeChildOfType<Input>(name); }
    InputPtr getActiveInput(const string& name) const { return getInput(name); }
    std::vector<InputPtr> getActiveInputs() const { return getInputs(); }

    OutputPtr addOutput(const string& name = EMPTY_STRING, const string& type = DEFAULT_TYPE_STRING);
    OutputPtr getOutput(const string& name) const { return getChildOfType<Output>(name); }
    std::vector<OutputPtr> getOutputs() const { return getChildrenOfType<Output>(); }
    size_t getOutputCount() const { return getOutputs().size(); }
    void removeOutput(const string& name) { removeChildOfType<Output>(name); }

    template <class T>
    InputPtr setInputValue(const string& name, const T& value, const string& type = EMPTY_STRING) {
        InputPtr input = getInput(name);
        if (!input)
            input = addInput(name);
        input->setValue(value, type);
        return input;
    }
    // The value of the input, else the default of the declaration's input, else null.
    ValuePtr getInputValue(const string& name, const string& target = EMPTY_STRING) const;

    // The node definition that declares this element's interface, if any.
    virtual ConstNodeDefPtr getDeclaration(const string& target = EMPTY_STRING) const;

    // Whether the declaration has an input of the same name and type for each input of this element;
    // the first that has none is named in message ("Input 'x' doesn't match declaration").
    bool hasExactInputMatch(const ConstElementPtr& declaration, string* message = nullptr) const;
};

} // namespace MaterialX
