/*
 * Derives the reflection, ray size and box position from the context's other queries, and answers
 * texture and screen coordinates with zeros.
 */
#include "platform/zkernel/shadecontext.h"

#include <cmath>

Point3 ShadeContext::ReflectVector() {
    const Point3 n = Normal();
    const Point3 v = V();
    // Mirrors the view about a unit normal: (0.6, 0, -0.8) about (0, 0, 1) gives (0.6, 0, 0.8).
    return v - n * (2.0f * n.DotProd(v));
}

float ShadeContext::RayDiam() {
    return DP().Length();
}

Point3 ShadeContext::UVW(int) {
    return Point3(0, 0, 0);
}

Point3 ShadeContext::DUVW(int) {
    return Point3(0, 0, 0);
}

void ShadeContext::DPdUVW(Point3 dP[3], int) {
    dP[0] = dP[1] = dP[2] = Point3(0, 0, 0);
}

Point3 ShadeContext::PObjRelBox() {
    const Box3 box = ObjectBox();
    const Point3 p = PObj();
    const Point3 size = box.pmax - box.pmin;
    auto rel = [](float v, float lo, float extent) {
        // Maps the box to -1..1; a flat axis gives 0 instead of dividing by zero.
        return extent != 0.0f ? 2.0f * (v - lo) / extent - 1.0f : 0.0f;
    };
    return Point3(rel(p.x, box.pmin.x, size.x), rel(p.y, box.pmin.y, size.y), rel(p.z, box.pmin.z, size.z));
}

void ShadeContext::ScreenUV(Point2& uv, Point2& duv) {
    uv = Point2(0, 0);
    duv = Point2(0, 0);
}
