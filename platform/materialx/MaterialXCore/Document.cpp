/*
 * Builds, copies, merges and upgrades whole documents on top of the child and attribute operations
 * of Element. createDocument runs initialize because the constructor sets no version. Import and
 * copy both rest on copyContentFrom, which adds to what is there, so copy has to empty its target
 * first.
 */
#include <MaterialXCore/Document.h>

namespace MaterialX {

const string Document::CATEGORY = "materialx";

namespace {

void collectSourceUris(const ConstElementPtr& elem, const string& own, StringSet& uris) {
    for (const ElementPtr& child : elem->getChildren()) {
        if (child->hasSourceUri() && child->getSourceUri() != own)
            uris.insert(child->getSourceUri());
        collectSourceUris(child, own, uris);
    }
}

void upgradeParameters(const ElementPtr& elem) {
    // A copy of the list, because changeChildCategory removes and inserts in the live one while
    // this loop runs.
    const std::vector<ElementPtr> children = elem->getChildren();
    for (ElementPtr child : children) {
        // The replacement takes over the variable, so the descent goes on in the element now in
        // the tree and not in the detached one.
        if (child->getCategory() == "parameter")
            child = elem->changeChildCategory(child, Input::CATEGORY);
        upgradeParameters(child);
    }
}

} // namespace

void Document::initialize() {
    clearContent();
    setVersionIntegers(MATERIALX_MAJOR_VERSION, MATERIALX_MINOR_VERSION);
}

DocumentPtr Document::copy() const {
    DocumentPtr doc = createDocument();
    // Drops the version that createDocument set; otherwise a source without a version attribute
    // would get one in its copy.
    doc->clearContent();
    doc->copyContentFrom(getSelf());
    return doc;
}

void Document::importLibrary(const ConstDocumentPtr& library) {
    if (!library)
        return;
    for (const ElementPtr& child : library->getChildren()) {
        if (child->getCategory().empty())
            throw Exception("Trying to import child without a category: " + child->getName());
        // The element already here wins and is not merged, so the order of imports decides between
        // equal names.
        if (getChild(child->getName()))
            continue;
        ElementPtr copy = addChildOfCategory(child->getCategory(), child->getName());
        copy->copyContentFrom(child);
        // Once moved, the copy would inherit from this document, so what it inherited from the
        // library is written onto it, unless it states its own.
        if (!copy->hasSourceUri() && library->hasSourceUri())
            copy->setSourceUri(library->getSourceUri());
        if (!copy->hasColorSpace() && library->hasColorSpace())
            copy->setColorSpace(library->getColorSpace());
    }
}

StringSet Document::getReferencedSourceUris() const {
    StringSet uris;
    collectSourceUris(getSelf(), getSourceUri(), uris);
    return uris;
}

NodeDefPtr Document::addNodeDef(const string& name, const string& type, const string& node) {
    NodeDefPtr nodeDef = addChild<NodeDef>(name);
    // The type goes to an output named "out", because validate rejects a type attribute on the
    // definition itself.
    if (!type.empty())
        nodeDef->addOutput("out", type);
    if (!node.empty())
        nodeDef->setNodeString(node);
    return nodeDef;
}

std::vector<NodeDefPtr> Document::getMatchingNodeDefs(const string& nodeName) const {
    std::vector<NodeDefPtr> res;
    for (const NodeDefPtr& nodeDef : getNodeDefs())
        if (nodeDef->getNodeString() == nodeName)
            res.push_back(nodeDef);
    return res;
}

std::pair<int, int> Document::getVersionIntegers() const {
    if (!hasVersionString())
        return {MATERIALX_MAJOR_VERSION, MATERIALX_MINOR_VERSION};
    return Element::getVersionIntegers();
}

void Document::upgradeVersion() {
    auto [major, minor] = getVersionIntegers();
    // 1.37 goes on to the upgrade and 1.38 stops here. A version text that cannot be read counts
    // as (0, 0) and stops at the major number.
    if (major != MATERIALX_MAJOR_VERSION || minor >= MATERIALX_MINOR_VERSION)
        return;
    upgradeParameters(getSelf());
    setVersionIntegers(MATERIALX_MAJOR_VERSION, MATERIALX_MINOR_VERSION);
}

DocumentPtr createDocument() {
    DocumentPtr doc = std::make_shared<Document>(nullptr, EMPTY_STRING);
    doc->initialize();
    return doc;
}

} // namespace MaterialX
