#pragma once
// Effect materials: an effect container (effect_container.h) from a module's resources, compiled and
// linked technique by technique on the device, with the parameter values and textures to draw with.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"
#include "platform/zgpudriver/effect_container.h"
#include "platform/zgpudriver/raster_handles.h"
#include "platform/zgpudriver/zgpudriver_export.h"

#include <string>

namespace ZarnSDK::Graphics {

struct MaterialData;

class ZGPUDRIVER_EXPORT HLSLMaterialHandle : public SmartHandle<MaterialData> {
public:
    // Loads the resource of that type and id from the module and builds every technique. False, with
    // LoadProblem(), when the resource is missing or malformed or a technique fails to compile or
    // link; the handle is then empty.
    bool InitializeWithResource(UINT id, HINSTANCE module, const MCHAR* type);
    const std::string& LoadProblem() const { return problem_; }

    // False (nothing changes) for a name the effect does not declare, or a value of another type.
    bool SetActiveTechniqueName(const MCHAR* name);
    bool SetTextureParameter(const MCHAR* name, const BaseRasterHandle& texture);
    bool SetFloatParameter(const MCHAR* name, float value);
    bool SetFloat3Parameter(const MCHAR* name, float x, float y, float z);
    bool SetFloat4Parameter(const MCHAR* name, float x, float y, float z, float w);

    // What was built, for checks of the effects.
    const EffectContainer* Effect() const;
    int TechniqueCount() const;
    // Compile and link messages of technique i (empty when the driver had nothing to say).
    std::string TechniqueLog(int i) const;
    std::string ActiveTechniqueName() const;

private:
    std::string problem_;
};

} // namespace ZarnSDK::Graphics
