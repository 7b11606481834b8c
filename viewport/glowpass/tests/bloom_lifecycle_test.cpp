// What the bloom keeps between redraws, when it draws nothing, and how it takes bad settings, bad
// dirt files and a device or effects it cannot use.

#include "platform/zgpudriver/display_manager.h"
#include "platform/zresources/module_resources.h"
#include "viewport/glowpass/glowpass_module.h"
#include "viewport/glowpass/tests/bloom_fixture.h"

#include <cmath>
#include <fstream>

namespace bloomtest {
namespace {

using namespace ZarnSDK::Graphics;

// The count belongs to the display manager and not to one pipeline, so tests compare two readings
// and never look at the number itself.
size_t Created() {
    return GetIDisplayManager()->TexturesCreated();
}

TEST(BloomLifecycle, OffPassesTheTargetThroughByteForByte) {
    SKIP_WITHOUT_DEVICE();
    BloomPipeline pipeline;
    pipeline.Settings().enabled = false;
    pipeline.SetColour(TestImage(33, 17, kR8G8B8A8_UNORM), kR8G8B8A8_UNORM);
    std::vector<unsigned char> before, after;
    ASSERT_TRUE(ReadRasterBytes(pipeline.Colour(), before));
    // Read after SetColour, so that the input's own target cannot enter the count.
    const size_t made = Created();
    ASSERT_TRUE(pipeline.Evaluate());
    // Compares the handles: the output has to be the very target that came in, not a copy with
    // equal pixels.
    EXPECT_TRUE(pipeline.Pass().GetOutput(0)->AsTarget() == pipeline.Colour());
    ASSERT_TRUE(ReadRasterBytes(pipeline.Colour(), after));
    EXPECT_EQ(before, after);
    EXPECT_EQ(Created(), made);
}

TEST(BloomLifecycle, TargetsAreKeptRebuiltOnLevelsSizeAndFormat) {
    SKIP_WITHOUT_DEVICE();
    BloomPipeline pipeline;
    pipeline.Settings().useDirtMap = true;
    pipeline.Settings().dirtMapFile = WStr::FromUTF8(WritePng(TestImage(8, 8, kR8G8B8A8_UNORM), "keep.png"));
    pipeline.SetColour(TestImage(64, 32, kR16G16B16A16_FLOAT), kR16G16B16A16_FLOAT);
    ASSERT_TRUE(pipeline.Evaluate());
    const ZarnGraphics::TargetCache& cache = pipeline.Pass().Cache();
    // The addresses identify the bloom target and the dirt texture, so the checks after the level
    // change can tell a kept object from one made again with the same size.
    const RasterData* bloom = cache.bloomTarget.GetPointer();
    const RasterData* dirt = cache.dirtTexture.GetPointer();
    ASSERT_NE(dirt, nullptr);

    size_t made = Created();
    ASSERT_TRUE(pipeline.Evaluate());
    EXPECT_EQ(Created(), made) << "a later redraw made targets";

    pipeline.Settings().levelCount = 4;
    ASSERT_TRUE(pipeline.Evaluate());
    EXPECT_EQ(Created() - made, 8u); // the levels and their scratch targets alone
    EXPECT_EQ(cache.bloomTarget.GetPointer(), bloom);
    EXPECT_EQ(cache.dirtTexture.GetPointer(), dirt);
    EXPECT_EQ(cache.levelTargets.length(), 4u);

    pipeline.SetColour(TestImage(40, 30, kR16G16B16A16_FLOAT), kR16G16B16A16_FLOAT);
    // Read again after the new colour target exists, so the difference holds just what the
    // evaluation makes.
    made = Created();
    ASSERT_TRUE(pipeline.Evaluate());
    EXPECT_EQ(Created() - made, 3u + 8u + 1u); // full-size, levels, and the dirt loaded again
    // Checks for presence alone. The old texture was released with the rest of the cache, so a new
    // one may get the same address and a comparison with the earlier pointer would prove nothing.
    EXPECT_NE(cache.dirtTexture.GetPointer(), nullptr);
    EXPECT_EQ(cache.bloomTarget.GetWidth(), 40);

    // Another format at the same size: an HDR target is not bloomed through 8-bit targets.
    pipeline.SetColour(TestImage(40, 30, kR8G8B8A8_UNORM), kR8G8B8A8_UNORM);
    ASSERT_TRUE(pipeline.Evaluate());
    // The size is still 40 by 30, so the format comparison in EnsureTargets is the one thing that
    // can cause this rebuild.
    EXPECT_EQ(cache.bloomTarget.GetFormat(), kR8G8B8A8_UNORM);
    EXPECT_EQ(cache.levelTargets[0].GetFormat(), kR8G8B8A8_UNORM);
}

TEST(BloomLifecycle, ShowLevelAtTheLevelCountAddsNothing) {
    SKIP_WITHOUT_DEVICE();
    BloomPipeline plain, shown;
    plain.Settings().levelCount = shown.Settings().levelCount = 5;
    // Five levels have the indices 0 to 4, so 5 lies just past the last one and selects nothing.
    // The result must equal the plain bloom exactly, which is why the test allows no tolerance.
    shown.Settings().showLevel = 5;
    const Image colour = TestImage(32, 32, kR16G16B16A16_FLOAT);
    plain.SetColour(colour, kR16G16B16A16_FLOAT);
    shown.SetColour(colour, kR16G16B16A16_FLOAT);
    ASSERT_TRUE(plain.Evaluate());
    ASSERT_TRUE(shown.Evaluate());
    EXPECT_EQ(MaxDifference(plain.Output(), shown.Output()), 0.0f);
}

// Level counts are held between 1 and 16, and one pipeline takes all of them in turn, so the cache
// also has to shrink and grow its chain between evaluations. The second half checks that NaN and
// infinity leave the last good value in place.
TEST(BloomLifecycle, LevelCountsAreKeptInRangeAndBadNumbersKeepThePreviousValue) {
    SKIP_WITHOUT_DEVICE();
    BloomPipeline pipeline;
    pipeline.SetColour(TestImage(16, 16, kR16G16B16A16_FLOAT), kR16G16B16A16_FLOAT);
    for (const auto& [given, used] :
         {std::pair{0, 1}, std::pair{-5, 1}, std::pair{3, 3}, std::pair{1000000000, 16}}) {
        pipeline.Settings().levelCount = given;
        ASSERT_TRUE(pipeline.Evaluate());
        EXPECT_EQ(pipeline.Pass().Settings().levelCount, used) << given;
        EXPECT_EQ(pipeline.Pass().Cache().levelTargets.length(), static_cast<size_t>(used));
    }
    // The loop has already used up the fragment's one warning about too many levels. Setting the
    // huge count again after this mark must therefore add no line, and the single line expected
    // below is the one about numbers that are not finite.
    const size_t mark = LogMark();
    pipeline.Settings().levelCount = 1000000000;
    // A good value is taken first, so the NaN that follows has something to fall back on that this
    // test chose.
    pipeline.Settings().threshold = 0.3f;
    ASSERT_TRUE(pipeline.Evaluate());
    pipeline.Settings().threshold = NAN;
    pipeline.Settings().strength = INFINITY;
    pipeline.Settings().kernelSize = -40; // anything but 0 to 2 is the 9-sample kernel
    ASSERT_TRUE(pipeline.Evaluate());
    // The bad values are still set, so this second redraw shows that the warning is not repeated.
    ASSERT_TRUE(pipeline.Evaluate());
    EXPECT_FLOAT_EQ(pipeline.Pass().Settings().threshold, 0.3f);
    // The test never set a finite strength, so the value kept is the default.
    EXPECT_FLOAT_EQ(pipeline.Pass().Settings().strength, 0.2f);
    EXPECT_EQ(LogLinesWith("Viewport bloom:", mark), 1);
    const Image out = pipeline.Output();
    // A single NaN would spread through the blurs and the summed levels, so every channel of the
    // output is looked at.
    for (float v : out.rgba)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(BloomLifecycle, DirtChangedWhileOffLoadsAtTheNextBloom) {
    SKIP_WITHOUT_DEVICE();
    BloomPipeline pipeline;
    pipeline.SetColour(TestImage(16, 16, kR16G16B16A16_FLOAT), kR16G16B16A16_FLOAT);
    ASSERT_TRUE(pipeline.Evaluate());
    EXPECT_FALSE(pipeline.Pass().Cache().dirtTexture.IsValid());
    pipeline.Settings().enabled = false;
    pipeline.Settings().useDirtMap = true;
    pipeline.Settings().dirtMapFile = WStr::FromUTF8(WritePng(TestImage(4, 4, kR8G8B8A8_UNORM), "late.png"));
    ASSERT_TRUE(pipeline.Evaluate());
    ASSERT_TRUE(pipeline.Evaluate()); // the second redraw used to forget the change
    // The flag has to outlast redraws with the bloom off, because the file is loaded only when the
    // bloom draws. Clearing it earlier would leave the new dirt unloaded once the bloom is on
    // again.
    EXPECT_TRUE(pipeline.Pass().DirtChanged());
    pipeline.Settings().enabled = true;
    ASSERT_TRUE(pipeline.Evaluate());
    EXPECT_TRUE(pipeline.Pass().Cache().dirtTexture.IsValid());
    EXPECT_FALSE(pipeline.Pass().DirtChanged());
    // An empty name lets the texture go: "WithoutDirtMap" with dirt factor 0.
    pipeline.Settings().dirtMapFile = WStr();
    ASSERT_TRUE(pipeline.Evaluate());
    EXPECT_FALSE(pipeline.Pass().Cache().dirtTexture.IsValid());
}

TEST(BloomLifecycle, BadDirtFilesDrawWithoutDirtAndLogOneLine) {
    SKIP_WITHOUT_DEVICE();
    const std::string dir = TempDir();
    const std::string good = WritePng(TestImage(16, 16, kR8G8B8A8_UNORM), "whole.png");
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir + "/" + name, std::ios::binary) << content;
        return dir + "/" + name;
    };
    // A PNG header declaring 100000 by 100000 pixels.
    std::string huge = bytes.substr(0, 33);
    // In a PNG the width takes bytes 16 to 19 and the height bytes 20 to 23, highest byte first.
    // 00 01 86 A0 is 65536 + 34304 + 160 = 100000.
    huge[16] = huge[20] = 0;
    huge[17] = huge[21] = 0x01;
    huge[18] = huge[22] = static_cast<char>(0x86);
    huge[19] = huge[23] = static_cast<char>(0xA0);
    // The four ways to fail: no file, a file that is no image, an image cut off halfway, and a
    // header whose size is far beyond the data behind it.
    const std::string files[] = {dir + "/missing.png", write("text.png", "not an image at all"),
                                 write("truncated.png", bytes.substr(0, bytes.size() / 2)),
                                 write("huge.png", huge)};
    const Image colour = TestImage(16, 16, kR16G16B16A16_FLOAT);
    BloomPipeline reference;
    reference.SetColour(colour, kR16G16B16A16_FLOAT);
    ASSERT_TRUE(reference.Evaluate());
    // Each evaluation blooms the same target once more, so the reference is evaluated twice to
    // match the pipelines in the loop; otherwise the exact comparison would fail.
    ASSERT_TRUE(reference.Evaluate());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        BloomPipeline pipeline;
        pipeline.Settings().useDirtMap = true;
        pipeline.Settings().dirtMapFile = WStr::FromUTF8(file);
        pipeline.SetColour(colour, kR16G16B16A16_FLOAT);
        // Every pipeline has a fragment with warnings of its own, so each file gets its own mark
        // and its own single line.
        const size_t mark = LogMark();
        ASSERT_TRUE(pipeline.Evaluate());
        ASSERT_TRUE(pipeline.Evaluate());
        EXPECT_EQ(LogLinesWith("without lens dirt", mark), 1);
        EXPECT_FALSE(pipeline.Pass().Cache().dirtTexture.IsValid());
        EXPECT_EQ(MaxDifference(pipeline.Output(), reference.Output()), 0.0f);
    }
}

TEST(BloomLifecycle, EvaluationWithoutViewSettingsOrInputDrawsNothing) {
    SKIP_WITHOUT_DEVICE();
    BloomPipeline pipeline;
    EXPECT_FALSE(pipeline.Evaluate()) << "no input";
    pipeline.SetColour(TestImage(8, 8, kR16G16B16A16_FLOAT), kR16G16B16A16_FLOAT);
    EXPECT_FALSE(pipeline.Evaluate(false)) << "render region not visible";
    EXPECT_FALSE(pipeline.Pass().DoEvaluate(nullptr));
    // Unlike the pipeline's view, this one never had SetInterface called, so there are no bloom
    // settings to find on it.
    ViewExp bare;
    ViewParameter parameter(&bare, true);
    EvaluationContext context{&parameter};
    EXPECT_FALSE(pipeline.Pass().DoEvaluate(&context)) << "no viewport settings";
    // The same fragment draws after all the refusals, so none of them may leave it in a state that
    // blocks later redraws.
    EXPECT_TRUE(pipeline.Evaluate());
}

TEST(BloomLifecycle, ApplySettingsWithoutAColourTargetOnlyStores) {
    SKIP_WITHOUT_DEVICE();
    BloomPipeline pipeline;
    ZarnGraphics::BloomSettings settings;
    settings.enabled = true;
    settings.strength = 0.5f;
    const size_t made = Created();
    // Two ways of having no target: here none was ever given, and below an empty handle is set
    // explicitly. Neither may create a texture, yet the settings have to be stored.
    pipeline.Pass().ApplySettings(settings);
    TargetHandle released;
    pipeline.Pass().SetColorTarget(released);
    pipeline.Pass().ApplySettings(settings);
    EXPECT_EQ(Created(), made);
    EXPECT_FLOAT_EQ(pipeline.Pass().Settings().strength, 0.5f);

    // With a target it draws the bloom there at once.
    const Image colour = TestImage(16, 16, kR16G16B16A16_FLOAT);
    TargetHandle target = MakeTarget(colour, kR16G16B16A16_FLOAT);
    pipeline.Pass().SetColorTarget(target);
    pipeline.Pass().ApplySettings(settings);
    // The pixels are read from the target itself with no Evaluate in between, which shows that
    // ApplySettings did the drawing.
    EXPECT_LE(MaxDifference(ReadImage(target),
                            ReferenceBloom(colour, nullptr, nullptr, settings, kR16G16B16A16_FLOAT)),
              1e-3f);
}

TEST(BloomLifecycle, BelowTheFeatureLevelOrWithoutEffectsTheTargetPassesUnchangedWarnedOnce) {
    SKIP_WITHOUT_DEVICE();
    const Image colour = TestImage(16, 16, kR16G16B16A16_FLOAT);
    {
        // The level is set on the display manager, which all the tests use, so it is changed again
        // before this block ends.
        GetIDisplayManager()->SetDeviceFeatureLevel(40);
        BloomPipeline pipeline;
        pipeline.SetColour(colour, kR16G16B16A16_FLOAT);
        const size_t mark = LogMark();
        ASSERT_TRUE(pipeline.Evaluate());
        ASSERT_TRUE(pipeline.Evaluate());
        GetIDisplayManager()->SetDeviceFeatureLevel(-1);
        EXPECT_EQ(LogLinesWith("feature level 5.0", mark), 1);
        EXPECT_EQ(MaxDifference(pipeline.Output(), colour), 0.0f);
    }
    {
        // Keeps a copy of the bright effect's source (170 is kBrightEffect), because the Register
        // call below replaces it for the whole module.
        const std::string kept =
            *ZarnSDK::ModuleResources::Find(ZarnGraphics::GlowpassModule(), u"SHADER", 170);
        ZarnSDK::ModuleResources::Register(
            ZarnGraphics::GlowpassModule(), u"SHADER", 170,
            "effect bright\ntechnique T0 vertex vs pixel ps\nglsl vs\nnot glsl\nend\n"
            "glsl ps\nvoid main() {}\nend\n");
        BloomPipeline pipeline;
        // The working source is put back as soon as the fragment exists. The warning expected
        // below therefore depends on the fragment taking its effects while it is constructed, and
        // later pipelines get the good source again.
        ZarnSDK::ModuleResources::Register(ZarnGraphics::GlowpassModule(), u"SHADER", 170, kept);
        pipeline.SetColour(colour, kR16G16B16A16_FLOAT);
        const size_t mark = LogMark();
        ASSERT_TRUE(pipeline.Evaluate());
        ASSERT_TRUE(pipeline.Evaluate());
        EXPECT_EQ(LogLinesWith("effects could not be built", mark), 1);
        // One effect that cannot be built turns the whole bloom off: the colour has to come
        // through exactly, not with part of the glow.
        EXPECT_EQ(MaxDifference(pipeline.Output(), colour), 0.0f);
    }
}

} // namespace
} // namespace bloomtest
