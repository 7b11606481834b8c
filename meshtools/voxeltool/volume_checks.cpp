/*
 * Tests sizes and grids before the library works on them, estimates how many voxels a conversion
 * would span, holds the cap for such estimates, and writes refusals to the host log.
 */
#include "meshtools/voxeltool/volume_checks.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/hostlog.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace voxeltool {
namespace {
// Starts at 2 to the power 32, which is 4294967296 voxels.
std::atomic<std::uint64_t> g_cap{std::uint64_t(1) << 32};
}

std::uint64_t VoxelCountCap() {
    return g_cap.load();
}

void SetVoxelCountCap(std::uint64_t cap) {
    g_cap.store(cap);
}

bool ValidVoxelSize(float voxelSize) {
    return std::isfinite(voxelSize) && voxelSize > 0.0f;
}

bool ValidHalfWidth(float halfWidth) {
    return std::isfinite(halfWidth) && halfWidth > 0.0f;
}

std::uint64_t EstimatedVoxels(const openvdb::Vec3d& extent, double voxelSize, double halfWidth) {
    const double limit = double(std::numeric_limits<std::uint64_t>::max());
    double count = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        // An extent of 10 at voxel size 0.5 with half width 3 gives 20 + 6 + 1 = 27 voxels; three
        // such axes give 19683.
        const double across = std::max(extent[axis], 0.0) / voxelSize + 2.0 * halfWidth + 1.0;
        count *= across;
        // Stops before the cast below, since converting a double too large for the integer type is
        // undefined.
        if (!std::isfinite(count) || count >= limit)
            return std::numeric_limits<std::uint64_t>::max();
    }
    return std::uint64_t(count);
}

void ReportFailure(const char* operation, const char* text) {
    const WStr message = WStr::FromUTF8(std::string(operation) + ": " + text);
    GetCOREInterface()->Log()->LogEntry(SYSLOG_ERROR, 0, u"OpenVDBInterface", u"%s", message.data());
}

bool UsableLevelSet(const openvdb::FloatGrid& grid, const char* operation) {
    if (grid.getGridClass() != openvdb::GRID_LEVEL_SET) {
        ReportFailure(operation, "the grid is not a level set");
        return false;
    }
    if (!grid.hasUniformVoxels()) {
        ReportFailure(operation, "the grid's voxels are not uniform");
        return false;
    }
    // Written as a negation so that a NaN background is refused too.
    if (!(grid.background() > 0.0f)) {
        ReportFailure(operation, "the level set's background is not positive");
        return false;
    }
    return true;
}

} // namespace voxeltool
