/*
 * Keeps the host's colour management settings in one manager, built on first use.
 * SetColorManagement replaces the settings as a whole, and the converters made afterwards carry
 * the conversion it was given.
 */
#include "platform/zkernel/colorpipeline.h"

namespace ZarnSDK::ColorManagement {

IColorPipeline::~IColorPipeline() = default;
IColorPipelineMgr::~IColorPipelineMgr() = default;

namespace {

class HostPipeline : public IColorPipeline {
public:
    WStr GetDataColorSpaceName() const override { return u"Raw"; }
};

class HostPipelineMgr : public IColorPipelineMgrInternal {
public:
    IColorPipeline* GetCurrentPipeline() override { return &pipeline_; }
    bool IsColorManagementEnabled() const override { return enabled_; }
    bool NeedsInputConversion() const override { return input_; }
    // Neither flag is looked at here, so a converter is made even while management is off; the
    // caller asks the flags first.
    PixelConverter MakeConverter(ConverterKind kind, int channels) const override {
        // The lambda holds its own copy, so it outlives later settings but goes on converting the
        // old way.
        PixelConversion conversion = conversion_;
        return [conversion, kind, channels](float* pixel) {
            if (conversion)
                conversion(kind, pixel, channels);
        };
    }
    void Set(bool enabled, bool input, PixelConversion conversion) {
        enabled_ = enabled;
        input_ = input;
        conversion_ = std::move(conversion);
    }

private:
    HostPipeline pipeline_;
    bool enabled_ = false;
    bool input_ = false;
    PixelConversion conversion_;
};

HostPipelineMgr& Host() {
    static HostPipelineMgr mgr;
    return mgr;
}

} // namespace

IColorPipelineMgr* IColorPipelineMgr::GetInstance() {
    return &Host();
}

void SetColorManagement(bool enabled, bool inputConversion, PixelConversion conversion) {
    Host().Set(enabled, inputConversion, std::move(conversion));
}

} // namespace ZarnSDK::ColorManagement
