#pragma once
// The targets the bloom draws through, kept between redraws: three full-size ones, the dirt texture
// and a chain of half-size levels with a scratch target each.

#include "platform/zarnutil/array.h"
#include "platform/zarnutil/heap.h"
#include "platform/zgpudriver/raster_handles.h"

namespace ZarnGraphics {

class TargetCache : public ZarnHeapOperators {
public:
    virtual ~TargetCache() = default;

    ZarnSDK::Graphics::TextureHandle sceneTarget;
    ZarnSDK::Graphics::TextureHandle bloomTarget;
    ZarnSDK::Graphics::TextureHandle brightTarget;
    ZarnSDK::Graphics::TextureHandle dirtTexture;
    ZarnSDK::Array<ZarnSDK::Graphics::TextureHandle> levelTargets;
    ZarnSDK::Array<ZarnSDK::Graphics::TextureHandle> scratchTargets;

    // Makes the targets fit a colour target of width by height in that format with `levels` levels.
    // Answers whether the full-size targets were made anew (the dirt texture is then gone too). A
    // change of the level count alone rebuilds only the levels. False in `ok` when the device could
    // not make a target (the cache is then empty).
    bool EnsureTargets(int width, int height, ZarnSDK::Graphics::TargetFormat format, int levels, bool& ok);
    void ReleaseAll();

private:
    bool BuildLevels(int width, int height, ZarnSDK::Graphics::TargetFormat format, int levels);
};

// A render target of the bloom: 2D, drawable, mirror addressing that overrides the effects' samplers.
bool MakeBloomTarget(ZarnSDK::Graphics::TextureHandle& target, int width, int height,
                     ZarnSDK::Graphics::TargetFormat format);

} // namespace ZarnGraphics
