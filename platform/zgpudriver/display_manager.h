#pragma once
// The viewport's GPU device: one OpenGL 3.3 core context without a window, made on first use on the
// drawing thread, and the device's feature level (50 answers shader model 5 effects). Every handle
// of the driver draws on this device.

#include "platform/zgpudriver/zgpudriver_export.h"

#include <cstddef>
#include <string>

namespace ZarnSDK::Graphics {

inline constexpr int kFeatureLevelShaderModel5 = 50;

class ZGPUDRIVER_EXPORT IDisplayManager {
public:
    // Makes the device (once) and its context current on the calling thread; false, with
    // DeviceProblem(), when the machine has no usable OpenGL 3.3.
    bool EnsureDevice();
    const std::string& DeviceProblem() const { return problem_; }
    // 50 on a working device, 0 without one, unless a level was set.
    int GetDeviceFeatureLevel();
    // Pretends a device of that level (the host's setting for older cards); negative undoes it.
    void SetDeviceFeatureLevel(int level) { forcedLevel_ = level; }

    // Counts of what the driver made, for checks that a pipeline reuses its resources.
    std::size_t TexturesCreated() const { return texturesCreated_; }
    void CountTextureCreation() { ++texturesCreated_; }

private:
    friend ZGPUDRIVER_EXPORT IDisplayManager* GetIDisplayManager();
    IDisplayManager() = default;
    bool tried_ = false;
    bool ready_ = false;
    int forcedLevel_ = -1;
    std::size_t texturesCreated_ = 0;
    std::string problem_;
};

ZGPUDRIVER_EXPORT IDisplayManager* GetIDisplayManager();

// True while the device's context is alive and current: GL objects are freed only then.
ZGPUDRIVER_EXPORT bool DeviceIsCurrent();

} // namespace ZarnSDK::Graphics
