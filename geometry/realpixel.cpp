#include "geometry/realpixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The low 8 bits of the truncated value; out-of-range values saturate before truncation.
unsigned char LowByte(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<unsigned char>(static_cast<std::int64_t>(std::clamp(v, -1e18, 1e18)) & 0xFF);
}

} // namespace

RealPixel MakeRealPixel(float r, float g, float b) {
    const double v = std::max({r, g, b});
    if (!(v > 1e-32))
        return {0, 0, 0, 0};
    int x = 0;
    const double m = std::frexp(v, &x);
    // Beyond the largest exponent byte the brightest pixel is the nearest answer.
    if (!std::isfinite(v) || x + 128 > 255)
        return {255, 255, 255, 255};
    const double s = m * 256.0 / v;
    return {LowByte(r * s), LowByte(g * s), LowByte(b * s), static_cast<unsigned char>(x + 128)};
}

void ExpandRealPixel(const RealPixel& p, float& r, float& g, float& b) {
    if (p.e == 0) {
        r = g = b = 0;
        return;
    }
    const double f = std::ldexp(1.0, int(p.e) - 136);
    r = static_cast<float>((p.r + 0.5) * f);
    g = static_cast<float>((p.g + 0.5) * f);
    b = static_cast<float>((p.b + 0.5) * f);
}
