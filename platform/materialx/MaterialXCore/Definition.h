#pragma once
// Node, type and unit definitions of the libraries.

#include <MaterialXCore/Interface.h>

namespace MaterialX {

class NodeDef : public InterfaceElement {
public:
    NodeDef(ElementPtr parent, const string& name) : InterfaceElement(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;
    static const string NODE_ATTRIBUTE;
    static const string NODE_GROUP_ATTRIBUTE;
    static const string TARGET_ATTRIBUTE;

    // The node category that the definition declares.
    void setNodeString(const string& node) { setAttribute(NODE_ATTRIBUTE, node); }
    bool hasNodeString() const { return hasAttribute(NODE_ATTRIBUTE); }
    const string& getNodeString() const { return getAttribute(NODE_ATTRIBUTE); }
    void setNodeGroup(const string& group) { setAttribute(NODE_GROUP_ATTRIBUTE, group); }
    const string& getNodeGroup() const { return getAttribute(NODE_GROUP_ATTRIBUTE); }
    const string& getTarget() const { return getAttribute(TARGET_ATTRIBUTE); }

    // The "type" attribute, else the type of the only output, else "multioutput" for several outputs.
    const string& getType() const override;

    // A definition states its type by its outputs, never by a "type" attribute.
    bool validate(string* message = nullptr) const override;
};

class TypeDef : public Element {
public:
    TypeDef(ElementPtr parent, const string& name) : Element(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;

    void setSemantic(const string& semantic) { setAttribute("semantic", semantic); }
    const string& getSemantic() const { return getAttribute("semantic"); }
    void setContext(const string& context) { setAttribute("context", context); }
    const string& getContext() const { return getAttribute("context"); }
};

// A kind of unit ("distance"); its units live in the unit definitions that name it.
class UnitTypeDef : public Element {
public:
    UnitTypeDef(ElementPtr parent, const string& name) : Element(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;

    std::vector<UnitDefPtr> getUnitDefs() const;
};

class UnitDef : public Element {
public:
    UnitDef(ElementPtr parent, const string& name) : Element(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;
    static const string UNITTYPE_ATTRIBUTE;

    void setUnitType(const string& type) { setAttribute(UNITTYPE_ATTRIBUTE, type); }
    bool hasUnitType() const { return hasAttribute(UNITTYPE_ATTRIBUTE); }
    const string& getUnitType() const { return getAttribute(UNITTYPE_ATTRIBUTE); }

    UnitPtr addUnit(const string& name);
    UnitPtr getUnit(const string& name) const { return getChildOfType<Unit>(name); }
    std::vector<UnitPtr> getUnits() const { return getChildrenOfType<Unit>(); }
    void removeUnit(const string& name) { removeChildOfType<Unit>(name); }
};

// One unit; its "scale" attribute is its size in the unit type's reference unit.
class Unit : public Element {
public:
    Unit(ElementPtr parent, const string& name) : Element(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;
    static const string SCALE_ATTRIBUTE;
};

} // namespace MaterialX
