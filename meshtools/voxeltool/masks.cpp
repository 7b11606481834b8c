// CreateMask: a mask grid from a texture map sampled at the active voxels of another grid, through a
// shade context that stands for one point in space.

#include "meshtools/voxeltool/sample_context.h"
#include "meshtools/voxeltool/vdb_interface.h"
#include "meshtools/voxeltool/volume_checks.h"

#include <algorithm>
#include <cmath>

using namespace voxeltool;

SCTex::SCTex() = default;

// The point doubles as the texture coordinate, with a fixed step of 0.002 on each axis. Conversion
// to int drops the fraction towards zero, so 2.7 becomes 2 and -2.7 becomes -2.
void SCTex::SetPoint(const Point3& point) {
    p_ = point;
    uvw_ = point;
    dp_ = Point3(0.002f, 0.002f, 0.002f);
    duvw_ = dp_;
    screen_ = IPoint2(int(point.x), int(point.y));
}

Point3 SCTex::PObjRelBox() {
    // Rescales each axis so that the box spans -1 to 1. On an axis from 0 to 4, a coordinate of 3
    // gives 2 * 3 / 4 - 1 = 0.5; points outside the box fall outside that range.
    const Box3 box = ObjectBox();
    return Point3(2.0f * (p_.x - box.pmin.x) / (box.pmax.x - box.pmin.x) - 1.0f,
                  2.0f * (p_.y - box.pmin.y) / (box.pmax.y - box.pmin.y) - 1.0f,
                  2.0f * (p_.z - box.pmin.z) / (box.pmax.z - box.pmin.z) - 1.0f);
}

void SCTex::ScreenUV(Point2& uv, Point2& duv) {
    uv = Point2(p_.x, p_.y);
    duv = Point2(0.002f, 0.002f);
}

bool VDBInterface::CreateMask(int gridHandle, float voxelSize, Matrix3& tm, float threshold, Texmap* map,
                              TimeValue time, int maskHandle) {
    const char* name = "CreateMask";
    auto source = Grid(gridHandle);
    auto target = Grid(maskHandle);
    if (!source || !target)
        return false;
    // Clearing the target first would empty a source that is the target too.
    if (source == target) {
        ReportFailure(name, "the mask cannot be made from its own grid");
        return false;
    }
    if (!map) {
        ReportFailure(name, "no texture map was given");
        return false;
    }
    // Checked before the clamp, since std::clamp would let a NaN threshold through.
    if (!std::isfinite(voxelSize) || !std::isfinite(threshold)) {
        ReportFailure(name, "the voxel size and threshold must be finite numbers");
        return false;
    }
    const float t = std::clamp(threshold, 0.0f, 1.0f);
    // Stretches the range from t to 1 onto 0 to 1. With t = 0.25 the scale is 4/3, so a sample of
    // 0.625 becomes 0.5. At t = 1 the division would be by zero, so the scale stays 1.
    const float scale = t != 1.0f ? 1.0f / (1.0f - t) : 1.0f;
    return Guarded(name, [&] {
        auto accessor = target->getAccessor();
        SCTex sc;
        sc.SetTime(time);
        // Comes after all argument checks, so a rejected call leaves the old mask in place.
        target->clear();
        for (auto it = source->cbeginValueOn(); it; ++it) {
            const openvdb::Coord ijk = it.getCoord();
            // The position comes from the voxel index, the given voxel size and `tm`; the source
            // grid's own transform is not consulted.
            const Point3 p =
                Point3(float(ijk.x()) * voxelSize, float(ijk.y()) * voxelSize, float(ijk.z()) * voxelSize) *
                tm;
            sc.SetPoint(p);
            sc.SetBoxSize(1.0f);
            const float m = map->EvalMono(sc);
            // Samples below the threshold are stored as active zeros, not left out. Samples above
            // 1 are not capped.
            accessor.setValueOn(ijk, m < t ? 0.0f : (m - t) * scale);
        }
        return true;
    });
}
