// Usage counts in their scopes, and the analytics payloads that report them.

#include "platform/zkernel/core.h"
#include "platform/zkernel/notify.h"
#include "platform/zusage/analytics.h"
#include "scripting/scriptguard/scriptguard.h"
#include "scripting/scriptguard/tests/guard_fixture.h"

#include <map>

using namespace ZarnSDK;
using scriptguard_test::GuardFixture;

namespace {

// Gives each test an empty payload record with collection switched on, so the indexes and sizes
// the tests check count from their own first payload.
class Usage : public GuardFixture {
protected:
    void SetUp() override {
        GuardFixture::SetUp();
        Analytics::ClearRecorded();
        Analytics::SetDataCollectionActive(true);
    }
    void TearDown() override {
        // Collection stops before the base fixture is taken down, so nothing sent during that step
        // is recorded.
        Analytics::SetDataCollectionActive(false);
        GuardFixture::TearDown();
    }
    // The recorded payloads: name (names joined by '/') and pairs as "KEY=value".
    static std::vector<std::pair<std::string, std::map<std::string, std::string>>> Payloads() {
        std::vector<std::pair<std::string, std::map<std::string, std::string>>> out;
        for (const auto& p : Analytics::Recorded()) {
            std::string name;
            // The slash is added only when the name already holds something, so the categories
            // SECURITY and SAFE_SCENE_LOADING give "SECURITY/SAFE_SCENE_LOADING".
            for (const auto& c : p.categories)
                name += (name.empty() ? "" : "/") + c.ToUTF8();
            // A map sorts by key and keeps the last value of a repeated key. The order in which
            // pairs were sent is lost here, so a check on order has to read Analytics::Recorded()
            // itself.
            std::map<std::string, std::string> pairs;
            for (const auto& [k, v] : p.pairs)
                pairs[k.ToUTF8()] = v.ToUTF8();
            out.emplace_back(name, pairs);
        }
        return out;
    }
    // Builds the full payload expected of a scene report: a row for each kind from 0 up, with "0"
    // where nonZero names no count. {{4, 2}} gives "2" for kind 4 and "0" for the rest, so
    // comparing whole maps also catches a use counted under the wrong kind. The map is taken by
    // value because operator[] inserts the missing kinds.
    static std::map<std::string, std::string> SceneCounts(std::map<int, int> nonZero) {
        std::map<std::string, std::string> pairs;
        for (int kind = 0; kind < NUM_SCENE_SCRIPT_KINDS; ++kind)
            pairs[WStr(SceneScriptKindName(kind)).ToUTF8()] = std::to_string(nonZero[kind]);
        return pairs;
    }
};

} // namespace

// Codes 9 and 11 each open a scope with fresh counts, and 267 and 10 close them from the inside
// out. The merge is therefore reported first and the scene second. Init is not called: counting
// and scopes work on a guard that is merely constructed.
TEST_F(Usage, ScopesNestAndReportOnlyTheirOwnUses) {
    scriptguard guard;
    for (int i = 0; i < 3; ++i)
        guard.CountSceneEmbeddedScriptUsage(1);
    BroadcastNotification(9); // a scene opens
    guard.CountSceneEmbeddedScriptUsage(4);
    BroadcastNotification(11); // a merge inside it
    guard.CountSceneEmbeddedScriptUsage(99);
    // 99 and -1 lie outside the known kinds. Together they add a single use, which the merge's
    // payload shows under kind 14.
    guard.CountSceneEmbeddedScriptUsage(-1);
    BroadcastNotification(267);
    // The merge is closed by now, so this use joins the one counted before it and the scene
    // reports 2 for kind 4.
    guard.CountSceneEmbeddedScriptUsage(4);
    BroadcastNotification(10);
    EXPECT_EQ(guard.Usage().Scene()[1], 3u); // the uses before the scene are back
    EXPECT_EQ(guard.Usage().OpenScopes(), 0u);
    const auto payloads = Payloads();
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[0].first, "SCENE_EMBEDDED_SCRIPT_USAGE");
    EXPECT_EQ(payloads[0].second, SceneCounts({{14, 1}}));
    EXPECT_EQ(payloads[1].second, SceneCounts({{4, 2}}));
    // Read from the raw record, because Payloads() sorts the pairs by name.
    EXPECT_EQ(Analytics::Recorded()[1].pairs.front().first, WStr(u"ZRS_SCRIPTED_CA_DEF")); // in kind order
}

// Code 36 opens a scope as 9 does, but 15 ends it without a payload and brings back the single use
// counted before it.
TEST_F(Usage, FailedLoadsAndStrayClosesChangeNothingReported) {
    scriptguard guard;
    guard.CountSceneEmbeddedScriptUsage(2);
    BroadcastNotification(36);
    guard.CountSceneEmbeddedScriptUsage(2);
    BroadcastNotification(15); // the load failed: no report, the earlier count is back
    EXPECT_EQ(guard.Usage().Scene()[2], 1u);
    // Closing codes without an open scope: reported from the live counts, nothing popped.
    BroadcastNotification(37);
    // The two stray codes leave one payload between them, holding the live count of 1 for kind 2,
    // and that count stays as it was.
    BroadcastNotification(15);
    EXPECT_EQ(guard.Usage().Scene()[2], 1u);
    ASSERT_EQ(Payloads().size(), 1u);
    EXPECT_EQ(Payloads()[0].second, SceneCounts({{2, 1}}));

    // Scopes must open and close even while nothing is collected. Otherwise, switching collection
    // off during a load would leave a scope open and later uses would land in it.
    Analytics::SetDataCollectionActive(false);
    BroadcastNotification(9);
    guard.CountSceneEmbeddedScriptUsage(3);
    BroadcastNotification(10);
    EXPECT_EQ(Analytics::Recorded().size(), 1u); // nothing sent, the scope still closed
    EXPECT_EQ(guard.Usage().OpenScopes(), 0u);
}

// Shutdown sends three payloads in a fixed order: non-scene counts, script preferences, then
// security. The policy is written before the guard is made and initialised, so it is there to be
// read.
TEST_F(Usage, ShutDownReportsNonSceneUsePreferencesAndSecurity) {
    WritePolicy({{"Owner", "*LMNtrusk"}});
    scriptguard guard;
    guard.Init();
    // Kind 3 comes twice and gives SCRIPTASSET "2". Of the out-of-range 7 and -2 one is counted,
    // as OTHER "1", so five calls leave four uses.
    for (int kind : {0, 3, 3, 7, -2})
        guard.CountNonSceneEmbeddedScriptUsage(kind);
    guard.ReportBlockedCommand(u"a", SecurityFeature::Python);
    GetCOREInterface()->SetScriptPreferences({1, 0});
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
    const auto payloads = Payloads();
    // An assertion that ends the test, since the indexing below needs all three payloads.
    ASSERT_EQ(payloads.size(), 3u);
    EXPECT_EQ(payloads[0].first, "NON_SCENE_EMBEDDED_SCRIPT_USAGE");
    EXPECT_EQ(payloads[0].second, (std::map<std::string, std::string>{{"SVGVECTORBITMAP", "1"},
                                                                      {"PRERENDERASSET", "0"},
                                                                      {"POSTRENDERASSET", "0"},
                                                                      {"SCRIPTASSET", "2"},
                                                                      {"OTHER", "1"}}));
    EXPECT_EQ(payloads[1].first, "SCENE_EMBEDDED_SCRIPT_PREFERENCE_SETTINGS");
    EXPECT_EQ(payloads[1].second, (std::map<std::string, std::string>{
                                      {"LOAD_SAVE_OF_SCENE_SCRIPTS_ENABLED", "True"},
                                      {"LOAD_SAVE_OF_ZARNSCRIPT_PERSISTENT_GLOBALS_ENABLED", "False"}}));
    EXPECT_EQ(payloads[2].first, "SECURITY/SAFE_SCENE_LOADING");
    EXPECT_EQ(payloads[2].second,
              (std::map<std::string, std::string>{{"MODE", "SAFE_SCENE_SCRIPT_EXEC"},
                                                  {"BLOCK_ZRS", "True"},
                                                  {"BLOCK_PYTHON", "True"},
                                                  {"BLOCK_DOTNET", "True"},
                                                  {"SAFE_SCRIPT_ASSET_EXECUTION_ENABLED", "True"},
                                                  {"COUNT_OF_BLOCKED_COMMANDS", "1"},
                                                  {"NOTIFY_ON_BLOCKED_COMMAND", "True"},
                                                  {"ORIGIN", "4"},
                                                  {"LOCKED", "True"}}));
}

TEST_F(Usage, SecurityPayloadOriginsAndTheSafeSceneSwitch) {
    struct Case {
        const char* name;
        bool policy;
        const char* ini;
        bool safeOff;
        LockCause lock;
        const char* origin;
        const char* mode;
    };
    // A policy key alone gives origin 4, but an ini section beside it, even one with no entries,
    // gives 1 again. The last row turns safe scene off and locks from the command line, for origin
    // 2 and mode DISABLED.
    const Case cases[] = {
        {"defaults", false, nullptr, false, LockCause::NotLocked, "1", "SAFE_SCENE_SCRIPT_EXEC"},
        {"policy key, no ini section", true, nullptr, false, LockCause::NotLocked, "4",
         "SAFE_SCENE_SCRIPT_EXEC"},
        {"policy key and ini section", true, "[Security]\n", false, LockCause::NotLocked, "1",
         "SAFE_SCENE_SCRIPT_EXEC"},
        {"command-line lock, safe scene off", false, nullptr, true, LockCause::CmdLine, "2", "DISABLED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs between the framework's own SetUp and TearDown, so the calls stay paired while each
        // row starts without the policy, ini and payloads of the row before.
        TearDown();
        SetUp();
        if (c.policy)
            WritePolicy({{"BlockDotNet", 1}});
        if (c.ini)
            WriteIni(c.ini);
        // Made inside the loop, so the guard is gone before the next row's TearDown.
        scriptguard guard;
        guard.Init();
        if (c.safeOff)
            guard.SetSafeSceneScriptExecutionEnabled(false, SettingState::Current);
        guard.LockSettings(c.lock);
        BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
        // Security is the last payload sent at shutdown, so back() finds it whatever the others
        // hold.
        const auto security = Payloads().back().second;
        EXPECT_EQ(security.at("ORIGIN"), c.origin);
        EXPECT_EQ(security.at("MODE"), c.mode);
        // With safe scene off these rows all read "False", although the test changes none of their
        // own settings.
        for (const char* row : {"BLOCK_ZRS", "BLOCK_PYTHON", "BLOCK_DOTNET", "NOTIFY_ON_BLOCKED_COMMAND"})
            EXPECT_EQ(security.at(row), c.safeOff ? "False" : "True") << row;
    }
}
