#pragma once
// The element tree of a material document: named children, ordered attributes, typed values.

#include <MaterialXCore/Util.h>
#include <MaterialXCore/Value.h>

#include <functional>
#include <memory>
#include <utility>

namespace MaterialX {

class Element;
class TypedElement;
class ValueElement;
class GenericElement;
class PortElement;
class Input;
class Output;
class InterfaceElement;
class Node;
class GraphElement;
class NodeGraph;
class NodeDef;
class TypeDef;
class UnitTypeDef;
class UnitDef;
class Unit;
class Document;

using ElementPtr = std::shared_ptr<Element>;
using ConstElementPtr = std::shared_ptr<const Element>;
using TypedElementPtr = std::shared_ptr<TypedElement>;
using ValueElementPtr = std::shared_ptr<ValueElement>;
using GenericElementPtr = std::shared_ptr<GenericElement>;
using PortElementPtr = std::shared_ptr<PortElement>;
using InputPtr = std::shared_ptr<Input>;
using ConstInputPtr = std::shared_ptr<const Input>;
using OutputPtr = std::shared_ptr<Output>;
using InterfaceElementPtr = std::shared_ptr<InterfaceElement>;
using NodePtr = std::shared_ptr<Node>;
using ConstNodePtr = std::shared_ptr<const Node>;
using GraphElementPtr = std::shared_ptr<GraphElement>;
using NodeGraphPtr = std::shared_ptr<NodeGraph>;
using NodeDefPtr = std::shared_ptr<NodeDef>;
using ConstNodeDefPtr = std::shared_ptr<const NodeDef>;
using TypeDefPtr = std::shared_ptr<TypeDef>;
using UnitTypeDefPtr = std::shared_ptr<UnitTypeDef>;
using UnitDefPtr = std::shared_ptr<UnitDef>;
using UnitPtr = std::shared_ptr<Unit>;
using DocumentPtr = std::shared_ptr<Document>;
using ConstDocumentPtr = std::shared_ptr<const Document>;

using ElementPredicate = std::function<bool(ConstElementPtr)>;

extern const string DEFAULT_TYPE_STRING; // "color3"
extern const string FILENAME_TYPE_STRING;
extern const string SURFACE_SHADER_TYPE_STRING;
extern const string DISPLACEMENT_SHADER_TYPE_STRING;
extern const string MATERIAL_TYPE_STRING;
extern const string MULTI_OUTPUT_TYPE_STRING; // "multioutput"

class Element : public std::enable_shared_from_this<Element> {
public:
    Element(ElementPtr parent, const string& category, const string& name);
    virtual ~Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    static const string NAME_ATTRIBUTE;
    static const string COLOR_SPACE_ATTRIBUTE;
    static const string VERSION_ATTRIBUTE;

    void setCategory(const string& category) { category_ = category; }
    const string& getCategory() const { return category_; }

    // Throws when a sibling already bears the name.
    void setName(const string& name);
    const string& getName() const { return name_; }
    // Names from the document down to this element, joined by '/'.
    string getNamePath(ConstElementPtr relativeTo = nullptr) const;

    ElementPtr getParent() { return parent_.lock(); }
    ConstElementPtr getParent() const { return parent_.lock(); }
    ElementPtr getRoot();
    ConstElementPtr getRoot() const;
    DocumentPtr getDocument();
    ConstDocumentPtr getDocument() const;

    // This element or its nearest ancestor of the type.
    template <class T>
    std::shared_ptr<T> getAncestorOfType() {
        for (ElementPtr elem = getSelf(); elem; elem = elem->getParent())
            if (auto typed = std::dynamic_pointer_cast<T>(elem))
                return typed;
        return nullptr;
    }
    template <class T>
    std::shared_ptr<const T> getAncestorOfType() const {
        for (ConstElementPtr elem = getSelf(); elem; elem = elem->getParent())
            if (auto typed = std::dynamic_pointer_cast<const T>(elem))
                return typed;
        return nullptr;
    }

    ElementPtr getSelf() { return shared_from_this(); }
    ConstElementPtr getSelf() const { return shared_from_this(); }

    template <class T>
    std::shared_ptr<T> asA() {
        return std::dynamic_pointer_cast<T>(getSelf());
    }
    template <class T>
    std::shared_ptr<const T> asA() const {
        return std::dynamic_pointer_cast<const T>(getSelf());
    }
    template <class T>
    bool isA(const string& category = EMPTY_STRING) const {
        return dynamic_cast<const T*>(this) && (category.empty() || category == category_);
    }

    // Attributes keep the order in which they were first set.
    void setAttribute(const string& attrib, const string& value);
    bool hasAttribute(const string& attrib) const { return attributeMap_.count(attrib) != 0; }
    const string& getAttribute(const string& attrib) const;
    const StringVec& getAttributeNames() const { return attributeOrder_; }
    void removeAttribute(const string& attrib);

    void setColorSpace(const string& colorSpace) { setAttribute(COLOR_SPACE_ATTRIBUTE, colorSpace); }
    bool hasColorSpace() const { return hasAttribute(COLOR_SPACE_ATTRIBUTE); }
    const string& getColorSpace() const { return getAttribute(COLOR_SPACE_ATTRIBUTE); }
    // The colour space of this element or of its nearest ancestor that states one.
    const string& getActiveColorSpace() const;

    void setVersionString(const string& version) { setAttribute(VERSION_ATTRIBUTE, version); }
    bool hasVersionString() const { return hasAttribute(VERSION_ATTRIBUTE); }
    const string& getVersionString() const { return getAttribute(VERSION_ATTRIBUTE); }
    void setVersionIntegers(int major, int minor);
    // (major, minor) of the version attribute; (0, 0) when it is not of that form.
    virtual std::pair<int, int> getVersionIntegers() const;

    // The file the element was read from; empty for elements made in memory.
    void setSourceUri(const string& sourceUri) { sourceUri_ = sourceUri; }
    bool hasSourceUri() const { return !sourceUri_.empty(); }
    const string& getSourceUri() const { return sourceUri_; }
    const string& getActiveSourceUri() const;

    // An empty name makes a fresh one from the category ("node1", "input1", ...); a taken name throws.
    template <class T>
    std::shared_ptr<T> addChild(const string& name = EMPTY_STRING) {
        string childName = name.empty() ? createValidChildName(T::CATEGORY + "1") : name;
        checkChildNameFree(childName);
        auto child = std::make_shared<T>(getSelf(), childName);
        registerChild(child);
        return child;
    }
    // A child of the class that the category names; another category gives a node inside graphs
    // (documents included), unless it is one of the format's other elements (looks, material
    // assignments, collections, ...), and a generic element elsewhere.
    ElementPtr addChildOfCategory(const string& category, string name = EMPTY_STRING);
    // Replaces the child by one of another category at the same place, with the same content.
    ElementPtr changeChildCategory(ElementPtr child, const string& category);

    ElementPtr getChild(const string& name) const;
    template <class T>
    std::shared_ptr<T> getChildOfType(const string& name) const {
        return std::dynamic_pointer_cast<T>(getChild(name));
    }
    const std::vector<ElementPtr>& getChildren() const { return children_; }
    template <class T>
    std::vector<std::shared_ptr<T>> getChildrenOfType(const string& category = EMPTY_STRING) const {
        std::vector<std::shared_ptr<T>> res;
        for (const ElementPtr& child : children_)
            if (auto typed = std::dynamic_pointer_cast<T>(child))
                if (category.empty() || child->getCategory() == category)
                    res.push_back(typed);
        return res;
    }
    void setChildIndex(const string& name, int index);
    int getChildIndex(const string& name) const;
    void removeChild(const string& name);
    template <class T>
    void removeChildOfType(const string& name) {
        if (getChildOfType<T>(name))
            removeChild(name);
    }

    // A valid name, made unique among the children by incrementName.
    string createValidChildName(string name) const;

    // Copies attributes, source and the children that this element lacks by name.
    void copyContentFrom(const ConstElementPtr& source);
    void clearContent();

    // Checks this element and its subtree; each problem adds one line to message.
    virtual bool validate(string* message = nullptr) const;

    // "<category name="..." attribute="...">"
    string asString() const;

protected:
    void validateRequire(bool expression, bool& res, string* message, const string& errorDesc) const;

private:
    void checkChildNameFree(const string& name) const;
    void registerChild(const ElementPtr& child);

    string category_;
    string name_;
    string sourceUri_;
    std::weak_ptr<Element> parent_;
    StringMap attributeMap_;
    StringVec attributeOrder_;
    std::vector<ElementPtr> children_;
    std::unordered_map<string, ElementPtr> childMap_;
};

// An element with a "type" attribute.
class TypedElement : public Element {
public:
    TypedElement(ElementPtr parent, const string& category, const string& name)
        : Element(std::move(parent), category, name) {}

    static const string TYPE_ATTRIBUTE;

    void setType(const string& type) { setAttribute(TYPE_ATTRIBUTE, type); }
    bool hasType() const { return hasAttribute(TYPE_ATTRIBUTE); }
    virtual const string& getType() const { return getAttribute(TYPE_ATTRIBUTE); }
    TypeDefPtr getTypeDef() const;
};

// A typed element that can hold a value.
class ValueElement : public TypedElement {
public:
    ValueElement(ElementPtr parent, const string& category, const string& name)
        : TypedElement(std::move(parent), category, name) {}

    static const string VALUE_ATTRIBUTE;
    static const string UNIT_ATTRIBUTE;
    static const string UNITTYPE_ATTRIBUTE;

    void setValueString(const string& value) { setAttribute(VALUE_ATTRIBUTE, value); }
    bool hasValueString() const { return hasAttribute(VALUE_ATTRIBUTE); }
    const string& getValueString() const { return getAttribute(VALUE_ATTRIBUTE); }
    bool hasValue() const { return hasAttribute(VALUE_ATTRIBUTE); }

    // Sets the value text and the type (the value type's own unless one is given).
    template <class T>
    void setValue(const T& value, const string& type = EMPTY_STRING) {
        setType(!type.empty() ? type : getTypeString<T>());
        setValueString(toValueString(value));
    }
    // The value parsed by the element's type; null without a value or when the text does not parse.
    ValuePtr getValue() const;

    void setUnit(const string& unit) { setAttribute(UNIT_ATTRIBUTE, unit); }
    bool hasUnit() const { return hasAttribute(UNIT_ATTRIBUTE); }
    const string& getUnit() const { return getAttribute(UNIT_ATTRIBUTE); }
    void setUnitType(const string& unitType) { setAttribute(UNITTYPE_ATTRIBUTE, unitType); }
    bool hasUnitType() const { return hasAttribute(UNITTYPE_ATTRIBUTE); }
    const string& getUnitType() const { return getAttribute(UNITTYPE_ATTRIBUTE); }

    bool validate(string* message = nullptr) const override;
};

// An element of a category this library gives no class of its own.
class GenericElement : public Element {
public:
    GenericElement(ElementPtr parent, const string& name) : Element(std::move(parent), CATEGORY, name) {}
    static const string CATEGORY;
};

} // namespace MaterialX
