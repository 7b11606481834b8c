/*
 * Computes in plain floats what the bloom passes leave in their targets, so that device output can
 * be compared with it. Pass plays one full-screen draw: a Shader samples images by u and v, an
 * optional Blend combines the result with the target, and StoreValue rounds it to the format.
 * ReferenceBloom chains such passes: optional background composite, bright extraction, a chain of
 * halved levels, blur and weighted sum of the levels, then the addition to the colour. Shaders
 * hold references to their source images, so a source must stay alive and in place while its pass
 * runs, and must not be that pass's target.
 */
#include "viewport/glowpass/tests/bloom_reference.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace bloomtest {

using ZarnSDK::Graphics::TargetFormat;

namespace {

// Reflects with the edge texel repeated: for n = 4, -1 gives m = 7 and so 0, while 4 gives 3. n
// must be above zero.
int Mirror(int i, int n) {
    const int period = 2 * n;
    int m = i % period;
    if (m < 0)
        m += period;
    return m < n ? m : period - 1 - m;
}

// The remainder of a negative int is negative in C++, hence the correction: for n = 4, -1 becomes
// 3.
int Wrap(int i, int n) {
    const int m = i % n;
    return m < 0 ? m + n : m;
}

void Bilinear(const Image& image, float u, float v, float out[4]) {
    // Subtracting a half puts texel centres on whole numbers. At a texel's own centre fx is 0 and
    // the texel comes back unchanged; when halving an even width, x lands on .5 and two neighbours
    // are averaged.
    const float x = u * image.width - 0.5f;
    const float y = v * image.height - 0.5f;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0;
    const float fy = y - y0;
    for (int c = 0; c < 4; ++c) {
        auto texel = [&](int xi, int yi) {
            return image.at(Mirror(xi, image.width), Mirror(yi, image.height))[c];
        };
        out[c] = (1 - fy) * ((1 - fx) * texel(x0, y0) + fx * texel(x0 + 1, y0)) +
                 fy * ((1 - fx) * texel(x0, y0 + 1) + fx * texel(x0 + 1, y0 + 1));
    }
}

void PointWrap(const Image& image, float u, float v, float out[4]) {
    // floor comes before the cast because a cast alone truncates towards zero, which would put
    // -0.5 in texel 0 instead of -1. u = 1 gives width, which wraps to 0.
    const int x = Wrap(static_cast<int>(std::floor(u * image.width)), image.width);
    const int y = Wrap(static_cast<int>(std::floor(v * image.height)), image.height);
    std::copy_n(image.at(x, y), 4, out);
}

// For 8 bits, 0.5 becomes 127.5, rounds to 128 and returns as about 0.502; values outside 0 to 1
// are clamped. Half floats keep negatives and values above 1. A format not listed here passes
// unchanged.
float StoreValue(float value, TargetFormat format) {
    if (format == ZarnSDK::Graphics::kR8G8B8A8_UNORM)
        return std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f) / 255.0f;
    if (format == ZarnSDK::Graphics::kR16G16B16A16_FLOAT)
        return static_cast<float>(static_cast<_Float16>(value));
    return value;
}

// One full-screen pass into `target`: the shader gives the source value, `blend` combines it with
// what the target holds (null: overwrite).
using Shader = std::function<void(float u, float v, float out[4])>;
using Blend = std::function<void(const float src[4], float dst[4])>;

// The target is written in place while the loop runs, so a shader that sampled it would read a mix
// of old and new pixels. For half floats only the blended result is rounded, not the shader's
// value.
void Pass(Image& target, TargetFormat format, const Shader& shader, const Blend& blend = nullptr) {
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            float src[4];
            shader((x + 0.5f) / target.width, (y + 0.5f) / target.height, src);
            float* dst = target.at(x, y);
            // 8-bit targets blend the shader's value as stored in 8 bits.
            if (format == ZarnSDK::Graphics::kR8G8B8A8_UNORM)
                for (float& c : src)
                    c = StoreValue(c, format);
            if (blend)
                blend(src, dst);
            else
                std::copy_n(src, 4, dst);
            for (int c = 0; c < 4; ++c)
                dst[c] = StoreValue(dst[c], format);
        }
}

// Captures the image by reference, so the image must outlive the returned shader. Alpha is forced
// to 1 whatever the source holds.
Shader CopyOf(const Image& source) {
    return [&source](float u, float v, float out[4]) {
        Bilinear(source, u, v, out);
        out[3] = 1.0f;
    };
}

// The index counts from 0 for 3 samples to 3 for 9, and any other value also gives 9. The 5 and 9
// sample sets add up to 0.999, so each blur pass with them darkens a flat area slightly.
const std::vector<float>& Weights(int kernelSize) {
    static const std::vector<float> k3{0.25f, 0.5f, 0.25f};
    static const std::vector<float> k5{0.062f, 0.25f, 0.375f, 0.25f, 0.062f};
    static const std::vector<float> k7{0.016f, 0.094f, 0.234f, 0.312f, 0.234f, 0.094f, 0.016f};
    static const std::vector<float> k9{0.004f, 0.031f, 0.109f, 0.219f, 0.273f,
                                       0.219f, 0.109f, 0.031f, 0.004f};
    switch (kernelSize) {
    case 0:
        return k3;
    case 1:
        return k5;
    case 2:
        return k7;
    default:
        return k9;
    }
}

// Divides by e1 - e0, so the edges must differ; the bright pass calls it only for a positive
// width. From 0.7 to 0.9, a value of 0.75 gives t = 0.25 and a result of about 0.156.
float Smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

} // namespace

void Store(Image& image, TargetFormat format) {
    for (float& value : image.rgba)
        value = StoreValue(value, format);
}

Image ReferenceBloom(const Image& colourIn, const Image* background, const Image* dirt,
                     const ZarnGraphics::BloomSettings& s, TargetFormat format) {
    // A working copy: it stays as given until the bright pass has read it, and the last passes
    // then add the bloom to it.
    Image colour = colourIn;
    const int W = colour.width, H = colour.height;
    const int L = std::clamp(s.levelCount, 1, ZarnGraphics::kMaxBloomLevels);
    Image bloom(W, H);
    Pass(bloom, format, [](float, float, float out[4]) { std::fill_n(out, 4, 0.0f); });

    const Image* sceneSource = &colour;
    Image scene(W, H);
    if (s.useBackground && background) {
        Pass(scene, format, CopyOf(*background));
        Pass(
            scene, format, [&](float u, float v, float out[4]) { Bilinear(colour, u, v, out); },
            [](const float src[4], float dst[4]) {
                // Source alpha is the share of the background let through: source 0.2 with alpha
                // 0.5 over 0.6 gives 0.5. The result feeds only the bright pass; the returned
                // picture gets no background of its own.
                for (int c = 0; c < 3; ++c)
                    dst[c] = src[c] + dst[c] * src[3];
                dst[3] = dst[3] * src[3];
            });
        sceneSource = &scene;
    }

    Image bright(W, H);
    const float tintA = s.tintFactor;
    Pass(bright, format, [&](float u, float v, float out[4]) {
        float texel[4];
        Bilinear(*sceneSource, u, v, texel);
        const float brightness = 0.299f * texel[0] + 0.587f * texel[1] + 0.114f * texel[2];
        const float alpha = s.smoothWidth > 0
                                ? Smoothstep(s.threshold, s.threshold + s.smoothWidth, brightness)
                                : (brightness >= s.threshold ? 1.0f : 0.0f);
        for (int c = 0; c < 3; ++c) {
            // Moves from white to the tint colour: factor 0.25 with tint 0.4 gives 0.1 + 0.75 =
            // 0.85. Above a factor of 1 the white share stays at zero instead of going negative.
            const float tint = s.tintColor[c] * tintA + std::max(0.0f, 1.0f - tintA);
            out[c] = brightness > 0 ? texel[c] * alpha * tint : 0.0f;
        }
        out[3] = 1.0f;
    });

    std::vector<Image> levels;
    std::vector<Image> scratch;
    // The running size is halved without a floor and only the image size is held at 2 or more: a
    // width of 8 gives levels of 4, 2, 2, 2.
    int w = W >> 1, h = H >> 1;
    for (int i = 0; i < L; ++i) {
        levels.emplace_back(std::max(2, w), std::max(2, h));
        scratch.emplace_back(std::max(2, w), std::max(2, h));
        w >>= 1;
        h >>= 1;
    }
    Pass(levels[0], format, CopyOf(bright));
    // The whole chain is built before any level is blurred. Joining this loop with the next one
    // would make each level start from a blurred parent.
    for (int i = 1; i < L; ++i)
        Pass(levels[static_cast<size_t>(i)], format, CopyOf(levels[static_cast<size_t>(i - 1)]));

    const std::vector<float>& weights = Weights(s.kernelSize);
    const int n = static_cast<int>(weights.size()) / 2;
    // Weight of the level, falling by 1/L each time: four levels get 1, 0.75, 0.5 and 0.25.
    float x = 1.0f;
    for (size_t j = 0; j < levels.size(); ++j) {
        Image& level = levels[j];
        const float stepU = 1.0f / level.width, stepV = 1.0f / level.height;
        auto blur = [&](const Image& source, float du, float dv) {
            // du and dv are copied because they are parameters of the outer lambda and are gone
            // when the shader runs.
            return [&source, &weights, n, du, dv](float u, float v, float out[4]) {
                float sum[3] = {0, 0, 0};
                for (int k = -n; k <= n; ++k) {
                    float sample[4];
                    Bilinear(source, u + k * du, v + k * dv, sample);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += weights[static_cast<size_t>(k + n)] * sample[c];
                }
                std::copy_n(sum, 3, out);
                out[3] = 1.0f;
            };
        };
        // Across into the scratch image, then down back into the level, so neither pass reads the
        // image it writes.
        Pass(scratch[j], format, blur(level, stepU, 0));
        Pass(level, format, blur(scratch[j], 0, stepV));
        const float factor = x * s.strength;
        Pass(
            bloom, format,
            [&](float u, float v, float out[4]) {
                // Scaling happens in the shader, before the add, so an 8-bit target rounds each
                // level's scaled share before summing it.
                Bilinear(level, u, v, out);
                for (int c = 0; c < 3; ++c)
                    out[c] *= factor;
                out[3] = 1.0f;
            },
            [](const float src[4], float dst[4]) {
                for (int c = 0; c < 3; ++c)
                    dst[c] += src[c];
            });
        x -= 1.0f / L;
    }

    const bool useDirt = s.useDirtMap && dirt;
    const float y = useDirt ? s.dirtIntensity : 0.0f;
    Pass(
        colour, format,
        [&](float u, float v, float out[4]) {
            Bilinear(bloom, u, v, out);
            if (useDirt && out[0] * out[0] + out[1] * out[1] + out[2] * out[2] > 0) {
                float d[4];
                PointWrap(*dirt, u, v, d);
                // A dirt texel with alpha 0 leaves the bloom as it is. Otherwise the bloom is
                // scaled: intensity 0.5, dirt 0.2 and alpha 1 give 0.1 + 0.5 = 0.6.
                if (d[3] > 0)
                    for (int c = 0; c < 3; ++c)
                        out[c] *= (y * d[c] + std::max(0.0f, 1.0f - y)) * d[3];
            }
            out[3] = 1.0f;
        },
        [](const float src[4], float dst[4]) {
            for (int c = 0; c < 3; ++c)
                dst[c] += src[c];
        });
    // Each of these views overwrites the finished picture, so the last one that applies wins. A
    // level is shown after its blur but without its weight, and an index outside the chain shows
    // none.
    if (s.showBloomTarget)
        Pass(colour, format, CopyOf(bloom));
    if (s.showBrightTarget)
        Pass(colour, format, CopyOf(bright));
    if (s.showLevel >= 0 && s.showLevel < L)
        Pass(colour, format, CopyOf(levels[static_cast<size_t>(s.showLevel)]));
    return colour;
}

float MaxDifference(const Image& a, const Image& b) {
    // Infinity exceeds any finite tolerance, so images of different sizes cannot pass as equal,
    // and the loop below can index both alike.
    if (a.width != b.width || a.height != b.height)
        return INFINITY;
    float worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    return worst;
}

} // namespace bloomtest
