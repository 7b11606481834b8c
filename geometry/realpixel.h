#pragma once
// Shared-exponent RGB (the RGBE pixel of Radiance HDR images): three mantissa bytes and an exponent.

#include "platform/zarnutil/exports.h"

struct ZARN_EXPORT RealPixel {
    unsigned char r, g, b, e;
};

ZARN_EXPORT RealPixel MakeRealPixel(float r, float g, float b);
ZARN_EXPORT void ExpandRealPixel(const RealPixel& p, float& r, float& g, float& b);
