// The bloomed image against the CPU reference computed from the bloom's formulas.

#include "viewport/glowpass/tests/bloom_fixture.h"

#include <functional>

namespace bloomtest {
namespace {

using ZarnSDK::Graphics::kR16G16B16A16_FLOAT;
using ZarnSDK::Graphics::kR8G8B8A8_UNORM;
using ZarnSDK::Graphics::TargetFormat;
using Bloom = ZarnSDK::Graphics::BloomSettings;

// One variation on the default settings. The two flags cover inputs that need an image made by
// Check as well as a changed setting.
struct Case {
    const char* name;
    std::function<void(Bloom&)> set;
    bool withBackground = false;
    bool withDirt = false;
};

const Case kCases[] = {
    {"defaults", [](Bloom&) {}},
    {"kernel 3", [](Bloom& b) { b.kernelSize = 0; }},
    {"kernel 5", [](Bloom& b) { b.kernelSize = 1; }},
    {"kernel 7", [](Bloom& b) { b.kernelSize = 2; }},
    {"kernel 9 (setting 7)", [](Bloom& b) { b.kernelSize = 7; }},
    {"one level", [](Bloom& b) { b.levelCount = 1; }},
    {"ten levels, strong",
     [](Bloom& b) {
         b.levelCount = 10;
         b.strength = 0.6f;
         b.threshold = 0.1f;
     }},
    {"tint",
     [](Bloom& b) {
         b.tintColor[0] = 0.2f;
         b.tintColor[1] = 0.5f;
         b.tintColor[2] = 1.0f;
         b.tintFactor = 0.6f;
     }},
    {"no smooth width: hard step",
     [](Bloom& b) {
         b.smoothWidth = 0.0f;
         b.threshold = 0.4f;
     }},
    {"dirt",
     [](Bloom& b) {
         b.useDirtMap = true;
         b.dirtIntensity = 0.7f;
     },
     false, true},
    {"background", [](Bloom&) {}, true},
    {"show bloom target", [](Bloom& b) { b.showBloomTarget = true; }},
    {"show bright target", [](Bloom& b) { b.showBrightTarget = true; }},
    {"show level 2", [](Bloom& b) { b.showLevel = 2; }},
};

// Covered parts of the colour target have alpha 0, empty ones 1 (the target's alpha is inverted).
Image WithCoverage(Image image) {
    // Empties every other cell of an 8 by 8 checkerboard: the pixel (8, 0) gives 1 + 0, which is
    // odd, and is cleared; (8, 8) gives 2 and keeps its colour and alpha 0.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if ((x / 8 + y / 8) % 2) {
                float* p = image.at(x, y);
                p[0] = p[1] = p[2] = 0.0f;
                p[3] = 1.0f;
            }
    return image;
}

// Runs each case on the device and through ReferenceBloom with the same images and settings, then
// compares the results. Every case gets a new pipeline, so no setting, cached target or bloomed
// image carries over from the case before.
void Check(TargetFormat format, float tolerance, int width, int height) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BloomPipeline pipeline;
        c.set(pipeline.Settings());
        Image colour = TestImage(width, height, format);
        Image background, dirt;
        if (c.withBackground) {
            colour = WithCoverage(colour);
            // Another seed than the colour image's makes the two differ, so mixing them up would
            // show in the comparison.
            background = TestImage(width, height, format, 7);
            pipeline.SetBackground(background, format);
        }
        if (c.withDirt) {
            dirt = TestImage(width, height, kR8G8B8A8_UNORM, 3);
            // The dirt's alpha runs through 0, 0.25, 0.5, 0.75 and 1, so a formula that ignored it
            // or used it wrongly would be seen.
            for (int i = 0; i < width * height; ++i)
                dirt.rgba[static_cast<size_t>(i) * 4 + 3] = (i % 5) / 4.0f;
            // Brings the dirt to 8-bit precision before it is both written to the PNG and given to
            // the reference. Otherwise 0.25 would be 64 / 255 in the file but still 0.25 in the
            // reference.
            Store(dirt, kR8G8B8A8_UNORM);
            pipeline.Settings().dirtMapFile = WStr::FromUTF8(WritePng(dirt, "dirt.png"));
        }
        pipeline.SetColour(colour, format);
        ASSERT_TRUE(pipeline.Evaluate());
        // The reference starts from the local copy of the colour image, since by now the bloom has
        // been drawn into the target itself.
        const Image expected =
            ReferenceBloom(colour, c.withBackground ? &background : nullptr, c.withDirt ? &dirt : nullptr,
                           pipeline.AsBloomSettings(), format);
        // 8-bit targets drift by up to half a step per accumulated level (the device's 8-bit
        // filtering and blending round apart from the reference); a single pass stays within one.
        const float allowed = format == kR8G8B8A8_UNORM
                                  ? tolerance + 0.5f * pipeline.Pass().Settings().levelCount / 255.0f
                                  : tolerance;
        // With a base of 2 / 255, the ten-level case may differ by 2 + 5 = 7 steps in 8 bits and
        // the one-level case by 2.5.
        EXPECT_LE(MaxDifference(pipeline.Output(), expected), allowed);
        // Guards against a pass that merely hands its input on, which a loose tolerance could let
        // through where the glow is faint.
        EXPECT_GT(MaxDifference(pipeline.Output(), colour), 0.0f) << "the bloom added nothing";
    }
}

TEST(BloomImage, HalfFloatTargetsMatchTheReference) {
    SKIP_WITHOUT_DEVICE();
    // At 96 by 64 the levels run 48 by 32, 24 by 16, 12 by 8, 6 by 4 and 3 by 2; beyond those they
    // stay at 2 by 2, so the default chain covers both shrinking and clamped levels.
    Check(kR16G16B16A16_FLOAT, 1e-3f, 96, 64);
}

TEST(BloomImage, EightBitTargetsMatchTheReferenceWithinAFewSteps) {
    SKIP_WITHOUT_DEVICE();
    Check(kR8G8B8A8_UNORM, 2.0f / 255.0f, 96, 64);
}

TEST(BloomImage, OddAndTinyTargets) {
    SKIP_WITHOUT_DEVICE();
    // 4 by 4 with ten levels: level 0 is 2 by 2 and so is every further one.
    for (const auto& [w, h] : {std::pair{4, 4}, std::pair{1, 1}, std::pair{37, 23}, std::pair{1, 9}}) {
        SCOPED_TRACE(std::to_string(w) + " by " + std::to_string(h));
        BloomPipeline pipeline;
        // The low threshold lets part of the dark ground glow too, not just the spots.
        pipeline.Settings().threshold = 0.05f;
        const Image colour = TestImage(w, h, kR16G16B16A16_FLOAT);
        pipeline.SetColour(colour, kR16G16B16A16_FLOAT);
        ASSERT_TRUE(pipeline.Evaluate());
        const auto& levels = pipeline.Pass().Cache().levelTargets;
        // This has to be an ASSERT, because the lines below index into the array.
        ASSERT_EQ(levels.length(), 10u);
        EXPECT_EQ(levels[0].GetWidth(), std::max(2, w >> 1));
        // Halving alone would reach 0: a width of 37 gives 18, 9, 4, 2, 1 and then 0. The lower
        // bound keeps the last ones at 2.
        for (size_t i = 1; i < levels.length(); ++i)
            EXPECT_GE(levels[i].GetWidth(), 2);
        const Image expected =
            ReferenceBloom(colour, nullptr, nullptr, pipeline.AsBloomSettings(), kR16G16B16A16_FLOAT);
        EXPECT_LE(MaxDifference(pipeline.Output(), expected), 2e-3f);
    }
}

} // namespace
} // namespace bloomtest
