#pragma once
// The root element of a material document.

#include <MaterialXCore/Definition.h>
#include <MaterialXCore/Node.h>

namespace MaterialX {

class Document : public GraphElement {
public:
    Document(ElementPtr parent, const string& name) : GraphElement(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;

    // Empties the document and labels it with the current version.
    void initialize();
    DocumentPtr copy() const;

    // Copies the library's top-level elements that this document lacks by name; each copy remembers the
    // file it came from.
    void importLibrary(const ConstDocumentPtr& library);
    // Files that elements of this document were imported from, other than the document's own.
    StringSet getReferencedSourceUris() const;

    NodeGraphPtr addNodeGraph(const string& name = EMPTY_STRING) { return addChild<NodeGraph>(name); }
    NodeGraphPtr getNodeGraph(const string& name) const { return getChildOfType<NodeGraph>(name); }
    std::vector<NodeGraphPtr> getNodeGraphs() const { return getChildrenOfType<NodeGraph>(); }
    void removeNodeGraph(const string& name) { removeChildOfType<NodeGraph>(name); }

    NodeDefPtr addNodeDef(const string& name = EMPTY_STRING, const string& type = DEFAULT_TYPE_STRING,
                          const string& node = EMPTY_STRING);
    NodeDefPtr getNodeDef(const string& name) const { return getChildOfType<NodeDef>(name); }
    std::vector<NodeDefPtr> getNodeDefs() const { return getChildrenOfType<NodeDef>(); }
    void removeNodeDef(const string& name) { removeChildOfType<NodeDef>(name); }
    // Definitions whose "node" attribute is the category.
    std::vector<NodeDefPtr> getMatchingNodeDefs(const string& nodeName) const;

    TypeDefPtr addTypeDef(const string& name) { return addChild<TypeDef>(name); }
    TypeDefPtr getTypeDef(const string& name) const { return getChildOfType<TypeDef>(name); }
    std::vector<TypeDefPtr> getTypeDefs() const { return getChildrenOfType<TypeDef>(); }

    UnitTypeDefPtr addUnitTypeDef(const string& name) { return addChild<UnitTypeDef>(name); }
    UnitTypeDefPtr getUnitTypeDef(const string& name) const { return getChildOfType<UnitTypeDef>(name); }
    std::vector<UnitTypeDefPtr> getUnitTypeDefs() const { return getChildrenOfType<UnitTypeDef>(); }

    UnitDefPtr addUnitDef(const string& name) { return addChild<UnitDef>(name); }
    UnitDefPtr getUnitDef(const string& name) const { return getChildOfType<UnitDef>(name); }
    std::vector<UnitDefPtr> getUnitDefs() const { return getChildrenOfType<UnitDef>(); }

    // A document without a version attribute counts as the current version.
    std::pair<int, int> getVersionIntegers() const override;
    // Brings a 1.x document older than 1.38 up to 1.38 (parameters become inputs); other versions are
    // left as they are.
    void upgradeVersion();
};

DocumentPtr createDocument();

} // namespace MaterialX
