/*
 * Packs colour channels into one word and solves two-by-two linear systems by Cramer's rule.
 */
#include "ormundlib/util/SmallMath.h"

namespace NOMD {

std::uint32_t PackRGBA(int r, int g, int b, int a) {
    // The mask wraps out-of-range channels: 256 becomes 0, -1 becomes 255.
    const auto low = [](int v) { return std::uint32_t(v) & 0xFFu; };
    return low(r) | low(g) << 8 | low(b) << 16 | low(a) << 24;
}

bool Solve2x2(double a, double b, double c, double d, double e, double f, double& x, double& y) {
    const double det = a * e - b * d;
    const double inv = det != 0 ? 1 / det : 0;
    x = (c * e - b * f) * inv;
    y = (a * f - c * d) * inv;
    return true;
}

} // namespace NOMD
