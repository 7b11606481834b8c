/*
 * Counts script runs by kind and turns the counts into analytics payloads. The scene counts work
 * as a stack: opening a scope puts the running counts aside and starts from zero, and closing it
 * brings them back, so nested loads do not mix their numbers. The non-scene counts know no scopes
 * and go out with the shutdown report, which also sends the script preferences and the security
 * settings in force. Nothing is sent while data collection is inactive, but the scope bookkeeping
 * runs either way.
 */
#include "scripting/scriptguard/usage_counts.h"

#include "platform/zkernel/core.h"
#include "platform/zusage/analytics.h"
#include "scripting/scriptguard/scriptguard.h"

#include <charconv>

namespace ZarnSDK {

namespace {

const MCHAR* const kNonSceneKinds[NUM_NON_SCENE_SCRIPT_KINDS] = {
    u"SVGVECTORBITMAP", u"PRERENDERASSET", u"POSTRENDERASSET", u"SCRIPTASSET", u"OTHER"};

} // namespace

WStr AnalyticsNumber(std::uint64_t value) {
    char buffer[24];
    // The largest 64-bit value has 20 digits, so the 24 bytes suffice and the error code needs no
    // look. No terminator is written; the length comes from the end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return WStr::FromUTF8(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

WStr AnalyticsBool(bool value) {
    return value ? WStr(u"True") : WStr(u"False");
}

const MCHAR* UsageCounts::NonSceneKindName(int kind) {
    return kind >= 0 && kind < NUM_NON_SCENE_SCRIPT_KINDS ? kNonSceneKinds[kind] : nullptr;
}

void UsageCounts::CountScene(int kind) {
    if (kind >= 0)
        ++scene_[static_cast<size_t>(std::min(kind, NUM_SCENE_SCRIPT_KINDS - 1))];
}

void UsageCounts::CountNonScene(int kind) {
    // With five kinds, kind 9 becomes index min(9, 4) = 4, so the index stays inside the array.
    if (kind >= 0)
        ++nonScene_[static_cast<size_t>(std::min(kind, NUM_NON_SCENE_SCRIPT_KINDS - 1))];
}

void UsageCounts::OpenScope() {
    scopes_.push_back(scene_);
    scene_.fill(0);
}

void UsageCounts::ReportScope() {
    if (Analytics::IsDataCollectionActive()) {
        std::vector<Analytics::KeyValue> pairs;
        for (int kind = 0; kind < NUM_SCENE_SCRIPT_KINDS; ++kind)
            pairs.emplace_back(SceneScriptKindName(kind), AnalyticsNumber(scene_[static_cast<size_t>(kind)]));
        Analytics::SendPayload(WStr(u"SCENE_EMBEDDED_SCRIPT_USAGE"), pairs);
    }
    // Outside the test above, so that the scope is popped even when nothing is sent; otherwise the
    // outer counts would stay buried.
    CloseScope();
}

void UsageCounts::CloseScope() {
    // A closing notice without an opening one leaves the counts as they are.
    if (scopes_.empty())
        return;
    // The scope's own counts are dropped, not added: with 3 saved and 2 counted since, the count
    // is 3 again.
    scene_ = scopes_.back();
    scopes_.pop_back();
}

void UsageCounts::ReportNonScene() const {
    if (!Analytics::IsDataCollectionActive())
        return;
    std::vector<Analytics::KeyValue> pairs;
    for (int kind = 0; kind < NUM_NON_SCENE_SCRIPT_KINDS; ++kind)
        pairs.emplace_back(kNonSceneKinds[kind], AnalyticsNumber(nonScene_[static_cast<size_t>(kind)]));
    Analytics::SendPayload(WStr(u"NON_SCENE_EMBEDDED_SCRIPT_USAGE"), pairs);
}

void scriptguard::ReportShutdown() {
    usage_.ReportNonScene();
    Interface* core = GetCOREInterface();
    if (Analytics::IsDataCollectionActive() && core) {
        const auto& preferences = core->GetScriptPreferences();
        Analytics::SendPayload(
            WStr(u"SCENE_EMBEDDED_SCRIPT_PREFERENCE_SETTINGS"),
            {{u"LOAD_SAVE_OF_SCENE_SCRIPTS_ENABLED", AnalyticsBool(preferences.loadSaveSceneScripts != 0)},
             {u"LOAD_SAVE_OF_ZARNSCRIPT_PERSISTENT_GLOBALS_ENABLED",
              AnalyticsBool(preferences.loadSavePersistentGlobals != 0)}});
    }
    if (!Analytics::IsDataCollectionActive())
        return;
    const SettingState now = SettingState::Current;
    const bool safe = IsSafeSceneScriptExecutionEnabled(now);
    // While locked, the lock cause plus one: cause 2 is sent as 3. Unlocked, it is 4 when a policy
    // key was found and no ini was read, otherwise 1.
    const int origin = locked_ ? static_cast<int>(lockCause_) + 1 : (policyKeyFound_ && !iniRead_ ? 4 : 1);
    Analytics::SendPayload(
        std::vector<WStr>{u"SECURITY", u"SAFE_SCENE_LOADING"},
        {{u"MODE", safe ? WStr(u"SAFE_SCENE_SCRIPT_EXEC") : WStr(u"DISABLED")},
         {u"BLOCK_ZRS", AnalyticsBool(safe && IsSceneScriptExecutionBlocked(
                                                  SecurityFeature::ZarnScriptSystemCommands, now))},
         {u"BLOCK_PYTHON",
          AnalyticsBool(safe && IsSceneScriptExecutionBlocked(SecurityFeature::Python, now))},
         {u"BLOCK_DOTNET",
          AnalyticsBool(safe && IsSceneScriptExecutionBlocked(SecurityFeature::DotNet, now))},
         {u"SAFE_SCRIPT_ASSET_EXECUTION_ENABLED",
          AnalyticsBool(safe && IsSafeScriptAssetExecutionEnabled(now))},
         {u"COUNT_OF_BLOCKED_COMMANDS", AnalyticsNumber(GetBlockedCommandCount())},
         {u"NOTIFY_ON_BLOCKED_COMMAND",
          AnalyticsBool(safe && IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(now))},
         {u"ORIGIN", AnalyticsNumber(static_cast<std::uint64_t>(origin))},
         {u"LOCKED", AnalyticsBool(AreSettingsLocked())}});
}

} // namespace ZarnSDK
