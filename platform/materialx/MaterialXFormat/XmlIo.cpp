/*
 * Converts documents to and from XML through pugixml. A read parses the text, then documentFromXml
 * merges includes and the file's own elements into a scratch copy before replacing the caller's
 * content. Included files come back in through readXIncludeFunction, with parentXIncludes carrying
 * the chain of open files. A write walks the element tree recursively and can fold imported
 * children back into xi:include lines.
 */
#include <MaterialXFormat/XmlIo.h>

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace MaterialX {

const string MTLX_EXTENSION = "mtlx";

namespace {

const string XINCLUDE_TAG = "xi:include";
const string XINCLUDE_NAMESPACE = "xmlns:xi";
const string XINCLUDE_URL = "http://www.w3.org/2001/XInclude";
// The root is depth 0, so 256 levels below it are accepted and the next one throws. This bounds
// the recursion of elementFromXml.
constexpr int MAX_ELEMENT_DEPTH = 256;
// With the default reader, a file adds itself to the chain before its includes are checked.
// Sixteen files can therefore be nested, and an include in the sixteenth throws.
constexpr size_t MAX_INCLUDE_DEPTH = 16;

// Lives for one read. The options pointer is borrowed and may be null when reading from a string.
struct ReadContext {
    FileSearchPath searchPath;
    const XmlReadOptions* options;
    string where; // " in file: ..." or " in string"
};

void elementFromXml(const pugi::xml_node& xmlNode, const ElementPtr& elem, int depth,
                    const ReadContext& ctx) {
    if (depth > MAX_ELEMENT_DEPTH)
        throw ExceptionParseError("Elements nested too deeply" + ctx.where);
    for (const pugi::xml_attribute& attr : xmlNode.attributes()) {
        const string name = attr.name();
        // The name is already given when the element is created, and the namespace declaration is
        // added again by the writer when it is needed.
        if (name != Element::NAME_ATTRIBUTE && name != XINCLUDE_NAMESPACE)
            elem->setAttribute(name, attr.value());
    }
    for (const pugi::xml_node& xmlChild : xmlNode.children()) {
        // Comments and text are dropped here, and the root's includes have been handled by
        // processXIncludes before this runs.
        if (xmlChild.type() != pugi::node_element || xmlChild.name() == XINCLUDE_TAG)
            continue;
        const string category = xmlChild.name();
        const string name = xmlChild.attribute(Element::NAME_ATTRIBUTE.c_str()).value();
        // An unnamed element cannot clash, so it skips the lookup. When an included element wins,
        // the local one is dropped with its attributes and its whole subtree.
        if (ElementPtr previous = name.empty() ? nullptr : elem->getChild(name)) {
            // An element that an include brought in keeps its place; a repeated name within one file is
            // a broken document.
            if (previous->hasSourceUri())
                continue;
            throw ExceptionParseError("Duplicate element name '" + name + "' under '" + elem->getNamePath() +
                                      "'" + ctx.where);
        }
        elementFromXml(xmlChild, elem->addChildOfCategory(category, name), depth + 1, ctx);
    }
}

void processXIncludes(const DocumentPtr& doc, const pugi::xml_node& root, const ReadContext& ctx) {
    const XmlReadOptions defaults;
    // Null options mean the defaults, whose constructor installs readFromXmlFile, so includes are
    // followed unless the caller empties the function.
    const XmlReadOptions& options = ctx.options ? *ctx.options : defaults;
    if (!options.readXIncludeFunction)
        return;
    for (const pugi::xml_node& include : root.children(XINCLUDE_TAG.c_str())) {
        const string href = include.attribute("href").value();
        if (href.empty())
            throw ExceptionParseError("XInclude without a file name" + ctx.where);
        FilePath resolved = ctx.searchPath.find(FilePath(href));
        std::error_code ec;
        // Must be built the same way as the entries readFromXmlFile pushes. The canonical form
        // lets "x/../b.mtlx" and "b.mtlx" count as one file.
        const string key = std::filesystem::weakly_canonical(resolved.asString(), ec).string();
        const StringVec& parents = options.parentXIncludes;
        // If a includes b and b includes a, the chain while reading b is [a, b], so the second a
        // is found and stops the recursion.
        if (std::find(parents.begin(), parents.end(), key) != parents.end())
            throw ExceptionParseError("XInclude cycle detected.");
        if (parents.size() >= MAX_INCLUDE_DEPTH)
            throw ExceptionParseError("XIncludes nested too deeply" + ctx.where);
        DocumentPtr library = createDocument();
        // The nested read extends its own copy of the chain, so two sibling includes may both pull
        // in the same file without being taken for a cycle.
        options.readXIncludeFunction(library, resolved, ctx.searchPath, &options);
        doc->importLibrary(library);
    }
}

void documentFromXml(const DocumentPtr& doc, const pugi::xml_document& xmlDoc, const ReadContext& ctx,
                     const string& sourceUri) {
    pugi::xml_node root = xmlDoc.child(Document::CATEGORY.c_str());
    if (!root)
        throw ExceptionParseError("No materialx root element" + ctx.where);
    // Read into a scratch document so that a failure leaves the caller's document as it was.
    DocumentPtr scratch = doc->copy();
    if (!sourceUri.empty())
        scratch->setSourceUri(sourceUri);
    // Includes go first so that elementFromXml finds their elements already in place and can skip
    // local ones of the same name. The upgrade follows both, when the content is complete.
    processXIncludes(scratch, root, ctx);
    elementFromXml(root, scratch, 0, ctx);
    if (!ctx.options || ctx.options->upgradeVersion)
        scratch->upgradeVersion();
    // Parse and include errors are thrown above this point; only now does the caller's document
    // change.
    doc->clearContent();
    doc->copyContentFrom(scratch);
}

void checkXmlName(const string& name, const string& what) {
    // isValidName accepts an empty name and leading digits, which XML does not, so "2d" is refused
    // here. pugixml does not check names itself.
    if (name.empty() || !isValidName(name) || (name[0] >= '0' && name[0] <= '9'))
        throw Exception("Invalid " + what + " for XML: '" + name + "'");
}

void elementToXml(const ConstElementPtr& elem, pugi::xml_node& xmlNode, const XmlWriteOptions& options,
                  const string& docSourceUri) {
    // The name goes out as an attribute value, which pugixml escapes, so it needs no check. A
    // document's own name is not written.
    if (!elem->getName().empty() && !elem->isA<Document>())
        xmlNode.append_attribute(Element::NAME_ATTRIBUTE.c_str()) = elem->getName().c_str();
    for (const string& attrib : elem->getAttributeNames()) {
        checkXmlName(attrib, "attribute name");
        xmlNode.append_attribute(attrib.c_str()) = elem->getAttribute(attrib).c_str();
    }
    // Kept per parent: three children imported from one file give a single include line, written
    // where the first of them stood.
    StringSet included;
    for (const ElementPtr& child : elem->getChildren()) {
        // The predicate comes before the include test, so a file whose children are all filtered
        // out leaves no include line.
        if (options.elementPredicate && !options.elementPredicate(child))
            continue;
        // Children that carry the document's own URI belong to this file and are written in full.
        if (options.writeXIncludeEnable && child->hasSourceUri() && child->getSourceUri() != docSourceUri) {
            if (included.insert(child->getSourceUri()).second) {
                if (!xmlNode.attribute(XINCLUDE_NAMESPACE.c_str()))
                    xmlNode.append_attribute(XINCLUDE_NAMESPACE.c_str()) = XINCLUDE_URL.c_str();
                xmlNode.append_child(XINCLUDE_TAG.c_str()).append_attribute("href") =
                    child->getSourceUri().c_str();
            }
            continue;
        }
        checkXmlName(child->getCategory(), "element category");
        pugi::xml_node xmlChild = xmlNode.append_child(child->getCategory().c_str());
        elementToXml(child, xmlChild, options, docSourceUri);
    }
}

void documentToXml(const DocumentPtr& doc, pugi::xml_document& xmlDoc, const XmlWriteOptions* writeOptions) {
    const XmlWriteOptions defaults;
    pugi::xml_node root = xmlDoc.append_child(Document::CATEGORY.c_str());
    // The document's own URI goes down the whole recursion, so children at every depth are
    // compared with it.
    elementToXml(doc, root, writeOptions ? *writeOptions : defaults, doc->getSourceUri());
}

} // namespace

XmlReadOptions::XmlReadOptions() : readXIncludeFunction(readFromXmlFile) {}

void readFromXmlFile(DocumentPtr doc, FilePath filename, FileSearchPath searchPath,
                     const XmlReadOptions* readOptions) {
    const FilePath resolved = searchPath.find(filename);
    const string path = resolved.asString();
    if (!resolved.exists() || resolved.isDirectory())
        throw ExceptionFileMissing("Failed to open file for reading: " + path);
    pugi::xml_document xmlDoc;
    pugi::xml_parse_result result = xmlDoc.load_file(path.c_str());
    if (!result) {
        // Opening can still fail after the check above, for example for lack of read permission.
        if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error)
            throw ExceptionFileMissing("Failed to open file for reading: " + path);
        throw ExceptionParseError("XML parse error in file: " + path + " (" + result.description() + ")");
    }
    // Working on a copy keeps the path pushed below out of the caller's options.
    XmlReadOptions options = readOptions ? *readOptions : XmlReadOptions();
    std::error_code ec;
    // Has to happen before documentFromXml, or a file that includes itself would not be recognised
    // at the first step.
    options.parentXIncludes.push_back(std::filesystem::weakly_canonical(path, ec).string());
    // Includes are looked for beside the including file first.
    searchPath.prepend(resolved.getParentPath());
    documentFromXml(doc, xmlDoc, ReadContext{searchPath, &options, " in file: " + path}, path);
}

void readFromXmlString(DocumentPtr doc, const string& str, const FileSearchPath& searchPath,
                       const XmlReadOptions* readOptions) {
    pugi::xml_document xmlDoc;
    pugi::xml_parse_result result = xmlDoc.load_buffer(str.data(), str.size());
    if (!result)
        throw ExceptionParseError(string("XML parse error in string (") + result.description() + ")");
    // A string has no folder of its own, so nothing is prepended and its includes are looked up
    // through the given search path alone.
    documentFromXml(doc, xmlDoc, ReadContext{searchPath, readOptions, " in string"}, EMPTY_STRING);
}

void writeToXmlFile(DocumentPtr doc, const FilePath& filename, const XmlWriteOptions* writeOptions) {
    pugi::xml_document xmlDoc;
    // The tree is complete before the file is opened, so an invalid name throws without touching
    // an existing file.
    documentToXml(doc, xmlDoc, writeOptions);
    if (!xmlDoc.save_file(filename.asString().c_str(), "  "))
        throw ExceptionFileMissing("Failed to open file for writing: " + filename.asString());
}

string writeToXmlString(DocumentPtr doc, const XmlWriteOptions* writeOptions) {
    pugi::xml_document xmlDoc;
    documentToXml(doc, xmlDoc, writeOptions);
    std::ostringstream stream;
    xmlDoc.save(stream, "  ");
    return stream.str();
}

} // namespace MaterialX
