#pragma once
// How often scripts of each kind ran: per scene, in counting scopes opened and closed around the
// loading of scene content, and outside scenes. Reported to the host's usage analytics while its data
// collection is active.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/scenescripts.h"
#include "scripting/scriptguard/scriptguard_export.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZarnSDK {

inline constexpr int NUM_NON_SCENE_SCRIPT_KINDS = 5;

class SCRIPTGUARD_EXPORT UsageCounts {
public:
    using SceneCounts = std::array<std::uint32_t, NUM_SCENE_SCRIPT_KINDS>;
    using NonSceneCounts = std::array<std::uint32_t, NUM_NON_SCENE_SCRIPT_KINDS>;

    // Negative kinds count nothing; kinds past the last count as the last ("OTHER").
    void CountScene(int kind);
    void CountNonScene(int kind);

    // Saves the scene counts and starts the scope from zero.
    void OpenScope();
    // Sends "SCENE_EMBEDDED_SCRIPT_USAGE" with the scope's counts, then closes it.
    void ReportScope();
    // Back to the counts saved when the scope opened; with no scope open the counts stay.
    void CloseScope();
    // "NON_SCENE_EMBEDDED_SCRIPT_USAGE".
    void ReportNonScene() const;

    const SceneCounts& Scene() const { return scene_; }
    const NonSceneCounts& NonScene() const { return nonScene_; }
    std::size_t OpenScopes() const { return scopes_.size(); }

    static const MCHAR* NonSceneKindName(int kind);

private:
    SceneCounts scene_{};
    NonSceneCounts nonScene_{};
    std::vector<SceneCounts> scopes_;
};

// The texts of analytics values.
WStr AnalyticsNumber(std::uint64_t value);
WStr AnalyticsBool(bool value);

} // namespace ZarnSDK
