/*
 * Runs one bloom fragment the way a viewport would and moves images into and out of its targets.
 * BloomPipeline creates the fragment through the class descriptor, feeds it from TargetSource
 * fragments and hands its settings over through the view's interface, so a test changes Settings()
 * and then calls Evaluate. SetColour has to come before an evaluation that should draw. The bloom
 * is drawn into the source's own target, so a second Evaluate without a new SetColour blooms an
 * image that is already bloomed.
 */
#include "viewport/glowpass/tests/bloom_fixture.h"

#include "platform/zgpudriver/display_manager.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/core.h"
#include "viewport/glowpass/glowpass_module.h"

#include <stb_image_write.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

namespace bloomtest {

using namespace ZarnSDK::Graphics;

// The output is set here as well as in DoEvaluate, so the target is on it before the first
// evaluation.
TargetSource::TargetSource(const TargetHandle& t) : target(t) {
    InitializeOutputs({TargetHandle::ClassID()});
    SetOutputVariable(0, Variable(target));
}

bool TargetSource::DoEvaluate(EvaluationContext*) {
    return SetOutputVariable(0, Variable(target));
}

BloomPipeline::BloomPipeline() {
    // Create returns void* made from a ViewFragment*, so the pointer goes back to that type before
    // the cast down to glowpass.
    auto* made = static_cast<ViewFragment*>(ZarnGraphics::BloomDescInstance().Create(FALSE));
    pass_ = RefPtr<ZarnGraphics::glowpass>::Adopt(static_cast<ZarnGraphics::glowpass*>(made));
    view_.SetInterface(IVIEWPORT_VIEW_SETTING_INTERFACE, &settings_);
    Settings().enabled = true;
}

BloomPipeline::~BloomPipeline() = default;

void BloomPipeline::SetColour(const Image& image, TargetFormat format) {
    colourSource_ = RefPtr<TargetSource>::Adopt(new TargetSource(MakeTarget(image, format)));
    pass_->ConnectInput(0, colourSource_.get(), 0);
}

void BloomPipeline::SetBackground(const Image& image, TargetFormat format) {
    backgroundSource_ = RefPtr<TargetSource>::Adopt(new TargetSource(MakeTarget(image, format)));
    // The background does not arrive through a connected input: the fragment itself is stored in
    // the parameter table under this name.
    pass_->GetParameterTable().Set(L"BackgroundFragmentForBloom", Variable(backgroundSource_.get()));
}

bool BloomPipeline::Evaluate(bool renderRegionVisible) {
    ViewParameter parameter(&view_, renderRegionVisible);
    EvaluationContext context{&parameter};
    return pass_->DoEvaluate(&context);
}

Image BloomPipeline::Output() const {
    const Variable* out = pass_->GetOutput(0);
    // Without an output variable the result is an empty image.
    return out ? ReadImage(out->AsTarget()) : Image();
}

ZarnGraphics::BloomSettings BloomPipeline::AsBloomSettings() {
    return Settings();
}

bool DeviceReady() {
    return GetIDisplayManager()->EnsureDevice();
}

TargetHandle MakeTarget(const Image& image, TargetFormat format) {
    TargetHandle target;
    // EXPECT records a failure but lets the helper go on, because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(target.Initialize(image.width, image.height, format));
    EXPECT_TRUE(WriteRasterPixels(target, image.rgba));
    return target;
}

Image ReadImage(const BaseRasterHandle& raster) {
    Image image(raster.GetWidth(), raster.GetHeight());
    EXPECT_TRUE(ReadRasterPixels(raster, image.rgba));
    return image;
}

Image TestImage(int width, int height, TargetFormat format, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> dark(0.0f, 0.15f);
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image.at(x, y);
            // Red rises to the right and blue downwards, each staying below 0.45 (0.15 of noise
            // plus 0.3 of ramp), so the spots added later stand well above the ground.
            p[0] = dark(random) + 0.3f * x / width;
            p[1] = dark(random);
            p[2] = dark(random) + 0.3f * y / height;
            p[3] = 0.0f;
        }
    // A few bright spots, some of them at the edges, where the mirror addressing matters.
    std::uniform_int_distribution<int> px(0, width - 1), py(0, height - 1);
    // The number of spots grows with the area: 16 by 16 gets 4, 96 by 64 gets 4 + 15 = 19. Spot 0
    // is forced to the left edge and spot 1 to the bottom row. Every third spot has no green,
    // which gives two colours of glow.
    for (int i = 0; i < 4 + width * height / 400; ++i) {
        float* p = image.at(i == 0 ? 0 : px(random), i == 1 ? height - 1 : py(random));
        p[0] = 0.95f;
        p[1] = 0.9f * (i % 3 != 0);
        p[2] = 0.6f;
    }
    Store(image, format);
    return image;
}

std::string TempDir() {
    static const std::string dir = [] {
        // The process id in the name keeps test runs that happen side by side out of each other's
        // files.
        const auto path = std::filesystem::temp_directory_path() / ("glowpass-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return dir;
}

std::string WritePng(const Image& image, const std::string& name) {
    std::vector<unsigned char> bytes(image.rgba.size());
    std::transform(image.rgba.begin(), image.rgba.end(), bytes.begin(), [](float v) {
        // Rounding to nearest lets a value already stored as n / 255 come back as exactly n;
        // truncation could lose a step.
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    });
    const std::string path = TempDir() + "/" + name;
    EXPECT_NE(stbi_write_png(path.c_str(), image.width, image.height, 4, bytes.data(), image.width * 4), 0);
    return path;
}

// A mark is the number of entries so far, which is also the index of the next one. LogLinesWith
// starts there and so leaves out whatever earlier tests logged.
size_t LogMark() {
    return GetCOREInterface()->Log()->Entries().size();
}

int LogLinesWith(const char* text, size_t since) {
    const auto& entries = GetCOREInterface()->Log()->Entries();
    int count = 0;
    for (size_t i = since; i < entries.size(); ++i)
        if (entries[i].text.ToUTF8().find(text) != std::string::npos)
            ++count;
    return count;
}

} // namespace bloomtest
