#pragma once
// Quaternion; w is the scalar part. Used to build rotation matrices.

#include "ormundlib/uvsolve_export.h"

namespace NOMD {

class UVSOLVE_EXPORT CQuat {
public:
    double x, y, z, w;

    constexpr CQuat(double x_ = 0, double y_ = 0, double z_ = 0, double w_ = 1)
        : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const CQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};

} // namespace NOMD
