/*
 * Keeps the element tree, in which parents own their children and children hold their parent
 * weakly, so somebody must hold the root for upward walks to reach it. Children stand in an
 * ordered list and in a name map, attributes in a map and an order list; adding and removing must
 * keep each pair in step, and a rename must re-key the parent's map. Copying and category changes
 * both create their elements through addChildOfCategory. Validation walks down the tree and
 * gathers messages without stopping at the first problem.
 */
#include <MaterialXCore/Document.h>

#include <algorithm>
#include <charconv>
#include <set>

namespace MaterialX {

const string DEFAULT_TYPE_STRING = "color3";
const string FILENAME_TYPE_STRING = "filename";
const string SURFACE_SHADER_TYPE_STRING = "surfaceshader";
const string DISPLACEMENT_SHADER_TYPE_STRING = "displacementshader";
const string MATERIAL_TYPE_STRING = "material";
const string MULTI_OUTPUT_TYPE_STRING = "multioutput";

const string Element::NAME_ATTRIBUTE = "name";
const string Element::COLOR_SPACE_ATTRIBUTE = "colorspace";
const string Element::VERSION_ATTRIBUTE = "version";
const string TypedElement::TYPE_ATTRIBUTE = "type";
const string ValueElement::VALUE_ATTRIBUTE = "value";
const string ValueElement::UNIT_ATTRIBUTE = "unit";
const string ValueElement::UNITTYPE_ATTRIBUTE = "unittype";
const string GenericElement::CATEGORY = "generic";

namespace {

// Gives the constructors of different classes one signature, so that they fit in one table of
// function pointers.
template <class T>
ElementPtr create(ElementPtr parent, const string& name) {
    return std::make_shared<T>(parent, name);
}

} // namespace

Element::Element(ElementPtr parent, const string& category, const string& name)
    : category_(category), name_(name), parent_(parent) {}

void Element::setName(const string& name) {
    if (name == name_)
        return;
    ElementPtr parent = getParent();
    if (parent) {
        // Checked before the map is touched, so a throw leaves the element under its old name. The
        // ordered list holds pointers and needs no change.
        if (parent->childMap_.count(name))
            throw Exception("Element name is not unique at the given scope: " + name);
        parent->childMap_.erase(name_);
        parent->childMap_[name] = getSelf();
    }
    name_ = name;
}

string Element::getNamePath(ConstElementPtr relativeTo) const {
    if (!relativeTo)
        relativeTo = getRoot();
    string res;
    // Builds the path from the end: for "in1" in "n1" in graph "g" it grows as "in1", "n1/in1",
    // "g/n1/in1". The element it is relative to is left out, and asking for that element itself
    // gives an empty text.
    for (ConstElementPtr elem = getSelf(); elem && elem != relativeTo; elem = elem->getParent())
        res = res.empty() ? elem->getName() : elem->getName() + "/" + res;
    return res;
}

ElementPtr Element::getRoot() {
    ElementPtr elem = getSelf();
    while (ElementPtr parent = elem->getParent())
        elem = parent;
    return elem;
}

ConstElementPtr Element::getRoot() const {
    ConstElementPtr elem = getSelf();
    while (ConstElementPtr parent = elem->getParent())
        elem = parent;
    return elem;
}

DocumentPtr Element::getDocument() {
    // Null when the topmost element is not a document, as in a detached subtree, so callers have
    // to test it.
    return getRoot()->asA<Document>();
}
ConstDocumentPtr Element::getDocument() const {
    return getRoot()->asA<Document>();
}

void Element::setAttribute(const string& attrib, const string& value) {
    // The name lives in name_ and not among the attributes, so hasAttribute("name") stays false.
    // Going through setName keeps the parent's map right.
    if (attrib == NAME_ATTRIBUTE) {
        setName(value);
        return;
    }
    // Only a new attribute joins the order list; setting one again changes its value and keeps its
    // place.
    if (!attributeMap_.count(attrib))
        attributeOrder_.push_back(attrib);
    attributeMap_[attrib] = value;
}

const string& Element::getAttribute(const string& attrib) const {
    auto it = attributeMap_.find(attrib);
    // A missing attribute and an empty one look the same here; hasAttribute tells them apart.
    return it == attributeMap_.end() ? EMPTY_STRING : it->second;
}

void Element::removeAttribute(const string& attrib) {
    if (attributeMap_.erase(attrib))
        attributeOrder_.erase(std::find(attributeOrder_.begin(), attributeOrder_.end(), attrib));
}

const string& Element::getActiveColorSpace() const {
    // An attribute set to an empty text also ends the walk, so an element can shut out the colour
    // space of its ancestors.
    for (ConstElementPtr elem = getSelf(); elem; elem = elem->getParent())
        if (elem->hasColorSpace())
            return elem->getColorSpace();
    return EMPTY_STRING;
}

void Element::setVersionIntegers(int major, int minor) {
    setVersionString(std::to_string(major) + "." + std::to_string(minor));
}

std::pair<int, int> Element::getVersionIntegers() const {
    const string& version = getVersionString();
    size_t dot = version.find('.');
    // Exactly one dot is accepted: "1.38" gives (1, 38), while "1" and "1.38.1" give (0, 0).
    if (dot == string::npos || version.find('.', dot + 1) != string::npos)
        return {0, 0};
    auto parse = [](const char* first, const char* last, int& out) {
        auto res = std::from_chars(first, last, out);
        // The number must fill its whole part, so "1.38b" and "1." are refused. from_chars reports
        // overflow as an error and does not throw.
        return first != last && res.ec == std::errc() && res.ptr == last;
    };
    int major = 0, minor = 0;
    const char* text = version.data();
    if (!parse(text, text + dot, major) || !parse(text + dot + 1, text + version.size(), minor))
        return {0, 0};
    return {major, minor};
}

const string& Element::getActiveSourceUri() const {
    // Unlike the colour space, an empty source counts as not stated, and the walk goes on to the
    // parent.
    for (ConstElementPtr elem = getSelf(); elem; elem = elem->getParent())
        if (elem->hasSourceUri())
            return elem->getSourceUri();
    return EMPTY_STRING;
}

void Element::checkChildNameFree(const string& name) const {
    if (childMap_.count(name))
        throw Exception("Child name is not unique: " + name);
}

// The name must have passed checkChildNameFree: a duplicate would replace the map entry while both
// children stayed in the list.
void Element::registerChild(const ElementPtr& child) {
    childMap_[child->getName()] = child;
    children_.push_back(child);
}

ElementPtr Element::addChildOfCategory(const string& category, string name) {
    if (name.empty())
        name = createValidChildName(category + "1");
    checkChildNameFree(name);

    using Creator = ElementPtr (*)(ElementPtr, const string&);
    // Filled on the first call and not at load, because its keys are constants from several source
    // files, whose order of initialization is not fixed.
    static const std::unordered_map<string, Creator> creators = {
        {Input::CATEGORY, create<Input>},         {Output::CATEGORY, create<Output>},
        {NodeGraph::CATEGORY, create<NodeGraph>}, {NodeDef::CATEGORY, create<NodeDef>},
        {TypeDef::CATEGORY, create<TypeDef>},     {UnitTypeDef::CATEGORY, create<UnitTypeDef>},
        {UnitDef::CATEGORY, create<UnitDef>},     {Unit::CATEGORY, create<Unit>},
    };
    // Elements of the format that are not nodes, though they may stand in a document or a graph.
    static const std::set<string> nonNodes = {
        "look",          "lookgroup",      "materialassign",    "visibility",     "collection",
        "geominfo",      "geomprop",       "geompropdef",       "implementation", "propertyset",
        "property",      "propertyassign", "propertysetassign", "variantset",     "variant",
        "variantassign", "targetdef",      "attributedef",      "backdrop",       "member",
        "token",
    };
    // A category with its own class comes first: "input" gives an Input anywhere. "image" gives a
    // Node in a graph but a generic element below an input, and "look" is generic in both.
    ElementPtr child;
    auto it = creators.find(category);
    if (it != creators.end())
        child = it->second(getSelf(), name);
    else if (isA<GraphElement>() && !nonNodes.count(category))
        child = std::make_shared<Node>(getSelf(), name);
    else
        child = std::make_shared<GenericElement>(getSelf(), name);
    // GenericElement's constructor sets "generic" as the category, so the real one has to be
    // written afterwards.
    child->setCategory(category);
    registerChild(child);
    return child;
}

ElementPtr Element::changeChildCategory(ElementPtr child, const string& category) {
    // A name that is not among the children gives null and changes nothing.
    int index = getChildIndex(child->getName());
    if (index < 0)
        return nullptr;
    // The old child goes first to free its name for the replacement. The pointer passed by value
    // keeps it alive until its content has been copied.
    removeChild(child->getName());
    ElementPtr replacement = addChildOfCategory(category, child->getName());
    // Replacing b in a, b, c leaves a, c, then a, c, b after the addition; moving the new child to
    // index 1 restores the order.
    setChildIndex(replacement->getName(), index);
    replacement->copyContentFrom(child);
    return replacement;
}

ElementPtr Element::getChild(const string& name) const {
    auto it = childMap_.find(name);
    return it == childMap_.end() ? nullptr : it->second;
}

void Element::setChildIndex(const string& name, int index) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const ElementPtr& child) { return child->getName() == name; });
    if (it == children_.end())
        return;
    // The range is checked before the erase, so a throw leaves the list whole.
    if (index < 0 || index >= static_cast<int>(children_.size()))
        throw Exception("Invalid child index");
    ElementPtr child = *it;
    children_.erase(it);
    // The index is the place in the finished list: moving a in a, b, c to 2 leaves b, c after the
    // erase and gives b, c, a.
    children_.insert(children_.begin() + index, child);
}

int Element::getChildIndex(const string& name) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->getName() == name)
            return static_cast<int>(i);
    return -1;
}

void Element::removeChild(const string& name) {
    auto it = childMap_.find(name);
    if (it == childMap_.end())
        return;
    // The list is searched by the pointer in the map entry, so that entry must be erased last.
    children_.erase(std::find(children_.begin(), children_.end(), it->second));
    childMap_.erase(it);
}

string Element::createValidChildName(string name) const {
    // Cleaned before the test, since the cleaned form is the one that must be free.
    name = createValidName(name);
    while (childMap_.count(name))
        name = incrementName(name);
    return name;
}

void Element::copyContentFrom(const ConstElementPtr& source) {
    // The source replaces the old one even when it is empty. Name and category are not copied, and
    // attributes that only this element has remain.
    sourceUri_ = source->sourceUri_;
    for (const string& attrib : source->attributeOrder_)
        setAttribute(attrib, source->getAttribute(attrib));
    for (const ElementPtr& child : source->children_) {
        // A child of the same name is skipped with its whole subtree, not merged.
        if (getChild(child->getName()))
            continue;
        ElementPtr copy = addChildOfCategory(child->getCategory(), child->getName());
        copy->copyContentFrom(child);
    }
}

// Category, name and parent stay, so the emptied element keeps its place in the tree.
void Element::clearContent() {
    sourceUri_.clear();
    attributeMap_.clear();
    attributeOrder_.clear();
    children_.clear();
    childMap_.clear();
}

bool Element::validate(string* message) const {
    bool res = true;
    validateRequire(isValidName(name_), res, message, "Invalid element name");
    for (const ElementPtr& child : children_)
        res = child->validate(message) && res;
    return res;
}

// Only ever lowers res, so a row of checks can share one flag. Without a message the result alone
// is recorded.
void Element::validateRequire(bool expression, bool& res, string* message, const string& errorDesc) const {
    if (expression)
        return;
    res = false;
    if (message)
        *message += errorDesc + ": " + asString() + "\n";
}

string Element::asString() const {
    string res = "<" + category_;
    if (!name_.empty())
        res += " name=\"" + name_ + "\"";
    for (const string& attrib : attributeOrder_)
        res += " " + attrib + "=\"" + getAttribute(attrib) + "\"";
    return res + ">";
}

TypeDefPtr TypedElement::getTypeDef() const {
    // The type is looked up by name in the document; outside a document, or for a type it does not
    // define, the result is null.
    ConstDocumentPtr doc = getDocument();
    return doc ? doc->getTypeDef(getType()) : nullptr;
}

ValuePtr ValueElement::getValue() const {
    if (!hasValue())
        return nullptr;
    // The element keeps no parsed value, so a change of the type alone changes how the same text
    // is read next time.
    return Value::createValueFromStrings(getValueString(), getType());
}

bool ValueElement::validate(string* message) const {
    bool res = true;
    // An empty value text states no value; any other text must parse as the element's type.
    validateRequire(getValueString().empty() || getValue(), res, message, "Invalid value");
    return TypedElement::validate(message) && res;
}

} // namespace MaterialX
