/*
 * Holds one view's bloom settings and hands them to view fragments through read-only getters,
 * while the host fills the same struct through Bloom(). The getters return the stored values as
 * they are, with no clamping or conversion, so a change by the host shows at the next call.
 */
#pragma once
// The viewport settings of a view that view fragments read: the bloom settings, filled by the host
// from the view's description.

#include "platform/zkernel/fpinterface.h"
#include "platform/zpassgraph/zpassgraph_export.h"

#include "platform/zarnutil/wstr.h"

namespace ZarnSDK::Graphics {

inline constexpr Interface_ID IVIEWPORT_VIEW_SETTING_INTERFACE(0x761840b0, 0x0437f40a);

// The bloom settings of a view, as view fragments take them.
struct BloomSettings {
    // Bloom is off until the host turns it on; the other defaults stand ready for that moment.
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

class ZPASSGRAPH_EXPORT IViewportViewSetting : public BaseInterface {
public:
    // The id is the same for each instance, so it tells the kind of interface and not which view
    // it belongs to.
    Interface_ID GetID() override { return IVIEWPORT_VIEW_SETTING_INTERFACE; }

    bool GetBloomEnabled() const { return bloom_.enabled; }
    void GetBloomTintColor(float& r, float& g, float& b) const {
        r = bloom_.tintColor[0];
        g = bloom_.tintColor[1];
        b = bloom_.tintColor[2];
    }
    float GetBloomTintFactor() const { return bloom_.tintFactor; }
    float GetBloomThreshold() const { return bloom_.threshold; }
    // Bloom() gives out a mutable reference, so the host can change one setting and leave the
    // others alone.
    float GetBloomSmoothWidth() const { return bloom_.smoothWidth; }
    float GetBloomStrength() const { return bloom_.strength; }
    int GetBloomLevelCount() const { return bloom_.levelCount; }
    // This is the selector and not a number of samples: a value of 1 stands for 5 samples, and the
    // default of 3 falls under "anything else", 9 samples.
    int GetBloomKernelSize() const { return bloom_.kernelSize; }
    bool GetBloomUseDirtMap() const { return bloom_.useDirtMap; }
    // The text stays owned by the settings; a caller that needs it after the host changes the file
    // name must copy it.
    const MCHAR* GetBloomDirtMapFile() const { return bloom_.dirtMapFile.data(); }
    float GetBloomDirtIntensity() const { return bloom_.dirtIntensity; }
    bool GetBloomUseBackground() const { return bloom_.useBackground; }
    bool GetBloomShowBloomTarget() const { return bloom_.showBloomTarget; }
    bool GetBloomShowBrightTarget() const { return bloom_.showBrightTarget; }
    int GetBloomShowLevel() const { return bloom_.showLevel; }

    // The host's side.
    BloomSettings& Bloom() { return bloom_; }

private:
    BloomSettings bloom_;
};

} // namespace ZarnSDK::Graphics
