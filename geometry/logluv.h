#pragma once
// LogLuv pixel encodings of high-dynamic-range colour: logarithmic luminance with CIE 1976 (u', v')
// chromaticity, in the published 24-bit and 32-bit forms.

#include "geometry/shapecore_export.h"

#include <cstdint>

// Three bytes, most significant first: a 10-bit log luminance, then a 14-bit chromaticity index.
class SHAPECORE_EXPORT LogLUV24Pixel {
public:
    unsigned char value[3] = {0, 0, 0};

    void GetXYZ(float* xyz) const;
    void SetXYZ(const float* xyz);
    void GetRGB(float* rgb) const;
    void SetRGB(const float* rgb);
    static void RGBtoXYZ(const float* rgb, float* xyz);
    static void XYZtoRGB(const float* xyz, float* rgb);
};

// Bit 31 the luminance sign, bits 30 to 16 a 15-bit log luminance, then u and v bytes.
class SHAPECORE_EXPORT LogLUV32Pixel {
public:
    std::uint32_t value = 0;

    void GetXYZ(float* xyz) const;
    void SetXYZ(const float* xyz);
    void GetRGB(float* rgb) const;
    void SetRGB(const float* rgb);
    static void RGBtoXYZ(const float* rgb, float* xyz) { LogLUV24Pixel::RGBtoXYZ(rgb, xyz); }
    static void XYZtoRGB(const float* xyz, float* rgb) { LogLUV24Pixel::XYZtoRGB(xyz, rgb); }
};
