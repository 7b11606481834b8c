#pragma once
// Small numeric helpers of the packer and the selection diagnostics.

#include "ormundlib/uvsolve_export.h"

#include <cstdint>

namespace NOMD {

// r + g * 2^8 + b * 2^16 + a * 2^24 from the low 8 bits of each channel.
UVSOLVE_EXPORT std::uint32_t PackRGBA(int r, int g, int b, int a);
// Solves a*x + b*y = c, d*x + e*y = f; a singular system gives x = y = 0. Always true.
UVSOLVE_EXPORT bool Solve2x2(double a, double b, double c, double d, double e, double f, double& x,
                             double& y);

} // namespace NOMD
