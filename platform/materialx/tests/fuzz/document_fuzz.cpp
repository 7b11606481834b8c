// Material documents as the library reads them: any text is read or refused with the library's
// exceptions, a document that was read validates without harm, and it writes (or is refused by the
// writer's stricter naming rules, with the library's exception) to text that reads back to a document
// that writes the same text.

#include "cmake/fuzz/fuzz_support.h"

#include <MaterialXCore/Document.h>
#include <MaterialXFormat/XmlIo.h>

namespace mx = MaterialX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(zarn_fuzz::Text(data, size));
    mx::DocumentPtr doc = mx::createDocument();
    try {
        mx::readFromXmlString(doc, text);
    } catch (const mx::Exception&) {
        return 0;
    }
    std::string message;
    doc->validate(&message);
    std::string written;
    try {
        written = mx::writeToXmlString(doc);
    } catch (const mx::Exception&) {
        return 0;
    }
    mx::DocumentPtr again = mx::createDocument();
    try {
        mx::readFromXmlString(again, written);
    } catch (const mx::Exception& e) {
        ZARN_FUZZ_CHECK(false, std::string("the written document reads back: ") + e.what() + "\n" + written);
    }
    ZARN_FUZZ_CHECK(mx::writeToXmlString(again) == written, "the document read back writes the same:\n" + written);
    return 0;
}
