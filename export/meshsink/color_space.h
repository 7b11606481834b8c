#pragma once
// The sRGB transfer functions and the pixel reads and writes of the map merging: bytes become
// working values in [0, 1], decoded from sRGB when the image is tagged "gamma22" and is not a
// colour-slot image, and go back the same way.

#include "export/meshsink/texture_image.h"

#include <array>

namespace QVX {

using PixelValue = std::array<float, 4>; // red, green, blue, alpha

float DecodeSrgb(float encoded);
float EncodeSrgb(float linear);

// b / 255.
float ByteToWorking(uint8_t byte);
// The nearest byte, values outside [0, 1] (and NaN, as 0) limited to it.
uint8_t WorkingToByte(float value);

// Whether the image's colour channels are decoded on read and encoded on write.
inline bool IsTransformed(const TextureImage& image) {
    return image.gamma22 && !image.colorSlot;
}

// The pixel's channels as working values; (0, 0, 0, 0) outside the image or without pixels.
PixelValue ReadPixelLinear(const TextureImage& image, int32_t x, int32_t y);
// Writes the pixel; nothing outside the image or without pixels. Alpha is never transformed.
void StorePixel(TextureImage& image, int32_t x, int32_t y, const PixelValue& value);

} // namespace QVX
