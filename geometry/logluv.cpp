/*
 * Packs XYZ or RGB colours into 24 or 32 bits as a logarithmic luminance and a quantised (u, v)
 * chromaticity, and unpacks them again. RGB passes through XYZ in both directions. The 24-bit form
 * stores the index of a cell in a grid of uneven rows, the 32-bit form one byte each for u and v.
 * Encoding truncates and decoding adds half a step, so a round trip lands mid-step.
 */
#include "geometry/logluv.h"

#include <algorithm>
#include <cmath>

namespace {

// One strip of constant v: its cells start at ustart, and first is the index of its leftmost cell.
// Rows must be sorted by first, as decoding searches on it.
struct GridRow {
    float ustart;
    int cells;
    int first;
};

constexpr GridRow kGrid[] = {
#include "geometry/logluv_grid.inc"
};
constexpr int kRows = sizeof kGrid / sizeof kGrid[0];
constexpr int kCells = kGrid[kRows - 1].first + kGrid[kRows - 1].cells;
constexpr float kCell = 0.0035f;
constexpr float kVStart = 0.01694f;
constexpr double kInvCell = 1.0 / double(kCell);
// Equal to (4/19, 9/19), the chromaticity of X = Y = Z.
constexpr double kNeutralU = 0.210526316, kNeutralV = 0.473684211;

// Checks the included table; 16289 cells also fit the 14 bits reserved for the index.
static_assert(kRows == 163 && kCells == 16289);

// Truncation toward zero that saturates instead of overflowing.
long long Trunc(double v) {
    return std::isnan(v) ? 0 : static_cast<long long>(std::clamp(v, -1e18, 1e18));
}

// Chromaticity from a 24-bit index; an index outside the grid is the neutral point.
void DecodeUV(int code, double& u, double& v) {
    if (code < 0 || code >= kCells) {
        u = kNeutralU;
        v = kNeutralV;
        return;
    }
    // The last row whose first index is not above the code.
    const GridRow* row =
        std::upper_bound(kGrid, kGrid + kRows, code, [](int c, const GridRow& r) { return c < r.first; }) - 1;
    const int r = int(row - kGrid);
    u = row->ustart + (code - row->first + 0.5) * kCell;
    v = kVStart + (r + 0.5) * kCell;
}

// The grid cell of (u, v), or -1 outside the grid.
int FindCell(double u, double v) {
    // Written as a negated >= so that NaN is rejected along with values below the grid.
    if (!(v >= kVStart))
        return -1;
    const long long r = Trunc((v - kVStart) * kInvCell);
    if (r >= kRows)
        return -1;
    const GridRow& row = kGrid[r];
    if (!(u >= row.ustart))
        return -1;
    const long long c = Trunc((u - row.ustart) * kInvCell);
    if (c >= row.cells)
        return -1;
    return row.first + int(c);
}

// A chromaticity outside the grid is stored as neutral, which keeps the luminance but drops the
// hue.
int EncodeUV(double u, double v) {
    const int cell = FindCell(u, v);
    return cell >= 0 ? cell : FindCell(kNeutralU, kNeutralV);
}

// X and Z from the luminance and chromaticity.
void ToXYZ(double Y, double u, double v, float* xyz) {
    // Inverts u = 4X/d, v = 9Y/d by way of x and y. The neutral point gives x = y = 1/3. v must
    // not be zero, which the decoders' half step ensures.
    const double s = 1.0 / (6 * u - 16 * v + 12);
    const double x = 9 * u * s, y = 4 * v * s;
    xyz[0] = float(x / y * Y);
    xyz[1] = float(Y);
    xyz[2] = float((1 - x - y) / y * Y);
}

} // namespace

void LogLUV24Pixel::GetXYZ(float* xyz) const {
    // The first byte is the most significant, whatever the host's byte order: ten bits of
    // luminance, then fourteen of cell index.
    const std::uint32_t p = (std::uint32_t(value[0]) << 16) | (std::uint32_t(value[1]) << 8) | value[2];
    const int L = int(p >> 14) & 0x3FF;
    if (L == 0) {
        xyz[0] = xyz[1] = xyz[2] = 0;
        return;
    }
    // 64 steps per doubling, offset by 12 doublings: Y = 1 is stored as 768 and decodes to about
    // 1.0054.
    const double Y = std::exp(std::log(2.0) / 64 * (L + 0.5) - std::log(2.0) * 12);
    double u, v;
    DecodeUV(int(p & 0x3FFF), u, v);
    ToXYZ(Y, u, v, xyz);
}

void LogLUV24Pixel::SetXYZ(const float* xyz) {
    const double X = xyz[0], Y = xyz[1], Z = xyz[2];
    int L;
    // Luminance saturates from 16 upwards; at 2^-12 or below, or for NaN, it becomes 0, which
    // decodes as black.
    if (Y >= 16)
        L = 0x3FF;
    else if (!(Y > 0.000244140625))
        L = 0;
    else
        L = int((std::log2(Y) + 12) * 64);
    const double d = X + 15 * Y + 3 * Z;
    const int c = d != 0 ? EncodeUV(4 * X / d, 9 * Y / d) : EncodeUV(kNeutralU, kNeutralV);
    const std::uint32_t p = (std::uint32_t(L) << 14) | std::uint32_t(c);
    value[0] = static_cast<unsigned char>(p >> 16);
    value[1] = static_cast<unsigned char>(p >> 8);
    value[2] = static_cast<unsigned char>(p);
}

void LogLUV24Pixel::GetRGB(float* rgb) const {
    float xyz[3];
    GetXYZ(xyz);
    XYZtoRGB(xyz, rgb);
}

void LogLUV24Pixel::SetRGB(const float* rgb) {
    float xyz[3];
    RGBtoXYZ(rgb, xyz);
    SetXYZ(xyz);
}

// Each row sums to 1, so equal RGB gives X = Y = Z and thus the neutral chromaticity.
void LogLUV24Pixel::RGBtoXYZ(const float* rgb, float* xyz) {
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    xyz[0] = 0.49686f * r + 0.3391f * g + 0.16404f * b;
    xyz[1] = 0.2562f * r + 0.67826f * g + 0.06554f * b;
    xyz[2] = 0.02329f * r + 0.11285f * g + 0.86386f * b;
}

void LogLUV24Pixel::XYZtoRGB(const float* xyz, float* rgb) {
    const float x = xyz[0], y = xyz[1], z = xyz[2];
    rgb[0] = 2.69f * x - 1.276f * y - 0.414f * z;
    rgb[1] = -1.022f * x + 1.978f * y + 0.044f * z;
    rgb[2] = 0.061f * x - 0.224f * y + 1.163f * z;
}

void LogLUV32Pixel::GetXYZ(float* xyz) const {
    // Below the sign in bit 31 come 15 bits of luminance, then u and v in the low two bytes.
    const int L = int(value >> 16) & 0x7FFF;
    if (L == 0) {
        xyz[0] = xyz[1] = xyz[2] = 0;
        return;
    }
    double Y = std::exp(std::log(2.0) / 256 * (L + 0.5) - std::log(2.0) * 64);
    if (value & 0x80000000u)
        Y = -Y;
    const double u = (((value >> 8) & 0xFF) + 0.5) / 410, v = ((value & 0xFF) + 0.5) / 410;
    ToXYZ(Y, u, v, xyz);
}

void LogLUV32Pixel::SetXYZ(const float* xyz) {
    const double X = xyz[0], Y = xyz[1], Z = xyz[2];
    // The logarithm needs a magnitude, so the sign of Y is kept apart and goes into bit 31.
    const double aY = std::fabs(Y);
    std::uint32_t L;
    if (aY >= 1.84467e19)
        L = 0x7FFF;
    else if (!(aY > 5.43571e-20))
        L = 0;
    else
        L = std::uint32_t(int((std::log2(aY) + 64) * 256));
    auto byte = [](double value) {
        return value <= 0 ? 0u : std::uint32_t(std::min<long long>(255, Trunc(value * 410)));
    };
    const double d = X + 15 * Y + 3 * Z;
    // The neutral point in steps of 1/410: 0.2105 gives 86 and 0.4737 gives 194. It stands when d
    // is zero and there is no ratio to take.
    std::uint32_t ub = 86, vb = 194;
    if (d != 0) {
        ub = byte(4 * X / d);
        vb = byte(9 * Y / d);
    }
    value = (Y < 0 ? 0x80000000u : 0u) | (L << 16) | (ub << 8) | vb;
}

void LogLUV32Pixel::GetRGB(float* rgb) const {
    float xyz[3];
    GetXYZ(xyz);
    XYZtoRGB(xyz, rgb);
}

void LogLUV32Pixel::SetRGB(const float* rgb) {
    float xyz[3];
    RGBtoXYZ(rgb, xyz);
    SetXYZ(xyz);
}
