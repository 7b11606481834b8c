/*
 * Converts single pixels between 8-bit RGBA storage and float working values for the map merging.
 * ReadPixelLinear and StorePixel share one bounds check and one test of whether colour is
 * transformed, so a pixel read and stored back goes through matching curves. The transfer
 * functions work on one channel and know nothing of images.
 */
#include "export/meshsink/color_space.h"

#include <cmath>

namespace QVX {

namespace {

// Rows are packed without gaps: in an image 10 wide, pixel (3, 2) starts at 4 * (3 + 2 * 10) = 92.
std::size_t PixelOffset(const TextureImage& image, int32_t x, int32_t y) {
    return 4 * (std::size_t(x) + std::size_t(y) * std::size_t(image.width));
}

// The last test also covers a pixel buffer shorter than width times height. HasPixels must come
// first because that test reads through the pointer.
bool Inside(const TextureImage& image, int32_t x, int32_t y) {
    return image.HasPixels() && x >= 0 && y >= 0 && x < image.width && y < image.height &&
           PixelOffset(image, x, y) + 4 <= image.pixels->size();
}

} // namespace

float DecodeSrgb(float x) {
    // The curve is linear near black, with slope 1 / 12.92, and a power curve above.
    if (x <= 0.04045f)
        return x * 0.07739938f;
    return std::pow(std::fabs((x + 0.055f) * 0.9478673f), 2.4f);
}

float EncodeSrgb(float x) {
    if (x <= 0.0031308f)
        return x * 12.92f;
    return std::pow(x, 0.41666666f) * 1.055f - 0.055f;
}

float ByteToWorking(uint8_t byte) {
    return float(byte) / 255.0f;
}

uint8_t WorkingToByte(float value) {
    // Written as a negation so that NaN, which fails every comparison, lands here as well.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Rounds to nearest: 0.5 gives 127.5 and so 128.
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

PixelValue ReadPixelLinear(const TextureImage& image, int32_t x, int32_t y) {
    if (!Inside(image, x, y))
        return {0, 0, 0, 0};
    // Every byte's decoded value, worked out once: merges read millions of pixels.
    static const std::array<float, 256> kDecoded = [] {
        std::array<float, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[std::size_t(b)] = DecodeSrgb(ByteToWorking(uint8_t(b)));
        return table;
    }();
    const uint8_t* p = image.pixels->data() + PixelOffset(image, x, y);
    PixelValue value = {ByteToWorking(p[0]), ByteToWorking(p[1]), ByteToWorking(p[2]), ByteToWorking(p[3])};
    // Replaces only red, green and blue; alpha keeps its plain b / 255.
    if (IsTransformed(image))
        for (int c = 0; c < 3; ++c)
            value[std::size_t(c)] = kDecoded[p[c]];
    return value;
}

void StorePixel(TextureImage& image, int32_t x, int32_t y, const PixelValue& value) {
    if (!Inside(image, x, y))
        return;
    uint8_t* p = image.pixels->data() + PixelOffset(image, x, y);
    const bool encode = IsTransformed(image);
    // Limiting to the byte range comes after encoding, so working values above 1 are stored as
    // 255.
    for (int c = 0; c < 4; ++c)
        p[c] = WorkingToByte(encode && c < 3 ? EncodeSrgb(value[std::size_t(c)]) : value[std::size_t(c)]);
}

} // namespace QVX
