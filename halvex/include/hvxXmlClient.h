/*
 * The objects here carry no tree position of their own: they hold a document id, and the hub keeps
 * one cursor per document that they share. A caller creates or parses an XmlDocument, tests
 * isValid, and nests XmlElementScope objects to move the cursor down and back up, while the
 * XmlNode methods read or write at the place it has reached. Text from the C functions is copied
 * into std::string before a method returns, so results outlive later edits and the document
 * itself. The XmlAttribute, XmlElement and XmlText helpers add no state and go through the same
 * methods.
 */
#pragma once
// Value classes over the hub's XML documents, compiled into clients: an owning document, a scope that
// keeps an element open for a block, and typed attribute accessors. Failures show as false, 0, 0.0 or
// an empty string; nothing here throws of its own accord.

#include "halvex/include/hvxXmlApi.h"

#include <cstring>
#include <string>
#include <vector>

namespace HalvexClient {

// The document operations, applied to the held id at the document's cursor.
class XmlNode {
public:
    HvxXmlDocumentId id() const { return m_id; }
    bool isValid() const { return HvxXml_isDocumentIdValid(m_id) == 1; }
    int32_t close() { return HvxXml_closeDocument(m_id); }

    int32_t addElement(const char* name) { return HvxXml_addElement(m_id, name); }
    int32_t addComment(const char* text) { return HvxXml_addComment(m_id, text); }
    // No matching child, a dead id and a bad argument all read as false.
    bool removeElement(const char* name, int32_t index = 0) {
        return HvxXml_removeElement(m_id, name, index) == 0;
    }
    int32_t getNbElements(const char* name = nullptr) const { return HvxXml_getNbElements(m_id, name); }
    std::string getElementName(int32_t index = -1) const {
        const char* name = nullptr;
        return HvxXml_getElementName(m_id, &name, index) == 0 && name ? name : "";
    }

    std::string getStringAttribute(const char* name, bool* ok = nullptr) const {
        const char* value = nullptr;
        // A missing attribute and one holding empty text both return an empty string; only ok
        // tells them apart.
        const bool found = report(HvxXml_getStringAttribute(m_id, name, &value), ok);
        return found && value ? value : "";
    }
    int32_t getIntAttribute(const char* name, bool* ok = nullptr) const {
        int32_t value = 0;
        // A stored 0 and a failed read look the same unless the caller passes ok.
        return report(HvxXml_getIntAttribute(m_id, name, &value), ok) ? value : 0;
    }
    double getDoubleAttribute(const char* name, bool* ok = nullptr) const {
        double value = 0.0;
        return report(HvxXml_getDoubleAttribute(m_id, name, &value), ok) ? value : 0.0;
    }
    // True only for the exact text "true"; ok tells whether the attribute exists.
    bool getBoolAttribute(const char* name, bool* ok = nullptr) const {
        // Texts such as "1" or "TRUE" give false with ok set to true, so ok does not say that the
        // text was a proper boolean.
        return getStringAttribute(name, ok) == "true";
    }
    bool hasAttribute(const char* name) const {
        const char* value = nullptr;
        // The value is ignored, so an attribute with empty text counts as present.
        return HvxXml_getStringAttribute(m_id, name, &value) == 0;
    }
    std::string getText() const {
        const char* text = nullptr;
        return HvxXml_getText(m_id, &text) == 0 && text ? text : "";
    }

    int32_t setStringAttribute(const char* name, const char* value) {
        return HvxXml_setStringAttribute(m_id, name, value);
    }
    int32_t setIntAttribute(const char* name, int32_t value) {
        return HvxXml_setIntAttribute(m_id, name, value);
    }
    int32_t setDoubleAttribute(const char* name, double value) {
        return HvxXml_setDoubleAttribute(m_id, name, value);
    }
    int32_t setBoolAttribute(const char* name, bool value) {
        // Writes the same words that getBoolAttribute compares with, so the two must change
        // together.
        return HvxXml_setStringAttribute(m_id, name, value ? "true" : "false");
    }
    int32_t setText(const char* text) { return HvxXml_setText(m_id, text); }

    std::string copyDocumentToString(int32_t indent = 0) const {
        std::vector<char> bytes;
        // printed takes bytes by reference and so sees the filled buffer whichever argument is
        // evaluated first; by value, it could copy the vector while still empty.
        return printed(HvxXml_copyDocumentToString(m_id, indent, &grow, &bytes), bytes);
    }
    std::string copyElementToString(int32_t indent = 0) const {
        std::vector<char> bytes;
        return printed(HvxXml_copyElementToString(m_id, indent, &grow, &bytes), bytes);
    }

protected:
    explicit XmlNode(HvxXmlDocumentId id) : m_id(id) {}
    // Protected and not virtual, so a document cannot be deleted through an XmlNode pointer and
    // miss its close.
    ~XmlNode() = default;
    XmlNode(const XmlNode&) = default;
    XmlNode& operator=(const XmlNode&) = default;

    HvxXmlDocumentId m_id;

private:
    static bool report(int32_t status, bool* ok) {
        if (ok)
            *ok = status == 0;
        return status == 0;
    }
    static void* grow(void* userData, uint64_t size) {
        auto* bytes = static_cast<std::vector<char>*>(userData);
        // The buffer belongs to the calling copy method's local vector, which outlives the C call
        // that fills it.
        bytes->assign(size, '\0');
        return bytes->data();
    }
    static std::string printed(int32_t status, const std::vector<char>& bytes) {
        if (status != 0 || bytes.empty())
            return {};
        // The buffer includes the terminator: a text of 4 characters arrives as 5 bytes and
        // strnlen cuts it back to 4, never searching past the buffer.
        return std::string(bytes.data(), ::strnlen(bytes.data(), bytes.size()));
    }
};

// Owns one document and closes it when destroyed. Movable, not copyable: a copy would close the
// same document twice.
class XmlDocument : public XmlNode {
public:
    static XmlDocument create() { return XmlDocument(HvxXml_createDocument()); }
    // Holds -1 when the text does not parse.
    static XmlDocument parse(const char* text) { return XmlDocument(HvxXml_parseDocument(text)); }

    // The source is left with -1, so the moved id is closed once, by its new owner.
    XmlDocument(XmlDocument&& other) noexcept : XmlNode(other.m_id) { other.m_id = -1; }
    XmlDocument& operator=(XmlDocument&& other) noexcept {
        // Without this test, self-assignment would close the document and then replace its id with
        // -1.
        if (&other != this) {
            HvxXml_closeDocument(m_id);
            m_id = other.m_id;
            other.m_id = -1;
        }
        return *this;
    }
    ~XmlDocument() { HvxXml_closeDocument(m_id); }

private:
    explicit XmlDocument(HvxXmlDocumentId id) : XmlNode(id) {}
};

// Enters a child element of the current node for its lifetime. Scopes of one document close in the
// reverse order of their creation.
class XmlElementScope : public XmlNode {
public:
    // Only the id is taken from parent. The child is looked up under the cursor's present element,
    // so a scope built from the document while another scope is open searches inside that open
    // element.
    XmlElementScope(const XmlNode& parent, const char* name, int32_t index = 0)
        : XmlNode(parent.id()), m_opened(HvxXml_openElement(m_id, name, index) == 0) {}
    ~XmlElementScope() {
        // After a failed open the cursor has not moved, and closing here would leave the enclosing
        // element instead.
        if (m_opened)
            HvxXml_closeElement(m_id);
    }
    // A copy would step the cursor up twice for one step down. Deleting it also rules out moves,
    // which ties a scope to its block.
    XmlElementScope(const XmlElementScope&) = delete;
    XmlElementScope& operator=(const XmlElementScope&) = delete;

    // Test this before using the scope: after a failed open its methods still act, but on the
    // element that was already current.
    bool isOpen() const { return m_opened; }

private:
    bool m_opened;
};

// Typed accessors, each taking the document or scope first.
template <class T>
struct XmlAttribute;

// The general template has no definition, so using a type without a specialisation fails to
// compile.
template <>
struct XmlAttribute<int32_t> {
    static bool get(const XmlNode& doc, const char* name, int32_t& out) {
        bool ok = false;
        // out is overwritten with 0 on failure, so a default placed there beforehand does not
        // survive.
        out = doc.getIntAttribute(name, &ok);
        return ok;
    }
    static bool set(XmlNode& doc, const char* name, int32_t value) {
        return doc.setIntAttribute(name, value), true;
    }
    // A missing attribute counts as 0.
    static bool equals(const XmlNode& doc, const char* name, int32_t value) {
        return doc.getIntAttribute(name) == value;
    }
};

template <>
struct XmlAttribute<double> {
    static bool get(const XmlNode& doc, const char* name, double& out) {
        bool ok = false;
        out = doc.getDoubleAttribute(name, &ok);
        return ok;
    }
    static bool set(XmlNode& doc, const char* name, double value) {
        return doc.setDoubleAttribute(name, value), true;
    }
};

template <>
struct XmlAttribute<std::string> {
    static bool get(const XmlNode& doc, const char* name, std::string& out) {
        bool ok = false;
        out = doc.getStringAttribute(name, &ok);
        return ok;
    }
    static bool set(XmlNode& doc, const char* name, const std::string& value) {
        return doc.setStringAttribute(name, value.c_str()), true;
    }
    // A missing attribute counts as the empty string.
    static bool equals(const XmlNode& doc, const char* name, const std::string& value) {
        return doc.getStringAttribute(name) == value;
    }
};

template <>
struct XmlAttribute<const char*> {
    static bool set(XmlNode& doc, const char* name, const char* value) {
        return doc.setStringAttribute(name, value), true;
    }
};

struct XmlElement {
    // A null name asks whether there is any element child at all.
    static bool exists(const XmlNode& doc, const char* name) { return doc.getNbElements(name) > 0; }
    static bool create(XmlNode& doc, const char* name) { return doc.addElement(name), true; }
};

struct XmlText {
    static void get(const XmlNode& doc, std::string& out) { out = doc.getText(); }
    static int32_t set(XmlNode& doc, const std::string& text) { return doc.setText(text.c_str()); }
    static int32_t set(XmlNode& doc, const char* text) { return doc.setText(text); }
};

} // namespace HalvexClient
