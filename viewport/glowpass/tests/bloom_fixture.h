#pragma once
// A small viewport pipeline around one bloom fragment: a source fragment holding the colour target,
// a view with its viewport settings, and helpers to fill and read targets.

#include "platform/zkernel/cmdmode.h"
#include "platform/zpassgraph/viewport_view_setting.h"
#include "viewport/glowpass/glowpass.h"
#include "viewport/glowpass/tests/bloom_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace bloomtest {

// A fragment whose one output is a target it was given.
class TargetSource : public ZarnSDK::Graphics::Fragment {
public:
    explicit TargetSource(const ZarnSDK::Graphics::TargetHandle& target);
    Class_ID GetClassID() const override { return Class_ID(0x7e57, 1); }
    bool DoEvaluate(ZarnSDK::Graphics::EvaluationContext*) override;
    ZarnSDK::Graphics::TargetHandle target;
};

class BloomPipeline {
public:
    BloomPipeline();
    ~BloomPipeline();

    ZarnGraphics::glowpass& Pass() { return *pass_; }
    ZarnSDK::Graphics::BloomSettings& Settings() { return settings_.Bloom(); }
    // The colour target of the next evaluations, filled with the image.
    void SetColour(const Image& image, ZarnSDK::Graphics::TargetFormat format);
    const ZarnSDK::Graphics::TargetHandle& Colour() const { return colourSource_->target; }
    // A background fragment in the bloom's parameter table.
    void SetBackground(const Image& image, ZarnSDK::Graphics::TargetFormat format);
    bool Evaluate(bool renderRegionVisible = true);
    // The target on the bloom's output after the last evaluation.
    Image Output() const;
    // The settings as the fragment's own record.
    ZarnGraphics::BloomSettings AsBloomSettings();

private:
    ZarnSDK::Graphics::RefPtr<ZarnGraphics::glowpass> pass_;
    ZarnSDK::Graphics::RefPtr<TargetSource> colourSource_;
    ZarnSDK::Graphics::RefPtr<TargetSource> backgroundSource_;
    ZarnSDK::Graphics::IViewportViewSetting settings_;
    ViewExp view_;
};

// Skips the test on a machine without OpenGL 3.3.
bool DeviceReady();

ZarnSDK::Graphics::TargetHandle MakeTarget(const Image& image, ZarnSDK::Graphics::TargetFormat format);
Image ReadImage(const ZarnSDK::Graphics::BaseRasterHandle& raster);
// Bright spots and gradients on a dark ground, stored at the format's precision.
Image TestImage(int width, int height, ZarnSDK::Graphics::TargetFormat format, unsigned seed = 1);
// Writes an RGBA8 PNG; answers its path in the test's temporary folder.
std::string WritePng(const Image& image, const std::string& name);
std::string TempDir();

// Log lines of the host since the mark that contain the text.
int LogLinesWith(const char* text, size_t since);
size_t LogMark();

#define SKIP_WITHOUT_DEVICE()                                                                                \
    if (!::bloomtest::DeviceReady())                                                                         \
    GTEST_SKIP() << "no OpenGL 3.3 device"

} // namespace bloomtest
