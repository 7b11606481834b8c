/*
 * Checks colour packing, clamping and temperature conversion, together with the shared-exponent
 * and LogLuv pixel encodings. Many expectations are worked by hand; the LogLuv results are also
 * compared exactly with libtiff's conversions, first over 16289 chromaticity codes and then over
 * pseudo-random colours. Packed24 and From24 bridge the two sides, since the 24-bit pixel here is
 * three bytes and libtiff uses one integer.
 */
#include "geometry/color.h"
#include "geometry/logluv.h"
#include "geometry/point3.h"

// tiffio.h reads this to decide whether to declare the LogLuv conversion functions, so it has to
// come before the include.
#define LOGLUV_PUBLIC 1
#include <tiffio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>

namespace {

// The first byte is the most significant. In the resulting integer the top 10 bits hold the
// luminance and the low 14 the chromaticity index, which is why the tests shift by 14.
std::uint32_t Packed24(const LogLUV24Pixel& p) {
    return (std::uint32_t(p.value[0]) << 16) | (std::uint32_t(p.value[1]) << 8) | p.value[2];
}

LogLUV24Pixel From24(std::uint32_t v) {
    LogLUV24Pixel p;
    p.value[0] = static_cast<unsigned char>(v >> 16);
    p.value[1] = static_cast<unsigned char>(v >> 8);
    p.value[2] = static_cast<unsigned char>(v);
    return p;
}

} // namespace

TEST(Color, PackedAndConversions) {
    // Red sits in the lowest byte: 0x00FF8000 has red 0x00, green 0x80 and blue 0xFF.
    EXPECT_EQ(Color(0x00FF8000u), Color(0, 128.0f / 255.0f, 1));
    EXPECT_EQ(AColor(0xAB0000FFu, 0.5f), AColor(1, 0, 0, 0.5f)); // top byte ignored
    EXPECT_EQ(Color(AColor(1, 2, 3, 4)), Color(1, 2, 3));
    EXPECT_EQ(Point3(Color(0x000000FFu)), Point3(1, 0, 0));

    Color c(-1, 0.5f, 2);
    c.ClampMax();
    EXPECT_EQ(c, Color(-1, 0.5f, 1));
    c.ClampMin();
    EXPECT_EQ(c, Color(0, 0.5f, 1));
    AColor a(-1, 2, 0.5f, 3);
    a.ClampMinMax();
    EXPECT_EQ(a, AColor(0, 1, 0.5f, 1));

    // Ties go to the lowest index: (1, 1, 0) has its maximum at 0 and (0.2, 0.5, 0.5) at 1.
    struct Case {
        Color c;
        int max, min;
    } cases[] = {{{1, 1, 0}, 0, 2},
                 {{0, 1, 0}, 1, 0},
                 {{0, 0, 0}, 0, 0},
                 {{0.2f, 0.5f, 0.5f}, 1, 0},
                 {{3, 1, 2}, 0, 1}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(MaxComponent(cases[i].c), cases[i].max) << i;
        EXPECT_EQ(MinComponent(cases[i].c), cases[i].min) << i;
    }
    EXPECT_EQ(MaxVal(Color(3, 1, 2)), 3.0f);
    EXPECT_EQ(MinVal(Color(3, 1, 2)), 1.0f);
}

TEST(RealPixel, SharedExponentEncoding) {
    // The largest channel fixes the exponent. 1 is 0.5 * 2^1, so e is 1 + 128 = 129, and the
    // channels are scaled by 256 / 2, giving 128, 64 and 32. With 1000 the scale is 256 / 1024, so
    // a green of 1 truncates to 0.
    struct Case {
        float r, g, b;
        RealPixel want;
    } cases[] = {
        {1, 0.5f, 0.25f, {128, 64, 32, 129}},   {0, 0, 0, {0, 0, 0, 0}},
        {1e-40f, 0, 0, {0, 0, 0, 0}},           {0.75f, 0, 0.375f, {192, 0, 96, 128}},
        {1000, 1, 0, {250, 0, 0, 138}},         {std::nanf(""), 1, 1, {0, 0, 0, 0}},
        {INFINITY, 1, 1, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const RealPixel p = MakeRealPixel(c.r, c.g, c.b);
        EXPECT_EQ(p.r, c.want.r) << c.r;
        EXPECT_EQ(p.g, c.want.g) << c.r;
        EXPECT_EQ(p.b, c.want.b) << c.r;
        EXPECT_EQ(p.e, c.want.e) << c.r;
    }
    const Color back = RealPixel{128, 64, 32, 129};
    // Decoding adds half a step: (128 + 0.5) * 2 / 256 is 1.00390625. An exponent of 0 means black
    // whatever the other bytes hold.
    EXPECT_EQ(back, Color(1.00390625f, 0.50390625f, 0.25390625f));
    EXPECT_EQ(Color(RealPixel{0, 0, 0, 0}), Color(0, 0, 0));
    EXPECT_EQ(Color(RealPixel{9, 9, 9, 0}), Color(0, 0, 0));
    const RealPixel viaColor = Color(1, 0.5f, 0.25f);
    EXPECT_EQ(viaColor.e, 129);
}

TEST(LogLuv, EdgeCasesOfTheEncodings) {
    LogLUV32Pixel p32;
    const float black[3] = {0, 0, 0};
    p32.SetXYZ(black);
    float xyz[3] = {9, 9, 9};
    p32.GetXYZ(xyz);
    EXPECT_EQ(xyz[0], 0.0f);
    EXPECT_EQ(xyz[1], 0.0f);
    EXPECT_EQ(xyz[2], 0.0f);
    EXPECT_EQ(p32.value & 0xFFFF, (86u << 8) | 194u);

    const float negative[3] = {-0.3f, -0.5f, -0.2f};
    p32.SetXYZ(negative);
    EXPECT_NE(p32.value & 0x80000000u, 0u);
    p32.GetXYZ(xyz);
    EXPECT_NEAR(xyz[1], -0.5f, 0.002f);

    LogLUV24Pixel p24;
    const float bright[3] = {19, 20, 21};
    p24.SetXYZ(bright);
    // Luminance is pinned to its 10-bit range: 20 gives 1023 and, below, 2^-12 gives 0, with no
    // wrap-around.
    EXPECT_EQ(Packed24(p24) >> 14, 1023u);
    const float dim[3] = {0, 0.000244140625f, 0};
    p24.SetXYZ(dim);
    EXPECT_EQ(Packed24(p24) >> 14, 0u);

    // An index past the grid decodes as the neutral (equal-energy) chromaticity.
    From24((600u << 14) | 0x3FFF).GetXYZ(xyz);
    EXPECT_NEAR(xyz[0] / xyz[1], 1.0f, 1e-6f);
    // A chromaticity outside the grid encodes as neutral.
    const float outside[3] = {0, 1, 0};
    p24.SetXYZ(outside);
    p24.GetXYZ(xyz);
    EXPECT_NEAR(xyz[0] / xyz[1], 1.0f, 2e-2f);
    // No result is checked here; the calls just have to return when the chromaticity works out as
    // NaN.
    const float nonFinite[3] = {NAN, 1, INFINITY};
    p24.SetXYZ(nonFinite);
    p32.SetXYZ(nonFinite);
}

TEST(LogLuv, GridMatchesTheReferenceDecoder) {
    // Every chromaticity index, read back through a full pixel with a fixed luminance.
    const std::uint32_t L = 700;
    for (int code = 0; code < 16289; ++code) {
        float ours[3], theirs[3];
        From24((L << 14) | std::uint32_t(code)).GetXYZ(ours);
        LogLuv24toXYZ((L << 14) | std::uint32_t(code), theirs);
        ASSERT_EQ(ours[0], theirs[0]) << code;
        ASSERT_EQ(ours[1], theirs[1]) << code;
        ASSERT_EQ(ours[2], theirs[2]) << code;
    }
}

TEST(LogLuv, EncodingsMatchTheReference) {
    // The standard leaves the distribution's algorithm open, so the colours can differ between
    // libraries even with a fixed seed. The count checked at the end guards against too many of
    // them being skipped.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> channel(0.02f, 12.0f);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        float rgb[3] = {channel(rng), channel(rng), channel(rng)};
        float xyz[3];
        LogLUV24Pixel::RGBtoXYZ(rgb, xyz);
        if (xyz[1] >= 15.742f || xyz[1] <= 0.00024283f)
            continue; // the reference saturates at slightly different luminances
        LogLUV24Pixel p24;
        p24.SetXYZ(xyz);
        // Dithering would add random noise to the codes and rule out an exact comparison.
        EXPECT_EQ(Packed24(p24), LogLuv24fromXYZ(xyz, SGILOGENCODE_NODITHER)) << xyz[0] << " " << xyz[1];
        LogLUV32Pixel p32;
        p32.SetXYZ(xyz);
        EXPECT_EQ(p32.value, LogLuv32fromXYZ(xyz, SGILOGENCODE_NODITHER)) << xyz[0] << " " << xyz[1];

        float ours[3], theirs[3];
        p32.GetXYZ(ours);
        LogLuv32toXYZ(p32.value, theirs);
        EXPECT_EQ(ours[0], theirs[0]);
        EXPECT_EQ(ours[2], theirs[2]);
        ++checked;
    }
    EXPECT_GT(checked, 15000);

    // Colours survive the round trip through RGB within the encodings' precision.
    const float rgb[3] = {0.8f, 0.4f, 0.1f};
    LogLUV32Pixel p;
    p.SetRGB(rgb);
    float back[3];
    p.GetRGB(back);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(back[c], rgb[c], 0.01f);
    LogLUV24Pixel q;
    q.SetRGB(rgb);
    q.GetRGB(back);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(back[c], rgb[c], 0.05f);
}

TEST(Color, KelvinTemperature) {
    EXPECT_EQ(Color::FromKelvinTemperature(0, 0), Color::FromKelvinTemperature(6500, 1));
    const Color daylight = Color::FromKelvinTemperature(6500, 1);
    EXPECT_NEAR(daylight.r / daylight.b, 1.0f, 0.1f);
    const Color candle = Color::FromKelvinTemperature(1900, 1);
    EXPECT_GT(candle.r, 3 * candle.b);
    const Color doubled = Color::FromKelvinTemperature(3000, 2);
    const Color single = Color::FromKelvinTemperature(3000, 1);
    EXPECT_NEAR(doubled.g, 2 * single.g, 1e-5f);
    // Channels never fall below 1e-6, even where the spectrum underflows.
    const Color frozen = Color::FromKelvinTemperature(1, 1);
    EXPECT_EQ(frozen, Color(0.000001f, 0.000001f, 0.000001f));

    // The search must return the exact input, not a neighbouring temperature.
    for (int t : {3200, 1500, 25000})
        EXPECT_EQ(Color::FromKelvinTemperature(float(t), 1).FindClosestMatchingKelvinTemperature(), float(t));
}
