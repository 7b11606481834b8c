/*
 * Drives the C functions of the XML API through document ids and checks their status codes, the
 * printed text and what stays untouched after a refusal. Each document has a cursor that starts at
 * the document node and moves when elements are opened and closed, so the order of calls decides
 * which element a later call reads, changes or prints. Many tests let a small owner type close the
 * document and compare results through a print helper, whose callback supplies the buffer. Parsing
 * is also checked through captured trace lines, and printed files through xmllint.
 */
#include "halvex/include/hvxXmlApi.h"

#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

using namespace halvex_test;

namespace {

// Passed as userData to the print callbacks. It owns the buffer the API writes into, so it must
// outlive the print call; requested keeps the size from the latest request.
struct Printed {
    std::string text;
    uint64_t requested = 0;
    int calls = 0;
};

// The API states the size it needs, terminator included, and writes into the returned storage. The
// pointer holds as long as text is not resized.
void* intoPrinted(void* userData, uint64_t size) {
    auto* printed = static_cast<Printed*>(userData);
    ++printed->calls;
    printed->requested = size;
    // Filled with a byte other than zero, so a terminator that was never written is noticed.
    printed->text.assign(size, '\x7f');
    return printed->text.data();
}

// Stands for a caller that cannot supply a buffer; the count shows that it was asked.
void* refuse(void* userData, uint64_t) {
    ++static_cast<Printed*>(userData)->calls;
    return nullptr;
}

// The printed text (without its terminator); empty when printing did not succeed.
std::string print(HvxXmlDocumentId id, int32_t indent = 0, bool element = false) {
    Printed printed;
    const int32_t status = element ? HvxXml_copyElementToString(id, indent, intoPrinted, &printed)
                                   : HvxXml_copyDocumentToString(id, indent, intoPrinted, &printed);
    if (status != HVX_XML_OK)
        return {};
    EXPECT_EQ(printed.text.back(), '\0');
    // Drops just the last byte. A zero earlier in the text would stay and make the caller's
    // comparison fail.
    printed.text.pop_back();
    return printed.text;
}

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Owns one document id for a test.
struct Doc {
    explicit Doc(const char* text) : id(HvxXml_parseDocument(text)) {}
    Doc() : id(HvxXml_createDocument()) {}
    ~Doc() { HvxXml_closeDocument(id); }
    // A Doc must not be copied, since both copies would close the same id.
    HvxXmlDocumentId id;
};

TEST(XmlDocuments, IdsComeFromOneCounterAndFailedParsesUseTheirsUp) {
    const HvxXmlDocumentId first = HvxXml_createDocument();
    ASSERT_GT(first, 0);
    // The failed parse returns -1 but still consumes a number: if first is 5, this one takes 6 and
    // the next document gets 7.
    EXPECT_EQ(HvxXml_parseDocument("<broken"), -1);
    const HvxXmlDocumentId third = HvxXml_parseDocument("<ok/>");
    EXPECT_EQ(third, first + 2);
    EXPECT_EQ(HvxXml_isDocumentIdValid(first + 1), 0);
    EXPECT_EQ(HvxXml_isDocumentIdValid(third), 1);
    EXPECT_EQ(HvxXml_closeDocument(first), HVX_XML_OK);
    // A closed id is gone for good, so a second close is reported instead of passing silently.
    EXPECT_EQ(HvxXml_closeDocument(first), HVX_XML_NO_DOCUMENT);
    EXPECT_EQ(HvxXml_isDocumentIdValid(first), 0);
    EXPECT_EQ(HvxXml_addElement(first, "a"), HVX_XML_NO_DOCUMENT);
    EXPECT_EQ(HvxXml_getNbElements(first, nullptr), HVX_XML_NO_DOCUMENT);
    EXPECT_EQ(HvxXml_closeDocument(third), HVX_XML_OK);
    EXPECT_EQ(HvxXml_isDocumentIdValid(-1), 0);
}

TEST(XmlDocuments, NewDocumentPrintsItsDeclaration) {
    Doc doc;
    Printed printed;
    ASSERT_EQ(HvxXml_copyDocumentToString(doc.id, 0, intoPrinted, &printed), HVX_XML_OK);
    // The declaration has 38 characters, so 39 bytes are requested with the terminator.
    EXPECT_EQ(printed.requested, std::strlen(kDeclaration) + 1);
    EXPECT_STREQ(printed.text.c_str(), kDeclaration);
}

struct ParseCase {
    const char* name;
    const char* text;
    bool parses;
};

// googletest finds this overload by argument type and names the case in its messages instead of
// dumping the struct.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlParse, MalformedTextLeavesNoDocument) {
    const ParseCase& c = GetParam();
    // Has to exist before the parse, or the lines written by it would be missed.
    TraceCapture trace("HvxXmlApi");
    const HvxXmlDocumentId id = HvxXml_parseDocument(c.text);
    EXPECT_EQ(id > 0, c.parses);
    const std::vector<std::string> lines = trace.printLines();
    if (c.parses) {
        EXPECT_TRUE(lines.empty());
        HvxXml_closeDocument(id);
    } else {
        // Stops the test here when the count is wrong, because the checks below index both lines.
        // Null and empty input must produce the same pair of lines as broken markup.
        ASSERT_EQ(lines.size(), 2u);
        // rfind with position 0 can match only at the start, so a result of 0 means the line
        // begins with this text.
        EXPECT_EQ(lines[0].rfind("XML Parse error: XML_", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("XML Parse error at line ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(", : "), std::string::npos);
    }
}

// nested(2) gives "<d><d></d></d>". The result is well formed at any depth, so depth alone can be
// the reason for a refusal.
std::string nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<d>";
        close += "</d>";
    }
    return open + close;
}

// ParseCase stores only a pointer, so the deep text needs an object that lives until the tests
// have run; c_str() of a temporary would dangle.
const std::string kDeep = nested(1000);

// Text without an element is refused, while two root elements after a byte order mark are
// accepted. The case names become part of the test names, where googletest allows only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlParse,
    ::testing::Values(ParseCase{"null", nullptr, false}, ParseCase{"empty", "", false},
                      ParseCase{"whitespace", "   \n", false}, ParseCase{"truncated", "<a><b></b>", false},
                      ParseCase{"mismatched", "<a></b>", false},
                      ParseCase{"bad_attribute", "<a x=1/>", false},
                      ParseCase{"unclosed_comment", "<a><!-- x</a>", false},
                      ParseCase{"text_only", "just text", false},
                      ParseCase{"nesting_beyond_the_limit", kDeep.c_str(), false},
                      ParseCase{"well_formed", "<?xml version=\"1.0\"?><a x=\"1\"><!--c--><b/>t</a>", true},
                      ParseCase{"two_roots_and_bom", "\xef\xbb\xbf<a/><b/>", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlCursor, OpenCloseAndSelectionByNameAndIndex) {
    Doc doc("<root><a n=\"0\"/>text<b/><!--c--><a n=\"1\"/><a n=\"2\"/></root>");
    EXPECT_EQ(HvxXml_closeElement(doc.id), HVX_XML_NOT_FOUND); // already at the document node
    const char* name = "unchanged";
    // Index -1 asks for the name of the element at the cursor. The document node has none, so the
    // call succeeds and overwrites the pointer with null.
    EXPECT_EQ(HvxXml_getElementName(doc.id, &name, -1), HVX_XML_OK);
    EXPECT_EQ(name, nullptr);
    ASSERT_EQ(HvxXml_openElement(doc.id, "root", 0), HVX_XML_OK);
    EXPECT_EQ(HvxXml_getElementName(doc.id, &name, -1), HVX_XML_OK);
    EXPECT_STREQ(name, "root");

    struct Count {
        const char* name;
        int32_t expected;
    };
    // Null and "" both match every child element: three a and one b make 4, with the text and the
    // comment left out. Names are case-sensitive, so "A" finds nothing.
    for (const Count& c : {Count{nullptr, 4}, Count{"", 4}, Count{"a", 3}, Count{"b", 1}, Count{"A", 0}})
        EXPECT_EQ(HvxXml_getNbElements(doc.id, c.name), c.expected) << (c.name ? c.name : "null");

    struct Select {
        const char* name;
        int32_t index;
        int32_t status;
        int32_t n; // the n attribute of the selected element
    };
    // The index counts only matching elements. The children are a0, b, a1, a2, so "a" with index 2
    // and null with index 3 both reach n=2, while "" with index 1 reaches b, which has no n. A
    // negative index selects the first match.
    for (const Select& s :
         {Select{"a", 0, 0, 0}, Select{"a", 2, 0, 2}, Select{"a", -5, 0, 0}, Select{"a", 3, 1, -1},
          Select{nullptr, 3, 0, 2}, Select{"", 1, 0, -1}, Select{nullptr, 4, 1, -1}}) {
        const int32_t status = HvxXml_openElement(doc.id, s.name, s.index);
        EXPECT_EQ(status, s.status) << (s.name ? s.name : "null") << " " << s.index;
        if (status != HVX_XML_OK) {
            EXPECT_EQ(HvxXml_getElementName(doc.id, &name, -1), HVX_XML_OK);
            EXPECT_STREQ(name, "root"); // the cursor stayed
            continue;
        }
        // Reset for each case, because a failed read leaves the value alone; b therefore yields
        // -1.
        int32_t n = -1;
        HvxXml_getIntAttribute(doc.id, "n", &n);
        EXPECT_EQ(n, s.n);
        EXPECT_EQ(HvxXml_closeElement(doc.id), HVX_XML_OK);
    }
    // An index from 0 up names a child of the cursor's element without moving there.
    EXPECT_EQ(HvxXml_getElementName(doc.id, &name, 1), HVX_XML_OK);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(HvxXml_getElementName(doc.id, &name, 9), HVX_XML_NOT_FOUND);
}

TEST(XmlCursor, AddingLeavesTheCursorAndRemovingTakesTheSubtree) {
    Doc doc;
    ASSERT_EQ(HvxXml_addElement(doc.id, "root"), HVX_XML_OK);
    ASSERT_EQ(HvxXml_openElement(doc.id, "root", 0), HVX_XML_OK);
    for (int i = 0; i < 3; ++i) {
        // Adding does not move the cursor, so the new element has to be opened before it can be
        // filled.
        ASSERT_EQ(HvxXml_addElement(doc.id, "item"), HVX_XML_OK);
        // The new element is the last match.
        ASSERT_EQ(HvxXml_openElement(doc.id, "item", HvxXml_getNbElements(doc.id, "item") - 1), HVX_XML_OK);
        HvxXml_setIntAttribute(doc.id, "i", i);
        HvxXml_addElement(doc.id, "child");
        // Returns to root; without this the next item would be added inside the current one.
        HvxXml_closeElement(doc.id);
    }
    HvxXml_addComment(doc.id, " note ");
    // Indexes close up after a removal: two items remain, so index 2 on the next line is past the
    // end.
    EXPECT_EQ(HvxXml_removeElement(doc.id, "item", 1), HVX_XML_OK);
    EXPECT_EQ(HvxXml_removeElement(doc.id, "item", 2), HVX_XML_NOT_FOUND);
    EXPECT_EQ(HvxXml_removeElement(doc.id, "none", 0), HVX_XML_NOT_FOUND);
    EXPECT_EQ(print(doc.id),
              std::string(kDeclaration) +
                  "<root><item i=\"0\"><child/></item><item i=\"2\"><child/></item><!-- note --></root>");
    // The cursor is still at root, so the element print starts there and has no declaration. The
    // document print above does not depend on the cursor.
    EXPECT_EQ(print(doc.id, 0, true),
              "<root><item i=\"0\"><child/></item><item i=\"2\"><child/></item><!-- note --></root>");
}

TEST(XmlAttributes, ReadAndWrite) {
    Doc doc(
        "<e s=\"text\" i=\"42\" neg=\"-7\" d=\"2.5\" word=\"abc\" nan=\"nan\" inf=\"-inf\" big=\"1e400\"/>");
    const char* s = nullptr;
    int32_t i = 99;
    double d = 99;
    // At the document node there are no attributes.
    EXPECT_EQ(HvxXml_getStringAttribute(doc.id, "s", &s), HVX_XML_NOT_FOUND);
    // Writing needs an open element just as reading does.
    EXPECT_EQ(HvxXml_setIntAttribute(doc.id, "x", 1), HVX_XML_NOT_FOUND);
    ASSERT_EQ(HvxXml_openElement(doc.id, "e", 0), HVX_XML_OK);

    EXPECT_EQ(HvxXml_getStringAttribute(doc.id, "s", &s), HVX_XML_OK);
    EXPECT_STREQ(s, "text");
    EXPECT_EQ(HvxXml_getIntAttribute(doc.id, "i", &i), HVX_XML_OK);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(HvxXml_getIntAttribute(doc.id, "neg", &i), HVX_XML_OK);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(HvxXml_getDoubleAttribute(doc.id, "d", &d), HVX_XML_OK);
    EXPECT_EQ(d, 2.5);
    for (const char* name : {"word", "missing"}) {
        // A failed read must leave the output as it was, so callers can set a default beforehand;
        // 99 would be overwritten otherwise.
        i = 99;
        EXPECT_EQ(HvxXml_getIntAttribute(doc.id, name, &i), HVX_XML_NOT_FOUND) << name;
        EXPECT_EQ(i, 99);
    }
    // For doubles, nan, infinities and 1e400, which overflows a double, count as not found, just
    // like text that is no number.
    for (const char* name : {"word", "missing", "nan", "inf", "big"}) {
        d = 99;
        EXPECT_EQ(HvxXml_getDoubleAttribute(doc.id, name, &d), HVX_XML_NOT_FOUND) << name;
        EXPECT_EQ(d, 99);
    }

    // An existing attribute keeps its place when its value is replaced, and new ones go to the
    // end. Doubles are written with 17 significant digits, which is why 0.1 prints as
    // 0.10000000000000001.
    EXPECT_EQ(HvxXml_setStringAttribute(doc.id, "i", "replaced"), HVX_XML_OK);
    EXPECT_EQ(HvxXml_setIntAttribute(doc.id, "new", INT32_MIN), HVX_XML_OK);
    EXPECT_EQ(HvxXml_setDoubleAttribute(doc.id, "third", 0.1), HVX_XML_OK);
    EXPECT_EQ(print(doc.id, 0, true),
              "<e s=\"text\" i=\"replaced\" neg=\"-7\" d=\"2.5\" word=\"abc\" nan=\"nan\" "
              "inf=\"-inf\" big=\"1e400\" new=\"-2147483648\" third=\"0.10000000000000001\"/>");
}

// Comments are skipped, then the first remaining child decides: an element there means no text,
// even if text follows it. Having no text is not an error; the call returns OK and sets the
// pointer to null. CDATA and entities arrive decoded.
TEST(XmlText, FirstNonCommentChildDecides) {
    struct Case {
        const char* xml;
        const char* text; // null: no text
    };
    for (const Case& c : {Case{"<e>hello</e>", "hello"}, Case{"<e/>", nullptr},
                          Case{"<e><!--c-->after</e>", "after"}, Case{"<e><x/>after</e>", nullptr},
                          Case{"<e><![CDATA[a<b]]></e>", "a<b"}, Case{"<e>a &amp; b</e>", "a & b"}}) {
        Doc doc(c.xml);
        ASSERT_EQ(HvxXml_openElement(doc.id, "e", 0), HVX_XML_OK) << c.xml;
        const char* text = "unchanged";
        EXPECT_EQ(HvxXml_getText(doc.id, &text), HVX_XML_OK);
        if (c.text)
            EXPECT_STREQ(text, c.text) << c.xml;
        else
            EXPECT_EQ(text, nullptr) << c.xml;
    }
}

// Unlike reading, writing looks past child elements for the first text and appends one if there is
// none. In "a<x/>b" only a changes. After the third case a read would still give null, because x
// comes first.
TEST(XmlText, SetReplacesTheFirstTextChildWhereverItIs) {
    struct Case {
        const char* xml;
        const char* printed;
    };
    for (const Case& c : {Case{"<e><x/>old</e>", "<e><x/>new</e>"}, Case{"<e/>", "<e>new</e>"},
                          Case{"<e><x/></e>", "<e><x/>new</e>"}, Case{"<e>a<x/>b</e>", "<e>new<x/>b</e>"}}) {
        Doc doc(c.xml);
        ASSERT_EQ(HvxXml_openElement(doc.id, "e", 0), HVX_XML_OK);
        EXPECT_EQ(HvxXml_setText(doc.id, "new"), HVX_XML_OK);
        EXPECT_EQ(print(doc.id, 0, true), c.printed);
    }
}

TEST(XmlPrinting, ElementAtTheDocumentNodeAndRefusedBuffers) {
    Doc doc("<a/>");
    Printed printed;
    // With the cursor at the document node there is no element to print, and the callback must not
    // even be asked for a buffer.
    EXPECT_EQ(HvxXml_copyElementToString(doc.id, 0, intoPrinted, &printed), HVX_XML_NOT_FOUND);
    EXPECT_EQ(printed.calls, 0);
    // A null buffer gives the same status, but only after one request, so the call count tells the
    // two failures apart.
    EXPECT_EQ(HvxXml_copyDocumentToString(doc.id, 0, refuse, &printed), HVX_XML_NOT_FOUND);
    EXPECT_EQ(printed.calls, 1);
    // A parsed document gets no declaration added. A nonzero indent ends the output with a
    // newline, which the compact form lacks.
    EXPECT_EQ(print(doc.id, 1), "<a/>\n");
}

TEST(XmlPrinting, NullArgumentsAreRefused) {
    Doc doc("<e/>");
    // An element is open, so the refusals below cannot stem from the cursor being at the document
    // node.
    ASSERT_EQ(HvxXml_openElement(doc.id, "e", 0), HVX_XML_OK);
    const char* s;
    int32_t i;
    double d;
    Printed printed;
    // Each call has exactly one null argument that is not allowed. A null name for counting or
    // opening is missing here because it means any element.
    const int32_t results[] = {
        HvxXml_addElement(doc.id, nullptr),
        HvxXml_addComment(doc.id, nullptr),
        HvxXml_getElementName(doc.id, nullptr, 0),
        HvxXml_getStringAttribute(doc.id, nullptr, &s),
        HvxXml_getStringAttribute(doc.id, "a", nullptr),
        HvxXml_getIntAttribute(doc.id, nullptr, &i),
        HvxXml_getIntAttribute(doc.id, "a", nullptr),
        HvxXml_getDoubleAttribute(doc.id, nullptr, &d),
        HvxXml_getDoubleAttribute(doc.id, "a", nullptr),
        HvxXml_setStringAttribute(doc.id, nullptr, "v"),
        HvxXml_setStringAttribute(doc.id, "a", nullptr),
        HvxXml_setIntAttribute(doc.id, nullptr, 1),
        HvxXml_setDoubleAttribute(doc.id, nullptr, 1.0),
        HvxXml_getText(doc.id, nullptr),
        HvxXml_setText(doc.id, nullptr),
        HvxXml_copyDocumentToString(doc.id, 0, nullptr, &printed),
        HvxXml_copyElementToString(doc.id, 0, nullptr, &printed),
    };
    for (size_t k = 0; k < std::size(results); ++k)
        EXPECT_EQ(results[k], HVX_XML_BAD_ARGUMENT) << "call " << k;
    EXPECT_EQ(print(doc.id, 0, true), "<e/>"); // nothing changed
}

// Printed documents are well-formed XML that xmllint reads back to the same values.
TEST(XmlPrinting, XmllintReadsWhatWasWritten) {
    // Combines markup characters, both kinds of quotes, multi-byte UTF-8 and a trailing tab, so
    // escaping and whitespace are tested together.
    const std::string tricky = "a<b>&c\"d'e \xc3\xa9\xe6\x97\xa5 \t";
    Doc doc;
    HvxXml_addComment(doc.id, " made by a test ");
    HvxXml_addElement(doc.id, "root");
    HvxXml_openElement(doc.id, "root", 0);
    HvxXml_addElement(doc.id, "item");
    HvxXml_openElement(doc.id, "item", 0);
    HvxXml_setStringAttribute(doc.id, "name", tricky.c_str());
    HvxXml_setDoubleAttribute(doc.id, "value", -1.0 / 3.0);
    HvxXml_setText(doc.id, tricky.c_str());
    HvxXml_closeElement(doc.id);
    // A second, empty item makes the count 2. XPath counts from 1, so item[1] below is the filled
    // one.
    HvxXml_addElement(doc.id, "item");

    TempDir dir;
    for (int32_t indent : {0, 1}) {
        const std::filesystem::path file = dir / ("doc" + std::to_string(indent) + ".xml");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // xmllint opens it.
        std::ofstream(file) << print(doc.id, indent);
        const ChildResult lint = runChild({"/usr/bin/xmllint", "--noout", file.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.err;
        auto xpath = [&](const std::string& expression) {
            std::string value = runChild({"/usr/bin/xmllint", "--xpath", expression, file.string()}).out;
            // xmllint ends its output with a newline that is not part of the value. Only one is
            // removed, and the tab at the end of the tricky text survives.
            if (!value.empty() && value.back() == '\n')
                value.pop_back();
            return value;
        };
        EXPECT_EQ(xpath("string(/root/item[1]/@name)"), tricky.substr(0, tricky.size() - 1) + " ")
            << "attribute values normalise a tab to a space";
        EXPECT_EQ(xpath("string(/root/item[1])"), tricky);
        EXPECT_EQ(std::stod(xpath("string(/root/item[1]/@value)")), -1.0 / 3.0); // 17 digits round-trip
        EXPECT_EQ(xpath("count(/root/item)"), "2");
        EXPECT_EQ(xpath("string(/comment())"), " made by a test ");
    }
    // The parsed print prints the same again.
    const std::string compact = print(doc.id);
    Doc reparsed(compact.c_str());
    EXPECT_EQ(print(reparsed.id), compact);
}

TEST(XmlDocuments, DocumentsOnDifferentThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own slot, so the strings
    // need no lock.
    std::vector<std::string> results(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&results, t] {
            for (int round = 0; round < 200; ++round) {
                // Created and closed in every round, so ids are handed out and released by four
                // threads at once, 800 documents in all.
                Doc doc;
                HvxXml_addElement(doc.id, "t");
                HvxXml_openElement(doc.id, "t", 0);
                HvxXml_setIntAttribute(doc.id, "n", t);
                results[t] = print(doc.id, 0, true);
            }
        });
    // Joining comes before the results are read, since the threads write to them until they end.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(results[t], "<t n=\"" + std::to_string(t) + "\"/>");
}

} // namespace
