#pragma once
// The bloom computed on the CPU from its formulas, pass by pass, each pass stored at the precision
// of the targets (8-bit or half floats), sampled as the device samples: bilinear with texel centres
// at half-integers and mirror addressing, point sampling with wrap for the dirt texture.

#include "platform/zgpudriver/raster_handles.h"
#include "viewport/glowpass/bloom_settings.h"

#include <vector>

namespace bloomtest {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba; // top row first

    Image() = default;
    Image(int w, int h, float value = 0.0f)
        : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, value) {}
    float* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Rounds every value as the format stores it.
void Store(Image& image, ZarnSDK::Graphics::TargetFormat format);

// What the colour target holds after the bloom of `colour` (already at its storage precision).
// `background` may be null; so may `dirt` (an RGBA8 image read as value / 255).
Image ReferenceBloom(const Image& colour, const Image* background, const Image* dirt,
                     const ZarnGraphics::BloomSettings& settings, ZarnSDK::Graphics::TargetFormat format);

// The largest difference of any channel.
float MaxDifference(const Image& a, const Image& b);

} // namespace bloomtest
