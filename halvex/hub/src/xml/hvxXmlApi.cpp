// XML documents held by the hub and named by id. Each call takes its own reference to the document,
// so a close on another thread never pulls a document from under a running call; the registry's
// mutex is held only for the map operation itself.

#include "halvex/include/hvxXmlApi.h"

#include "halvex/hub/src/api/exportFrame.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

using namespace Corvane;

namespace {

// Registered while the program's statics are set up. Of the exports below, createDocument and
// parseDocument pass this level to runExport; the others pass null. The parse error lines use it
// as well.
const LgTraceLevel* const kXmlLevel = registerTraceLevel("HvxXmlApi", __FILE__);

// Typed int32_t so that lambdas with several returns deduce one type: these constants then match
// the int32_t that onDocument, onElement and print give back.
constexpr int32_t kOk = HVX_XML_OK;
constexpr int32_t kNotFound = HVX_XML_NOT_FOUND;
constexpr int32_t kNoDocument = HVX_XML_NO_DOCUMENT;
constexpr int32_t kBadArgument = HVX_XML_BAD_ARGUMENT;

// The tree and the cursor into it. The cursor starts at the address of the document member inside
// the same object, so an XmlDoc must stay where it was built; the shared pointers in the registry
// see to that.
struct XmlDoc {
    tinyxml2::XMLDocument document{true, tinyxml2::PRESERVE_WHITESPACE};
    tinyxml2::XMLNode* current = &document; // the document node or one of its elements
};

// Maps ids to shared documents. Dropping an entry ends the registry's share alone: a call that got
// the pointer from find() earlier finishes on a living document, and the last holder frees it.
class DocumentRegistry {
public:
    HvxXmlDocumentId add(std::shared_ptr<XmlDoc> doc) {
        std::lock_guard lock(m_mutex);
        // Incremented before use, so the first id is 1 and a closed id is not handed out again. A
        // stale id therefore finds nothing instead of a newer document, and -1 stays free to mean
        // failure.
        const HvxXmlDocumentId id = ++m_lastId;
        m_documents.emplace(id, std::move(doc));
        return id;
    }
    std::shared_ptr<XmlDoc> find(HvxXmlDocumentId id) {
        std::lock_guard lock(m_mutex);
        const auto it = m_documents.find(id);
        return it == m_documents.end() ? nullptr : it->second;
    }
    bool remove(HvxXmlDocumentId id) {
        // Must stay declared above the lock. Locals are destroyed in reverse order, so the mutex
        // is released first and freeing a large tree does not hold up calls on other documents.
        std::shared_ptr<XmlDoc> removed; // destroyed after the unlock
        std::lock_guard lock(m_mutex);
        const auto it = m_documents.find(id);
        if (it == m_documents.end())
            return false;
        removed = std::move(it->second);
        m_documents.erase(it);
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<HvxXmlDocumentId, std::shared_ptr<XmlDoc>> m_documents;
    HvxXmlDocumentId m_lastId = 0;
};

DocumentRegistry& documents() {
    // A function-local static is built on first use, and the language makes that first use safe
    // when several threads arrive together.
    static DocumentRegistry registry;
    return registry;
}

// Runs op on the document, or returns kNoDocument for an unknown id. The local shared pointer
// keeps the tree alive until op returns, even if the id is closed meanwhile. No lock is held while
// op runs, so callers must keep calls on one document from overlapping.
template <class Op>
int32_t onDocument(HvxXmlDocumentId id, Op op) {
    const std::shared_ptr<XmlDoc> doc = documents().find(id);
    return doc ? op(*doc) : kNoDocument;
}

// As onDocument, for calls that need the cursor on an element.
template <class Op>
int32_t onElement(HvxXmlDocumentId id, Op op) {
    return onDocument(id, [&](XmlDoc& doc) {
        // ToElement() gives null for the document node, where a new or freshly parsed document
        // starts. Attribute and text calls made before any openElement thus end in kNotFound.
        tinyxml2::XMLElement* element = doc.current->ToElement();
        return element ? op(*element) : kNotFound;
    });
}

// The index-th element child matching the name (null or empty: any); a negative index is 0.
tinyxml2::XMLElement* selectChild(tinyxml2::XMLNode& parent, const char* name, int32_t index) {
    // tinyxml2 takes a null name as "any element", whereas an empty string would be compared as a
    // name and match nothing.
    const char* match = name && *name ? name : nullptr;
    tinyxml2::XMLElement* child = parent.FirstChildElement(match);
    // Steps from the first match, so index 2 moves twice and lands on the third match. With three
    // matches, index 3 runs off the end and returns null; a negative index skips the loop and
    // keeps the first.
    for (int32_t k = 0; child && k < index; ++k)
        child = child->NextSiblingElement(match);
    return child;
}

// Serialises the node with its subtree into memory, then copies it into a buffer requested once
// from the caller's allocator. That buffer belongs to the caller and is not freed here. A null
// from the allocator is reported as kNotFound.
int32_t print(const tinyxml2::XMLNode& node, int32_t indent, HvxXml_Allocator allocator, void* userData) {
    // Indent acts as a switch, not a width: 0 prints compactly, and 2 and 8 both give the
    // printer's own line breaks and indentation.
    tinyxml2::XMLPrinter printer(nullptr, indent == 0, 0);
    node.Accept(&printer);
    // The terminating NUL is counted and copied too: a text of 10 bytes asks the allocator for 11.
    const size_t size = std::strlen(printer.CStr()) + 1;
    void* buffer = allocator(userData, size);
    if (!buffer)
        return kNotFound;
    std::memcpy(buffer, printer.CStr(), size);
    return kOk;
}

} // namespace

extern "C" {

// The new document holds just an XML declaration, with the cursor on the document node, so the
// first addElement creates the root element.
HvxXmlDocumentId HvxXml_createDocument(void) {
    return runExport(__func__, kXmlLevel, -1, [] {
        auto doc = std::make_shared<XmlDoc>();
        const HvxXmlDocumentId id = documents().add(doc);
        doc->document.InsertEndChild(doc->document.NewDeclaration());
        return id;
    });
}

// Returns the new id, or -1 when the text does not parse; null and empty text count as parse
// errors in tinyxml2. The parser works on its own copy, so the caller may release the text
// afterwards.
HvxXmlDocumentId HvxXml_parseDocument(const char* text) {
    // The return type is spelled out because the body returns both an id and a plain -1.
    return runExport(__func__, kXmlLevel, -1, [&]() -> HvxXmlDocumentId {
        auto doc = std::make_shared<XmlDoc>();
        const HvxXmlDocumentId id = documents().add(doc); // a failed parse still uses up its id
        if (doc->document.Parse(text) == tinyxml2::XML_SUCCESS)
            return id;
        traceLine(kXmlLevel, "XML Parse error: ", doc->document.ErrorName());
        traceLine(kXmlLevel, "XML Parse error at line ", doc->document.ErrorLineNum(),
                  ", : ", doc->document.ErrorStr());
        documents().remove(id);
        return -1;
    });
}

int32_t HvxXml_closeDocument(HvxXmlDocumentId id) {
    return runExport(__func__, nullptr, kBadArgument,
                     [&] { return documents().remove(id) ? kOk : kNoDocument; });
}

int32_t HvxXml_isDocumentIdValid(HvxXmlDocumentId id) {
    return runExport(__func__, nullptr, 0, [&] { return documents().find(id) ? 1 : 0; });
}

// Moves the cursor down to a direct child of its present node. If no child matches, the cursor
// stays where it was, so a caller can try another name without reopening the path.
int32_t HvxXml_openElement(HvxXmlDocumentId id, const char* name, int32_t index) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        return onDocument(id, [&](XmlDoc& doc) {
            tinyxml2::XMLElement* child = selectChild(*doc.current, name, index);
            if (!child)
                return kNotFound;
            doc.current = child;
            return kOk;
        });
    });
}

int32_t HvxXml_closeElement(HvxXmlDocumentId id) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        return onDocument(id, [](XmlDoc& doc) {
            // The document node is the top and has no parent to move to. Closing the root element
            // is allowed and puts the cursor back on this node.
            if (doc.current == &doc.document)
                return kNotFound;
            doc.current = doc.current->Parent();
            return kOk;
        });
    });
}

// Appends the element as the last child and leaves the cursor on the parent. To fill the new
// element, open it first: if getNbElements for its name now gives 3, its index is 2.
int32_t HvxXml_addElement(HvxXmlDocumentId id, const char* name) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!name)
            return kBadArgument;
        return onDocument(id, [&](XmlDoc& doc) {
            doc.current->InsertEndChild(doc.document.NewElement(name));
            return kOk;
        });
    });
}

int32_t HvxXml_addComment(HvxXmlDocumentId id, const char* text) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!text)
            return kBadArgument;
        return onDocument(id, [&](XmlDoc& doc) {
            doc.current->InsertEndChild(doc.document.NewComment(text));
            return kOk;
        });
    });
}

int32_t HvxXml_removeElement(HvxXmlDocumentId id, const char* name, int32_t index) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        return onDocument(id, [&](XmlDoc& doc) {
            tinyxml2::XMLElement* child = selectChild(*doc.current, name, index);
            if (!child)
                return kNotFound;
            // Deletes the whole subtree, including names, values and texts handed out from it by
            // pointer. The cursor stays valid because it stands on the parent, outside what is
            // deleted.
            doc.current->DeleteChild(child);
            return kOk;
        });
    });
}

// Counts direct children and does not descend into them. The count comes back through the same
// return value as the status codes.
int32_t HvxXml_getNbElements(HvxXmlDocumentId id, const char* name) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        return onDocument(id, [&](XmlDoc& doc) {
            const char* match = name && *name ? name : nullptr;
            int32_t count = 0;
            for (auto* child = doc.current->FirstChildElement(match); child;
                 child = child->NextSiblingElement(match))
                ++count;
            return count;
        });
    });
}

int32_t HvxXml_getElementName(HvxXmlDocumentId id, const char** name, int32_t index) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!name)
            return kBadArgument;
        return onDocument(id, [&](XmlDoc& doc) {
            // Here a negative index asks for the cursor's own name, unlike in selectChild, where
            // it would mean the first child. On the document node the name is null and the call
            // still succeeds.
            if (index < 0) {
                const tinyxml2::XMLElement* element = doc.current->ToElement();
                *name = element ? element->Name() : nullptr;
                return kOk;
            }
            const tinyxml2::XMLElement* child = selectChild(*doc.current, nullptr, index);
            if (!child)
                return kNotFound;
            *name = child->Name();
            return kOk;
        });
    });
}

// The returned pointer refers to storage inside the document. It holds until the attribute is set
// again, its element is removed or the document is freed, so callers should copy what they keep.
int32_t HvxXml_getStringAttribute(HvxXmlDocumentId id, const char* name, const char** value) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!name || !value)
            return kBadArgument;
        return onElement(id, [&](tinyxml2::XMLElement& element) {
            const char* found = element.Attribute(name);
            if (!found)
                return kNotFound;
            *value = found;
            return kOk;
        });
    });
}

int32_t HvxXml_getIntAttribute(HvxXmlDocumentId id, const char* name, int32_t* value) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!name || !value)
            return kBadArgument;
        return onElement(id, [&](tinyxml2::XMLElement& element) {
            // Converted into a local first, so the caller's value is left untouched on failure. A
            // missing attribute and one that is not a number both give kNotFound.
            int converted = 0;
            if (element.QueryIntAttribute(name, &converted) != tinyxml2::XML_SUCCESS)
                return kNotFound;
            *value = converted;
            return kOk;
        });
    });
}

int32_t HvxXml_getDoubleAttribute(HvxXmlDocumentId id, const char* name, double* value) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!name || !value)
            return kBadArgument;
        return onElement(id, [&](tinyxml2::XMLElement& element) {
            double converted = 0;
            // "nan" and "inf" parse, but are no number a caller can use.
            if (element.QueryDoubleAttribute(name, &converted) != tinyxml2::XML_SUCCESS ||
                !std::isfinite(converted))
                return kNotFound;
            *value = converted;
            return kOk;
        });
    });
}

int32_t HvxXml_setStringAttribute(HvxXmlDocumentId id, const char* name, const char* value) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!name || !value)
            return kBadArgument;
        return onElement(id, [&](tinyxml2::XMLElement& element) {
            // Creates the attribute or overwrites it, copying the value. A pointer obtained
            // earlier from getStringAttribute for this name must not be used afterwards.
            element.SetAttribute(name, value);
            return kOk;
        });
    });
}

int32_t HvxXml_setIntAttribute(HvxXmlDocumentId id, const char* name, int32_t value) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!name)
            return kBadArgument;
        return onElement(id, [&](tinyxml2::XMLElement& element) {
            element.SetAttribute(name, static_cast<int>(value));
            return kOk;
        });
    });
}

int32_t HvxXml_setDoubleAttribute(HvxXmlDocumentId id, const char* name, double value) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!name)
            return kBadArgument;
        return onElement(id, [&](tinyxml2::XMLElement& element) {
            element.SetAttribute(name, value);
            return kOk;
        });
    });
}

int32_t HvxXml_getText(HvxXmlDocumentId id, const char** text) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!text)
            return kBadArgument;
        return onElement(id, [&](tinyxml2::XMLElement& element) {
            // Skips leading comments, and then the next child must be text. For
            // <a><!--c-->hi<b/></a> the result is "hi"; for <a><b/>hi</a> it is null, with kOk in
            // both cases.
            const tinyxml2::XMLNode* child = element.FirstChild();
            while (child && child->ToComment())
                child = child->NextSibling();
            const tinyxml2::XMLText* found = child ? child->ToText() : nullptr;
            *text = found ? found->Value() : nullptr;
            return kOk;
        });
    });
}

int32_t HvxXml_setText(HvxXmlDocumentId id, const char* text) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!text)
            return kBadArgument;
        return onElement(id, [&](tinyxml2::XMLElement& element) {
            // Replaces the first text child wherever it stands among the children, leaving
            // elements, comments and further texts in place. Without one, a new text node is
            // appended after the existing children.
            for (tinyxml2::XMLNode* child = element.FirstChild(); child; child = child->NextSibling()) {
                if (child->ToText()) {
                    child->SetValue(text);
                    return kOk;
                }
            }
            element.InsertEndChild(element.GetDocument()->NewText(text));
            return kOk;
        });
    });
}

int32_t HvxXml_copyDocumentToString(HvxXmlDocumentId id, int32_t indent, HvxXml_Allocator allocator,
                                    void* userData) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!allocator)
            return kBadArgument;
        // Prints from the document node whatever the cursor's position, so the declaration and
        // top-level comments are included; copyElementToString prints just the cursor's element
        // and its subtree.
        return onDocument(id, [&](XmlDoc& doc) { return print(doc.document, indent, allocator, userData); });
    });
}

int32_t HvxXml_copyElementToString(HvxXmlDocumentId id, int32_t indent, HvxXml_Allocator allocator,
                                   void* userData) {
    return runExport(__func__, nullptr, kBadArgument, [&] {
        if (!allocator)
            return kBadArgument;
        return onElement(
            id, [&](tinyxml2::XMLElement& element) { return print(element, indent, allocator, userData); });
    });
}

} // extern "C"
