#pragma once
// The sRGB transfer functions and the pixel reads and writes of the map merging: bytes become
// working values in [0, 1], decoded from sRGB when the image is tagged "gamma22" and is not a
// colour-slot image, and go back the same way.

#include "export/meshsink/materials/texture_image.h"

#include <array>
#include <cmath>

namespace QVX {

using PixelValue = std::array<float, 4>; // red, green, blue, alpha

float DecodeSrgb(float encoded);
float EncodeSrgb(float linear);

// b / 255.
inline float ByteToWorking(uint8_t byte) {
    return float(byte) / 255.0f;
}

// The nearest byte, values outside [0, 1] (and NaN, as 0) limited to it.
inline uint8_t WorkingToByte(float value) {
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

// Whether the image's colour channels are decoded on read and encoded on write.
inline bool IsTransformed(const TextureImage& image) {
    return image.gamma22 && !image.colorSlot;
}

// Inline below: merges read and write every pixel of their maps.
namespace ColorSpaceDetail {

// The pixel's bytes; null outside the image or without pixels.
inline uint8_t* PixelAt(const TextureImage& image, int32_t x, int32_t y) {
    if (!image.HasPixels() || x < 0 || y < 0 || x >= image.width || y >= image.height)
        return nullptr;
    const std::size_t offset = 4 * (std::size_t(x) + std::size_t(y) * std::size_t(image.width));
    return offset + 4 <= image.pixels->size() ? image.pixels->data() + offset : nullptr;
}

// Every byte's decoded value, worked out once.
inline const std::array<float, 256>& DecodedBytes() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int b = 0; b < 256; ++b)
            values[std::size_t(b)] = DecodeSrgb(ByteToWorking(uint8_t(b)));
        return values;
    }();
    return table;
}

} // namespace ColorSpaceDetail

// The pixel's channels as working values; (0, 0, 0, 0) outside the image or without pixels.
inline PixelValue ReadPixelLinear(const TextureImage& image, int32_t x, int32_t y) {
    const uint8_t* p = ColorSpaceDetail::PixelAt(image, x, y);
    if (!p)
        return {0, 0, 0, 0};
    if (IsTransformed(image)) {
        const auto& decoded = ColorSpaceDetail::DecodedBytes();
        return {decoded[p[0]], decoded[p[1]], decoded[p[2]], ByteToWorking(p[3])};
    }
    return {ByteToWorking(p[0]), ByteToWorking(p[1]), ByteToWorking(p[2]), ByteToWorking(p[3])};
}

// Writes the pixel; nothing outside the image or without pixels. Alpha is never transformed.
inline void StorePixel(TextureImage& image, int32_t x, int32_t y, const PixelValue& value) {
    uint8_t* p = ColorSpaceDetail::PixelAt(image, x, y);
    if (!p)
        return;
    const bool encode = IsTransformed(image);
    for (std::size_t c = 0; c < 4; ++c)
        p[c] = WorkingToByte(encode && c < 3 ? EncodeSrgb(value[c]) : value[c]);
}

} // namespace QVX
