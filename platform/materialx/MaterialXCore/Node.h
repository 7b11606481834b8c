#pragma once
// Nodes and the graphs that hold them.

#include <MaterialXCore/Interface.h>

namespace MaterialX {

class Node : public InterfaceElement {
public:
    Node(ElementPtr parent, const string& name) : InterfaceElement(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;

    // Connects the named input, adding it when missing; a non-null node also gives the input its type.
    InputPtr setConnectedNode(const string& inputName, ConstNodePtr node);
    NodePtr getConnectedNode(const string& inputName) const;

    // The definition named by the node's "nodedef" attribute, else the first definition of the node's
    // category and type whose inputs cover the node's inputs (any of that category and type with
    // allowRoughMatch).
    NodeDefPtr getNodeDef(const string& target = EMPTY_STRING, bool allowRoughMatch = false) const;
    ConstNodeDefPtr getDeclaration(const string& target = EMPTY_STRING) const override;

    // Besides category and type: with a definition in the document, inputs that match it and a type
    // that is its output's; without one, a category that no definition declares.
    bool validate(string* message = nullptr) const override;
};

class GraphElement : public InterfaceElement {
public:
    GraphElement(ElementPtr parent, const string& category, const string& name)
        : InterfaceElement(std::move(parent), category, name) {}

    // A node of the category; an empty name lets the graph choose "node1", "node2", ...
    NodePtr addNode(const string& category, const string& name = EMPTY_STRING,
                    const string& type = DEFAULT_TYPE_STRING);
    NodePtr getNode(const string& name) const { return getChildOfType<Node>(name); }
    std::vector<NodePtr> getNodes(const string& category = EMPTY_STRING) const {
        return getChildrenOfType<Node>(category);
    }
    std::vector<NodePtr> getNodesOfType(const string& nodeType) const;
    void removeNode(const string& name) { removeChildOfType<Node>(name); }
};

class NodeGraph : public GraphElement {
public:
    NodeGraph(ElementPtr parent, const string& name) : GraphElement(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;

    NodeDefPtr getNodeDef() const;
};

} // namespace MaterialX
