// KVX files as the viewer opens them: any file opens with its lists counted or is refused as no KVX
// file; nothing the file declares is trusted beyond its JSON.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/kvxreview/kvx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = zarn_fuzz::Scratch() / "hero.kvx";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    kvxreview::KvxContents contents;
    std::string why;
    if (kvxreview::OpenKvxFile(file.string(), contents, why))
        ZARN_FUZZ_CHECK(contents.nodes + contents.takes <= size, "no more items than the file has bytes");
    else
        ZARN_FUZZ_CHECK(why == "is no KVX file", "refused as no KVX file: " + why);
    return 0;
}
