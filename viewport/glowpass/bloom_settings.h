#pragma once
// Taking in the bloom settings.

#include "platform/zpassgraph/viewport_view_setting.h"

namespace ZarnGraphics {

// The record the host's view settings give and ApplySettings takes.
using BloomSettings = ZarnSDK::Graphics::BloomSettings;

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
