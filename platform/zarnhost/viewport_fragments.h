#pragma once
// The host's own fragments of a viewport redraw: the background (a colour or an image) and the scene
// (every visible mesh, lit by a head light in its material's diffuse colour plus its self-illumination,
// alpha 0 where something is drawn and 1 where the view is empty: the pipeline's inverted alpha).

#include "platform/zarnhost/viewport_looks.h"
#include "platform/zkernel/viewports.h"
#include "platform/zpassgraph/fragment.h"

#include <string>

namespace zarnhost {

// Targets of a redraw keep half floats, so that view fragments see more than 8 bits.
inline constexpr ZarnSDK::Graphics::TargetFormat kViewportFormat = ZarnSDK::Graphics::kR16G16B16A16_FLOAT;

class BackgroundFragment : public ZarnSDK::Graphics::Fragment {
public:
    // False in `error` (with the reason) for an image that cannot be read.
    BackgroundFragment(int width, int height, const ViewportLook& look, std::string& error);
    Class_ID GetClassID() const override { return Class_ID(0x2B6C0F11, 0x5E0A7D21); }
    bool DoEvaluate(ZarnSDK::Graphics::EvaluationContext* context) override;

private:
    ZarnSDK::Graphics::TargetHandle target_;
};

class SceneFragment : public ZarnSDK::Graphics::Fragment {
public:
    SceneFragment(const ZarnSDK::ViewportCamera& camera, TimeValue t);
    Class_ID GetClassID() const override { return Class_ID(0x2B6C0F11, 0x5E0A7D22); }
    bool DoEvaluate(ZarnSDK::Graphics::EvaluationContext* context) override;
    const std::string& Problem() const { return problem_; }

private:
    ZarnSDK::ViewportCamera camera_;
    TimeValue time_;
    std::string problem_;
};

} // namespace zarnhost
