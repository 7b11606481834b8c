/*
 * Converts single channel values between sRGB and linear light: a straight line near black, a
 * power curve above it.
 */
#include "export/meshsink/materials/color_space.h"

#include <cmath>

namespace QVX {

float DecodeSrgb(float x) {
    if (x <= 0.04045f)
        return x * 0.07739938f;
    return std::pow(std::fabs((x + 0.055f) * 0.9478673f), 2.4f);
}

float EncodeSrgb(float x) {
    if (x <= 0.0031308f)
        return x * 12.92f;
    return std::pow(x, 0.41666666f) * 1.055f - 0.055f;
}

} // namespace QVX
