#pragma once
// Shared-exponent RGB (the RGBE pixel of Radiance HDR images): three mantissa bytes and an exponent.

#include "geometry/shapecore_export.h"

struct SHAPECORE_EXPORT RealPixel {
    unsigned char r, g, b, e;
};

SHAPECORE_EXPORT RealPixel MakeRealPixel(float r, float g, float b);
SHAPECORE_EXPORT void ExpandRealPixel(const RealPixel& p, float& r, float& g, float& b);
