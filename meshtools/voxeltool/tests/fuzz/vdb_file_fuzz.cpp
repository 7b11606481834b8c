// Volume files as the interface reads them: any bytes leave the handle's grid as it was unless a float
// grid was read, and a grid that was read saves and reads back with the same active voxels.

#include "cmake/fuzz/fuzz_support.h"
#include "meshtools/voxeltool/vdb_interface.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VDBInterface& vdb = TheVDBInterface();
    const auto file = zarn_fuzz::Scratch() / "fuzz.vdb";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    const WStr path = WStr::FromUTF8(file.string());

    int count = -1;
    Tab<int> classes;
    if (vdb.VolumeFileInfo(path, count, classes))
        ZARN_FUZZ_CHECK(count >= 0 && classes.Count() == count, "one class per grid");
    else
        ZARN_FUZZ_CHECK(count == -1, "a refused file leaves the count");

    int h = -1;
    ZARN_FUZZ_CHECK(vdb.PrepareVolume(h, 0.5f, 3.0f), "a grid to load into");
    const auto before = vdb.Grid(h);
    const bool loaded = vdb.LoadVolume(h, path, 0);
    const auto grid = vdb.Grid(h);
    ZARN_FUZZ_CHECK(grid, "the handle keeps a grid");
    if (!loaded) {
        ZARN_FUZZ_CHECK(grid == before, "a refused load keeps the grid");
    } else {
        const auto saved = zarn_fuzz::Scratch() / "saved.vdb";
        const WStr savedPath = WStr::FromUTF8(saved.string());
        ZARN_FUZZ_CHECK(vdb.SaveVolume(h, savedPath, u"again"), "a grid that was read saves");
        int again = -1;
        vdb.PrepareVolume(again, 0.5f, 3.0f);
        ZARN_FUZZ_CHECK(vdb.LoadVolume(again, savedPath, 0), "what was saved reads back");
        ZARN_FUZZ_CHECK(vdb.Grid(again)->activeVoxelCount() == grid->activeVoxelCount(), "the same voxels");
        vdb.DisposeVolume(again);
    }
    vdb.DisposeVolume(h);
    GetCOREInterface()->Log()->Clear(); // a refusal's entry, which would keep memory from input to input
    return 0;
}
