// Application description files as the hub finds them in its folders: any file is read or skipped
// without harm, and every description read from it is whole.

#include "cmake/fuzz/fuzz_support.h"
#include "halvex/hub/src/registry/appDir.h"

#include <sys/stat.h>

using Corvane::AppDir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A file of its own each time: a file is read again only once rewritten.
    static unsigned counter = 0;
    const auto file = zarn_fuzz::Scratch() / ("d" + std::to_string(counter++) + ".hvxcfg");
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    ::chmod(file.c_str(), 0644);
    AppDir::Container records;
    AppDir::loadConfigFile(records, file.string());
    for (const auto& record : records) {
        ZARN_FUZZ_CHECK(record && !record->name().empty(), "a description has a name");
        ZARN_FUZZ_CHECK(record->getStringVersion() && record->getIconPath() && record->getExecutablePath(),
                        "a description has all its texts");
    }
    std::filesystem::remove(file);
    return 0;
}
