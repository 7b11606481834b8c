/*
 * Exercises the XML client wrappers through gtest: parsing, printing, typed attributes, nested
 * scopes and ownership on move. The tests build their own documents, so no state passes from one
 * to another. A document carries a cursor that scopes move on opening and put back when destroyed,
 * which is why some checks ask the document itself while scopes are alive.
 */
#include "halvex/include/hvxXmlClient.h"

#include <gtest/gtest.h>

using namespace HalvexClient;

namespace {

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST(XmlClient, MalformedTextGivesAnInvalidDocument) {
    // The closing tag of a does not match the open b, so the parse fails. An element count of -1
    // keeps this failure apart from a valid document with 0 elements.
    XmlDocument doc = XmlDocument::parse("<a><b></a>");
    EXPECT_EQ(doc.id(), -1);
    EXPECT_FALSE(doc.isValid());
    EXPECT_EQ(doc.addElement("x"), HVX_XML_NO_DOCUMENT);
    EXPECT_EQ(doc.getNbElements(), -1);
    EXPECT_EQ(doc.copyDocumentToString(), "");
}

TEST(XmlClient, NewDocumentPrintsItsDeclarationUntilClosed) {
    XmlDocument doc = XmlDocument::create();
    EXPECT_TRUE(doc.isValid());
    // The whole string is compared, so with argument 0 not even a line break may follow the
    // declaration.
    EXPECT_EQ(doc.copyDocumentToString(0), kDeclaration);
    EXPECT_EQ(doc.close(), HVX_XML_OK);
    EXPECT_EQ(doc.copyDocumentToString(0), "");
    EXPECT_FALSE(doc.isValid());
}

TEST(XmlClient, BoolAttributesAreExactlyTrue) {
    XmlDocument doc = XmlDocument::parse("<e a=\"true\" b=\"True\" c=\"1\" d=\"false\" n=\"12\"/>");
    XmlElementScope e(doc, "e");
    ASSERT_TRUE(e.isOpen());
    struct Case {
        const char* name;
        bool value;
        bool ok;
    };
    // A present attribute always sets ok, even when its text is not a boolean word: "True" and "1"
    // read as false with ok true. Only the absent name gives ok false.
    for (const Case& c : {Case{"a", true, true}, Case{"b", false, true}, Case{"c", false, true},
                          Case{"d", false, true}, Case{"missing", false, false}}) {
        // Starts as the opposite of the expected flag, so a getter that never writes it fails the
        // check.
        bool ok = !c.ok;
        EXPECT_EQ(e.getBoolAttribute(c.name, &ok), c.value) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
    }
    e.setBoolAttribute("set", true);
    e.setBoolAttribute("unset", false);
    EXPECT_TRUE(e.getBoolAttribute("set"));
    EXPECT_EQ(e.getStringAttribute("unset"), "false");
    bool ok = true;
    EXPECT_EQ(e.getIntAttribute("missing", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(e.getIntAttribute("n", &ok), 12);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(e.hasAttribute("a"));
    EXPECT_FALSE(e.hasAttribute("missing"));
}

TEST(XmlClient, ScopesNestLikeTheCursor) {
    XmlDocument doc = XmlDocument::parse("<root><a><b>inner</b></a></root>");
    {
        XmlElementScope root(doc, "root");
        {
            // The inner block destroys the failed scope before "a" is opened, so a destructor
            // stepping out without having stepped in would upset the checks below.
            XmlElementScope missing(root, "nothing");
            EXPECT_FALSE(missing.isOpen());
            EXPECT_EQ(doc.getElementName(), "root");
        }
        XmlElementScope a(root, "a");
        XmlElementScope b(a, "b");
        EXPECT_EQ(doc.getText(), "inner");
        EXPECT_EQ(b.copyElementToString(), "<b>inner</b>");
    }
    EXPECT_EQ(doc.getElementName(), ""); // back at the document node
    EXPECT_EQ(doc.getElementName(0), "root");
}

TEST(XmlClient, TypedAccessors) {
    XmlDocument doc = XmlDocument::create();
    XmlElement::create(doc, "e");
    EXPECT_TRUE(XmlElement::exists(doc, "e"));
    EXPECT_FALSE(XmlElement::exists(doc, "f"));
    XmlElementScope e(doc, "e");
    // A missing attribute compares equal to the type's default value.
    EXPECT_TRUE(XmlAttribute<int32_t>::equals(e, "missing", 0));
    EXPECT_TRUE(XmlAttribute<std::string>::equals(e, "missing", ""));
    XmlAttribute<int32_t>::set(e, "i", -4);
    XmlAttribute<double>::set(e, "d", 0.5);
    XmlAttribute<std::string>::set(e, "s", "text");
    XmlAttribute<const char*>::set(e, "c", "chars");
    int32_t i = 0;
    double d = 0;
    std::string s;
    EXPECT_TRUE(XmlAttribute<int32_t>::get(e, "i", i));
    EXPECT_TRUE(XmlAttribute<double>::get(e, "d", d));
    EXPECT_TRUE(XmlAttribute<std::string>::get(e, "c", s));
    EXPECT_EQ(i, -4);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(s, "chars");
    EXPECT_FALSE(XmlAttribute<std::string>::get(e, "none", s));
    // The string held "chars" before, so a failed get must clear it.
    EXPECT_EQ(s, "");
    EXPECT_TRUE(XmlAttribute<int32_t>::equals(e, "i", -4));
    EXPECT_EQ(XmlText::set(e, std::string("body")), HVX_XML_OK);
    std::string text;
    XmlText::get(e, text);
    EXPECT_EQ(text, "body");
    EXPECT_EQ(e.copyElementToString(), "<e i=\"-4\" d=\"0.5\" s=\"text\" c=\"chars\">body</e>");
    EXPECT_TRUE(e.removeElement("none") == false);
}

TEST(XmlClient, MovedDocumentsCloseOnce) {
    XmlDocument first = XmlDocument::create();
    // Kept before the move, because the moved-from document answers -1.
    const HvxXmlDocumentId id = first.id();
    XmlDocument second = std::move(first);
    EXPECT_EQ(first.id(), -1);
    EXPECT_EQ(second.id(), id);
    XmlDocument third = XmlDocument::create();
    third = std::move(second); // closes third's own document
    EXPECT_TRUE(third.isValid());
    EXPECT_EQ(third.id(), id);
}

} // namespace
