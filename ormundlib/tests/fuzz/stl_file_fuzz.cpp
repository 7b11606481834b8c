// STL files as the engine reads them: any bytes are read or refused with a CEx without harm, and what
// was read is welded: every corner names a position, positions are distinct and in descending order,
// and the texture coordinates copy them.

#include "cmake/fuzz/fuzz_support.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/util/CEx.h"

#include <string>
#include <tuple>

using namespace NOMD;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMeshIO io;
    try {
        if (io.ReadStlBytes(std::string(zarn_fuzz::Text(data, size))) != 0)
            return 0;
    } catch (const CEx&) {
        return 0;
    }
    for (const CMeshIO::IDs& t : io.PolyXYZIDs) {
        ZARN_FUZZ_CHECK(t.size() == 3, "a triangle has three corners");
        for (unsigned k = 0; k < 3; ++k)
            ZARN_FUZZ_CHECK(t[k] < io.XYZCoords.size(), "a corner names a position");
    }
    for (std::size_t i = 1; i < io.XYZCoords.size(); ++i) {
        const CVector3& a = io.XYZCoords[i - 1];
        const CVector3& b = io.XYZCoords[i];
        ZARN_FUZZ_CHECK(std::tie(a.x, a.y, a.z) > std::tie(b.x, b.y, b.z), "positions distinct, descending");
    }
    ZARN_FUZZ_CHECK(io.UVWCoords == io.XYZCoords && io.PolyUVWIDs.size() == io.PolyXYZIDs.size(),
                    "the texture coordinates copy the positions");
    return 0;
}
