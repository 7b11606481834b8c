/*
 * Makes the bloom's render targets and decides when the ones from the last redraw can stay.
 * EnsureTargets tests bloomTarget alone, which also speaks for sceneTarget and brightTarget
 * because the three are made and released together. When making a target fails, the whole cache is
 * emptied, so the next call starts from nothing instead of using a partial set.
 */
#include "viewport/glowpass/target_cache.h"

#include <algorithm>

namespace ZarnGraphics {

using namespace ZarnSDK::Graphics;

bool MakeBloomTarget(TextureHandle& target, int width, int height, TargetFormat format) {
    if (!target.Initialize(kTextureType2D, width, height, 0, 0, 1, format, kResourceUsageRenderTarget))
        return false;
    ClientTexture* client = target.GetClientTexture();
    client->SetAddressModeU(kAddressMirror);
    client->SetAddressModeV(kAddressMirror);
    client->SetOverrideSamplerState(true);
    return true;
}

void TargetCache::ReleaseAll() {
    sceneTarget.Release();
    bloomTarget.Release();
    brightTarget.Release();
    dirtTexture.Release();
    levelTargets.removeAll();
    scratchTargets.removeAll();
}

bool TargetCache::BuildLevels(int width, int height, TargetFormat format, int levels) {
    levelTargets.removeAll();
    scratchTargets.removeAll();
    levelTargets.setLength(static_cast<size_t>(levels));
    scratchTargets.setLength(static_cast<size_t>(levels));
    // Level 0 is half the target and each further level half of that, never under 2 pixels a side:
    // 40 by 30 gives 20 by 15, 10 by 7, 5 by 3, 2 by 2, and 2 by 2 from there on.
    int w = width >> 1;
    int h = height >> 1;
    for (size_t i = 0; i < static_cast<size_t>(levels); ++i) {
        if (!MakeBloomTarget(levelTargets[i], std::max(2, w), std::max(2, h), format) ||
            !MakeBloomTarget(scratchTargets[i], std::max(2, w), std::max(2, h), format))
            return false;
        w >>= 1;
        h >>= 1;
    }
    return true;
}

bool TargetCache::EnsureTargets(int width, int height, TargetFormat format, int levels, bool& ok) {
    ok = true;
    if (bloomTarget.IsValid() && bloomTarget.GetWidth() == width && bloomTarget.GetHeight() == height &&
        bloomTarget.GetFormat() == format && !levelTargets.isEmpty()) {
        if (levelTargets.length() != static_cast<size_t>(levels) &&
            !BuildLevels(width, height, format, levels)) {
            ReleaseAll();
            ok = false;
        }
        return false;
    }
    // The old targets go before the new ones are made, so the cache never holds two sets at once.
    ReleaseAll();
    if (!MakeBloomTarget(sceneTarget, width, height, format) ||
        !MakeBloomTarget(bloomTarget, width, height, format) ||
        !MakeBloomTarget(brightTarget, width, height, format) ||
        !BuildLevels(width, height, format, levels)) {
        ReleaseAll();
        ok = false;
    }
    return true;
}

} // namespace ZarnGraphics
