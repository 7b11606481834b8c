#pragma once
// A custom render stage: draws the items of a world's visibility group into one target, through the
// stage's camera, each with the stage's override material.

#include "platform/zarnutil/strbasic.h"
#include "platform/zgpudriver/hlsl_material.h"
#include "platform/zgpudriver/render_world.h"
#include "platform/zgpudriver/zgpudriver_export.h"

namespace ZarnSDK::Graphics {

struct StageData;

class ZGPUDRIVER_EXPORT CustomRenderStageHandle : public SmartHandle<StageData> {
public:
    bool Initialize(const MCHAR* name = nullptr);
    // In pixels from the target's top left.
    void SetViewport(int x, int y, int width, int height);
    void SetRenderTarget(const TargetHandle& target);
    void SetRenderWorld(const RenderWorldHandle& world);
    void SetCamera(std::shared_ptr<ICamera> camera);
    void SetOverrideMaterial(const HLSLMaterialHandle& material);
    void SetClearColorBuffer(bool clear);
    // Clearing depth (or an effect that tests depth) gives the target a depth buffer.
    void SetClearDepth(bool clear);
    void SetBackgroundColor(float r, float g, float b, float a);
    void SetVisibilityGroup(int group);
    // Draws; false when something it needs is missing (target, world, material, device).
    bool Run();
};

} // namespace ZarnSDK::Graphics
