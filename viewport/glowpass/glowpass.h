#pragma once
// The bloom view fragment: takes the view's colour target, adds the glow of its bright parts (through
// a chain of half-size levels, blurred and summed), optionally weighted by a lens-dirt texture, and
// hands the same target on.

#include "platform/ZarnGraphicsObjects/view_fragment.h"
#include "platform/zgpudriver/hlsl_material.h"
#include "platform/zgpudriver/render_stage.h"
#include "platform/zreducer/simple_render_geometry.h"
#include "viewport/glowpass/bloom_settings.h"
#include "viewport/glowpass/target_cache.h"

#include <memory>

namespace ZarnGraphics {

inline constexpr Class_ID GLOWPASS_CLASS_ID(0x62132f8f, 0xc4a67046);

// The quad every pass draws: positions in clip space, texture coordinates with v = 0 at the top.
std::shared_ptr<ZarnSDK::Graphics::SimpleRenderGeometry> MakeFullScreenQuad();

// What the host pushes into the fragment besides the graph.
class Iglowpass {
public:
    virtual ~Iglowpass() = default;
    virtual void SetBackgroundTarget(ZarnSDK::Graphics::TargetHandle& target) = 0;
    virtual void SetColorTarget(ZarnSDK::Graphics::TargetHandle& target) = 0;
    // Takes the settings and draws the bloom into the colour target given last (when there is one).
    virtual void ApplySettings(BloomSettings& settings) = 0;
};

class glowpass : public ZarnSDK::Graphics::ViewFragment, public Iglowpass {
public:
    glowpass();
    ~glowpass() override;

    Class_ID GetClassID() const override { return GLOWPASS_CLASS_ID; }
    bool DoEvaluate(ZarnSDK::Graphics::EvaluationContext* context) override;

    void SetBackgroundTarget(ZarnSDK::Graphics::TargetHandle& target) override { backgroundTarget_ = target; }
    void SetColorTarget(ZarnSDK::Graphics::TargetHandle& target) override { colorTarget_ = target; }
    void ApplySettings(BloomSettings& settings) override;

    const BloomSettings& Settings() const { return settings_; }
    const TargetCache& Cache() const { return *cache_; }
    bool DirtChanged() const { return dirtChanged_; }

private:
    enum class Warning { Effects, FeatureLevel, Targets, NonFinite, LevelCount, Count };
    enum Effect { HorizontalBlur, VerticalBlur, Copy, Composite, Bright, Foreground, EffectCount };

    void Take(const BloomSettings& incoming);
    void Render();
    void LoadDirt();
    // One draw of the full-screen quad into `target` with `effect` (reading `source` when given).
    void Draw(Effect effect, const ZarnSDK::Graphics::TargetHandle& target,
              const ZarnSDK::Graphics::BaseRasterHandle* source);
    void WarnOnce(Warning which, const WStr& text);

    BloomSettings settings_;
    bool dirtChanged_ = true;
    ZarnSDK::Graphics::TargetHandle colorTarget_;
    ZarnSDK::Graphics::TargetHandle backgroundTarget_;
    std::unique_ptr<TargetCache> cache_;
    std::shared_ptr<ZarnSDK::Graphics::ICamera> camera_;
    ZarnSDK::Graphics::RenderWorldHandle world_;
    ZarnSDK::Graphics::HLSLMaterialHandle effects_[EffectCount];
    bool effectsLoaded_ = false;
    WStr effectProblem_;
    ZarnSDK::Graphics::CustomRenderStageHandle stage_;
    bool warned_[static_cast<int>(Warning::Count)] = {};
};

} // namespace ZarnGraphics
