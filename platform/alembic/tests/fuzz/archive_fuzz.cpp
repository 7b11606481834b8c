// Scene-cache archives of either storage as the test reader reads them: any file is read whole or
// refused with a clear error, never a crash, and every hash of an archive read can be checked.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/alembic/reader/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = zarn_fuzz::Scratch() / "fuzz.abc";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    try {
        const abcread::Archive archive(file.string());
        ZARN_FUZZ_CHECK(archive.storage == "Ogawa" || archive.storage == "HDF5", "a known storage");
        archive.verify();
    } catch (const abcread::Error& e) {
        ZARN_FUZZ_CHECK(*e.what() != '\0', "the error says what is wrong");
    }
    return 0;
}
