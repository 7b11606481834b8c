#pragma once
// A scale along three axes, the axes turned by a rotation.

#include "geometry/point3.h"
#include "geometry/quat.h"

class ScaleValue {
public:
    ScaleValue() : s(1.0f, 1.0f, 1.0f) {}
    ScaleValue(const Point3& scale, const Quat& axes = Quat()) : s(scale), q(axes) {}

    Point3 s;
    Quat q;
};
