// XML documents given to the hub: any text parses or is refused without harm, every element can be
// walked, and a parsed document prints, compact and indented, to text that is parsed and walked in
// turn. (The parser is lenient: it takes some text that is not well-formed, and what it prints of it
// need not parse, or print the same, again; the hub keeps the parser's verdicts.)

#include "cmake/fuzz/fuzz_support.h"
#include "halvex/include/hvxXmlApi.h"

#include <string>

namespace {

void* intoString(void* userData, uint64_t size) {
    auto* text = static_cast<std::string*>(userData);
    text->assign(size, '\x7f');
    return text->data();
}

// The printed text without its terminator.
std::string print(HvxXmlDocumentId id, int32_t indent) {
    std::string text;
    const int32_t status = HvxXml_copyDocumentToString(id, indent, intoString, &text);
    ZARN_FUZZ_CHECK(status == HVX_XML_OK, "a parsed document prints");
    ZARN_FUZZ_CHECK(!text.empty() && text.back() == '\0', "the printed text ends with its terminator");
    text.pop_back();
    return text;
}

// Walks every element below the cursor as a client would, reading names, texts and attributes.
void walk(HvxXmlDocumentId id, int depth) {
    const int32_t count = HvxXml_getNbElements(id, nullptr);
    for (int32_t i = 0; i < count && depth < 64; ++i) {
        const char* name = nullptr;
        ZARN_FUZZ_CHECK(HvxXml_getElementName(id, &name, i) == HVX_XML_OK && name, "a counted element has a name");
        ZARN_FUZZ_CHECK(HvxXml_openElement(id, nullptr, i) == HVX_XML_OK, "a counted element opens");
        const char* text = nullptr;
        HvxXml_getText(id, &text);
        int32_t number = 0;
        double real = 0;
        HvxXml_getIntAttribute(id, "id", &number);
        HvxXml_getDoubleAttribute(id, "value", &real);
        walk(id, depth + 1);
        ZARN_FUZZ_CHECK(HvxXml_closeElement(id) == HVX_XML_OK, "an opened element closes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const HvxXmlDocumentId id = HvxXml_parseDocument(text.c_str());
    if (id < 0)
        return 0;
    for (const int32_t indent : {0, 2}) {
        const std::string printed = print(id, indent);
        const HvxXmlDocumentId again = HvxXml_parseDocument(printed.c_str());
        if (again < 0)
            continue;
        walk(again, 0);
        print(again, indent);
        HvxXml_closeDocument(again);
    }
    walk(id, 0);
    ZARN_FUZZ_CHECK(HvxXml_closeDocument(id) == HVX_XML_OK, "the document closes");
    return 0;
}
