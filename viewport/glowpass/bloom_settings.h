#pragma once
// The bloom settings: what the host's viewport settings give and what ApplySettings takes.

#include "platform/zarnutil/wstr.h"

namespace ZarnGraphics {

struct BloomSettings {
    bool enabled = false;
    float tintColor[3] = {1.0f, 1.0f, 1.0f};
    float tintFactor = 1.0f;
    float threshold = 0.2f;
    float smoothWidth = 0.8f;
    float strength = 0.2f;
    int levelCount = 10;
    int kernelSize = 3; // 0: 3 samples, 1: 5, 2: 7, anything else: 9
    bool useDirtMap = false;
    WStr dirtMapFile;
    float dirtIntensity = 1.0f;
    bool useBackground = true;
    bool showBloomTarget = false;
    bool showBrightTarget = false;
    int showLevel = -1;
};

// More levels than this are all 2 by 2 on any target the device can hold and only cost time.
inline constexpr int kMaxBloomLevels = 16;

// What TakeSettings had to mend.
struct SettingsMended {
    bool nonFinite = false;
    bool levelCount = false;
};

// Takes `incoming` into `kept`: a non-finite number keeps the kept value, the level count is kept
// within 1 .. kMaxBloomLevels.
SettingsMended TakeSettings(BloomSettings& kept, const BloomSettings& incoming);

// The blur technique of a kernel setting.
const MCHAR* BlurTechniqueName(int kernelSize);

} // namespace ZarnGraphics
