// OBJ files as the engine reads them: any bytes are read or refused by code without harm, and what was
// read writes a text that reads back to data writing the same text.

#include "cmake/fuzz/fuzz_support.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/util/CEx.h"

#include <string>

using namespace NOMD;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMeshIO io;
    if (io.ReadObjText(std::string(zarn_fuzz::Text(data, size))) != 0)
        return 0;
    std::string first;
    try {
        first = io.ObjText();
    } catch (const CEx&) {
        return 0; // a property text the line cannot carry
    }
    CMeshIO again;
    const int code = again.ReadObjText(first);
    ZARN_FUZZ_CHECK(code == 0, "the written file reads back, code " + std::to_string(code) + ":\n" + first);
    ZARN_FUZZ_CHECK(again.ObjText() == first, "the data read back writes the same file:\n" + first);
    return 0;
}
