/*
 * Copies incoming bloom settings field by field into a kept record, repairing numbers the passes
 * could not work with and reporting what was repaired, and maps a kernel setting to the name of
 * its blur technique.
 */
#include "viewport/glowpass/bloom_settings.h"

#include <cmath>

namespace ZarnGraphics {

namespace {

bool TakeFinite(float& kept, float incoming) {
    // Leaves `kept` untouched on NaN or infinity, so the last usable value stays in force.
    if (!std::isfinite(incoming))
        return false;
    kept = incoming;
    return true;
}

} // namespace

SettingsMended TakeSettings(BloomSettings& kept, const BloomSettings& incoming) {
    SettingsMended mended;
    bool finite = true;
    // `&=` does not short-circuit as && would: one bad number does not stop the fields after it
    // from being taken.
    finite &= TakeFinite(kept.tintColor[0], incoming.tintColor[0]);
    finite &= TakeFinite(kept.tintColor[1], incoming.tintColor[1]);
    finite &= TakeFinite(kept.tintColor[2], incoming.tintColor[2]);
    finite &= TakeFinite(kept.tintFactor, incoming.tintFactor);
    finite &= TakeFinite(kept.threshold, incoming.threshold);
    finite &= TakeFinite(kept.smoothWidth, incoming.smoothWidth);
    finite &= TakeFinite(kept.strength, incoming.strength);
    finite &= TakeFinite(kept.dirtIntensity, incoming.dirtIntensity);
    mended.nonFinite = !finite;
    kept.enabled = incoming.enabled;
    // Raising the count to 1 is not reported, cutting it is: 0 becomes 1 with the flag unset, 40
    // becomes 16 with it set.
    kept.levelCount = incoming.levelCount < 1 ? 1 : incoming.levelCount;
    if (kept.levelCount > kMaxBloomLevels) {
        kept.levelCount = kMaxBloomLevels;
        mended.levelCount = true;
    }
    kept.kernelSize = incoming.kernelSize;
    kept.useDirtMap = incoming.useDirtMap;
    kept.dirtMapFile = incoming.dirtMapFile;
    kept.useBackground = incoming.useBackground;
    kept.showBloomTarget = incoming.showBloomTarget;
    kept.showBrightTarget = incoming.showBrightTarget;
    kept.showLevel = incoming.showLevel;
    return mended;
}

const MCHAR* BlurTechniqueName(int kernelSize) {
    switch (kernelSize) {
    case 0:
        return u"T_3Samples";
    case 1:
        return u"T_5Samples";
    case 2:
        return u"T_7Samples";
    // Also serves negative settings and those above 3.
    default:
        return u"T_9Samples";
    }
}

} // namespace ZarnGraphics
