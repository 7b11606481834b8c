// Material library files: any bytes read whole or are refused with the file, the place and the problem;
// what was read is written, and the written text reads back to the same text.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnhost/material_library.h"
#include "platform/zkernel/mtleditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = zarn_fuzz::Scratch() / "fuzz.zmt";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    std::vector<RefHolder<Mtl>> read;
    std::string error;
    if (!zarnhost::ReadMaterialLibrary(file, read, error)) {
        ZARN_FUZZ_CHECK(error.rfind(file.string() + ":", 0) == 0, "the error names the file: " + error);
        ZARN_FUZZ_CHECK(read.empty(), "a refused library gives no materials");
        return 0;
    }
    MtlBaseLib lib;
    for (const auto& mtl : read)
        lib.Add(mtl.get());
    std::string text;
    ZARN_FUZZ_CHECK(zarnhost::MaterialLibraryText(lib, text, error), "what was read is written: " + error);
    zarn_fuzz::WriteFile(file, text);
    std::vector<RefHolder<Mtl>> again;
    ZARN_FUZZ_CHECK(zarnhost::ReadMaterialLibrary(file, again, error), "the written text reads: " + error);
    MtlBaseLib second;
    for (const auto& mtl : again)
        second.Add(mtl.get());
    std::string text2;
    ZARN_FUZZ_CHECK(zarnhost::MaterialLibraryText(second, text2, error) && text2 == text,
                    "the written text reads back to the same text");
    return 0;
}
