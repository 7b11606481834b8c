#pragma once
// The engine-installation wrapper: one call tells which engine a feature requires, whether it is present
// and where, and has it installed when it is missing. Failures go to the host log and, unless the caller
// asks for silence or the host is quiet, to a message box.

#include "platform/zarnutil/wstr.h"
#include "services/vorthshim/vorthshim_export.h"

#include <cstdint>

namespace vorthshim {

// Engine statuses this library acts on; every other value passes through.
inline constexpr std::int32_t kEnginePresent = 2;
inline constexpr std::int32_t kEngineInstallable = 3;
inline constexpr std::int32_t kEngineInstallRequested = 4;

struct EngineInfo {
    std::int32_t type = 1;
    std::int32_t version = -1;
    std::int32_t status = 1;
    WStr location; // only for a present engine
};

class VORTHSHIM_EXPORT Vorth {
public:
    // `engine`: the engine the feature requires; `feature`: the feature, for titles and the default
    // display name; `silent`: no message box; `displayName`: the engine as the user knows it (empty: the
    // feature's default). Never throws: what cannot be queried gives {1, -1, 1, ""}.
    static EngineInfo GetInteropInstall(const WStr& engine, const WStr& feature, bool silent,
                                        const WStr& displayName);
};

} // namespace vorthshim
