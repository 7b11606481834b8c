// The scene-cache exporter's options file: any file loads with every option in its range, and the
// options saved from it load back to the same file.

#include "cachewrite/export_options.h"
#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/core.h"

using namespace cachewrite;

namespace {

bool Within(int value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = zarn_fuzz::Scratch() / "AlembicExport.ini";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    ZarnAlembicOptions& o = GetExportOptions();
    o = ZarnAlembicOptions{};
    o.IniPath = WStr::FromUTF8(file.string());
    LoadOptions();
    ZARN_FUZZ_CHECK(Within(o.ArchiveType, 0, 1) && Within(o.CoordinateSystem, 0, 1) &&
                        Within(o.AnimTimeRange, 0, 2) && Within(o.ExportExtraChannels, 0, 2),
                    "every enumeration within its values");
    ZARN_FUZZ_CHECK(o.AnimSamplesPerFrame >= 1, "samples per frame at least 1");
    ZARN_FUZZ_CHECK(o.AnimTimeRange != 2 || o.AnimStartFrame <= o.AnimEndFrame, "a frame range in order");
    SaveOptions();
    const std::string saved = zarn_fuzz::ReadFile(file);
    LoadOptions();
    SaveOptions();
    ZARN_FUZZ_CHECK(zarn_fuzz::ReadFile(file) == saved, "saved options load back as they were:\n" + saved);
    GetCOREInterface()->Log()->Clear();
    return 0;
}
