// Where the settings come from and in which order: defaults, the administrator's policy, the ini
// section, the environment variable, the host's lock; how they are saved.

#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"
#include "scripting/scriptguard/scriptguard.h"
#include "scripting/scriptguard/tests/guard_fixture.h"

#include <cstdio>
#include <memory>
#include <optional>

using namespace ZarnSDK;
using scriptguard_test::GuardFixture;

namespace {

using Json = nlohmann::json;

// Sets the five lockable keys to 1 and leaves out the two that say which windows to show.
constexpr const char* kAllOne =
    "[Security]\nSafeSceneScriptExecutionEnabled=1\n"
    "EmbeddedZarnScriptSystemCommandsExecutionBlocked=1\nEmbeddedPythonExecutionBlocked=1\n"
    "EmbeddedDotNetExecutionBlocked=1\nSafeScriptAssetExecutionEnabled=1\n";

// One start-up: what each source holds, then the two settings words and the cause of lock expected
// from it. In the words, 1 is safe scene, 4 is the Python block and the three blocks together are
// 14, as the cases show: 95 is the default, 91 has Python unblocked, 94 has safe scene off.
struct Source {
    const char* name;
    std::optional<Json> policy;
    const char* ini; // null: no file
    const char* env; // null: not defined
    int current;
    int pending;
    LockCause cause;
};

class Settings : public GuardFixture {
protected:
    // A manager that has run its start-up over the sources of `c`.
    std::unique_ptr<scriptguard> Started(const Source& c) {
        // The sources have to be in place before Init, which is where they are read. A source that
        // is absent is not written, so what an earlier start left behind would still count.
        if (c.policy)
            WritePolicy(*c.policy);
        if (c.ini)
            WriteIni(c.ini);
        if (c.env)
            ::setenv("KRVL_ZARN_SAFE_SCENE", c.env, 1);
        // Handed over by pointer, so the test decides how long the manager lives; during that time
        // it is also the one GetInstance returns.
        auto guard = std::make_unique<scriptguard>();
        guard->Init();
        return guard;
    }

    // The section "Security" as Python's configparser reads the saved file.
    std::string SectionByConfigParser() const {
        // Reads the file with a parser that shares no code with the manager. By default
        // configparser lowers key names, so optionxform is replaced to compare them as written.
        const std::string command =
            "/usr/bin/python3 -c \"import configparser,sys; c = configparser.ConfigParser(); "
            "c.optionxform = str; c.read(sys.argv[1]); "
            "print(';'.join(k + '=' + v for k, v in c['Security'].items()))\" '" +
            Ini().string() + "'";
        return scriptguard_test::Shell(command);
    }
};

} // namespace

// Init applies the policy first, then the ini section, then the environment. A policy that locks
// ends this early: neither of the later two changes a setting.
TEST_F(Settings, PrecedenceOfDefaultsPolicyIniEnvironment) {
    // The owner has to match this text exactly, upper and lower case included, for the policy to
    // lock.
    const Json owner = "*LMNtrusk";
    // Order within the ini section matters too. With the three blocks at 0 safe scene goes off, 95
    // - 14 - 1 = 80, but a safe scene key of 1 is applied after them and blocks all three again,
    // giving 95. The environment reaches the current word alone, hence 94 beside 95.
    const Source cases[] = {
        {"fresh profile", std::nullopt, nullptr, nullptr, 95, 95, LockCause::NotLocked},
        {"ini unblocks all, safe scene read again as 1", std::nullopt,
         "[Security]\nEmbeddedZarnScriptSystemCommandsExecutionBlocked=0\nEmbeddedPythonExecutionBlocked=0\n"
         "EmbeddedDotNetExecutionBlocked=0\nSafeSceneScriptExecutionEnabled=1\n",
         nullptr, 95, 95, LockCause::NotLocked},
        {"ini unblocks all, no safe scene key", std::nullopt,
         "[Security]\nEmbeddedZarnScriptSystemCommandsExecutionBlocked=0\nEmbeddedPythonExecutionBlocked=0\n"
         "EmbeddedDotNetExecutionBlocked=0\n",
         nullptr, 80, 80, LockCause::NotLocked},
        {"ini values that are neither 0 nor 1 keep the settings", std::nullopt,
         "[Security]\nEmbeddedZarnScriptSystemCommandsExecutionBlocked=-1\nEmbeddedPythonExecutionBlocked="
         "yes\n"
         "EmbeddedDotNetExecutionBlocked=2\nSafeScriptAssetExecutionEnabled=1,0,1\n"
         "ShowSecurityMessagesWindowOnBlockedCommandsEnabled=99999999999999999999\n"
         "ShowScriptEditorOnBlockedCommandsEnabled=\n",
         nullptr, 95, 95, LockCause::NotLocked},
        {"policy unblocks Python", Json{{"BlockPython", 0}}, nullptr, nullptr, 91, 91, LockCause::NotLocked},
        {"policy 2 keeps Python blocked", Json{{"BlockPython", 2}}, nullptr, nullptr, 95, 95,
         LockCause::NotLocked},
        {"policy values of other types are skipped",
         Json{{"BlockPython", "0"},
              {"BlockZrsCommands", {{"type", "REG_BINARY"}, {"data", "00000000"}}},
              {"BlockDotNet", {{"type", "REG_QWORD"}, {"data", 0}}}},
         nullptr, nullptr, 95, 95, LockCause::NotLocked},
        {"the ini file overrides the policy", Json{{"BlockPython", 0}, {"EnableSafeSceneAsset", 0}}, kAllOne,
         nullptr, 95, 95, LockCause::NotLocked},
        {"the policy's owner locks: ini and environment ignored", Json{{"BlockPython", 0}, {"Owner", owner}},
         kAllOne, "0", 91, 91, LockCause::Registry},
        {"an owner in another case does not lock", Json{{"BlockPython", 0}, {"Owner", "*lmntrusk"}}, nullptr,
         nullptr, 91, 91, LockCause::NotLocked},
        {"an owner far too long does not lock", Json{{"Owner", std::string(5000, 'x')}}, nullptr, nullptr, 95,
         95, LockCause::NotLocked},
        {"an empty owner does not lock", Json{{"Owner", ""}}, nullptr, nullptr, 95, 95, LockCause::NotLocked},
        {"the environment switches safe scene off now only", std::nullopt, kAllOne, "0", 94, 95,
         LockCause::EnvVar},
        {"an empty variable is defined and keeps it on", std::nullopt, kAllOne, "", 95, 95,
         LockCause::EnvVar},
        {"a variable that says nothing keeps it on", std::nullopt, kAllOne, "perhaps", 95, 95,
         LockCause::EnvVar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs an empty folder and no variable, or the policy and ini file of the case
        // before would be read again. The framework's own TearDown at the end finds a folder as
        // usual.
        TearDown();
        SetUp();
        const auto guard = Started(c);
        EXPECT_EQ(guard->SettingsWord(SettingState::Current), c.current);
        EXPECT_EQ(guard->SettingsWord(SettingState::Pending), c.pending);
        EXPECT_EQ(guard->GetCauseOfLock(), c.cause);
        // Any cause counts as locked here, the environment's included, although that one does not
        // stop the setters.
        EXPECT_EQ(guard->AreSettingsLocked(), c.cause != LockCause::NotLocked);
        ::unsetenv("KRVL_ZARN_SAFE_SCENE");
    }
}

// The start itself writes the file: with no ini file present, Init saves the defaults.
TEST_F(Settings, FreshProfileSavesTheSectionThatConfigParserReads) {
    // Started uses the policy, ini and env members alone; the two numbers and the cause are not
    // compared in this test.
    const auto guard = Started({"fresh", std::nullopt, nullptr, nullptr, 0, 0, LockCause::NotLocked});
    EXPECT_FALSE(guard->PolicyKeyFound());
    EXPECT_FALSE(guard->IniRead()); // no section to read
    // The comparison covers the order of the keys as well, since configparser keeps the order of
    // the file.
    EXPECT_EQ(
        SectionByConfigParser(),
        "SafeSceneScriptExecutionEnabled=1;EmbeddedZarnScriptSystemCommandsExecutionBlocked=1;"
        "EmbeddedPythonExecutionBlocked=1;EmbeddedDotNetExecutionBlocked=1;SafeScriptAssetExecutionEnabled=1;"
        "ShowSecurityMessagesWindowOnBlockedCommandsEnabled=1;ShowScriptEditorOnBlockedCommandsEnabled=0\n");
}

// The ini file and the policy disagree about Python on purpose: 91 shows that the policy's 0 won
// and the file's 1 was never applied.
TEST_F(Settings, ARegistryLockKeepsTheIniFileAndEverySetterOut) {
    // Kept in a variable because Source stores just the pointer to its characters.
    const std::string ini = "[Security]\nEmbeddedPythonExecutionBlocked=1\n";
    const auto guard = Started({"locked", Json{{"BlockPython", 0}, {"Owner", "*LMNtrusk"}}, ini.c_str(),
                                nullptr, 0, 0, LockCause::NotLocked});
    EXPECT_TRUE(guard->PolicyKeyFound());
    // False although the file and its section exist: under this lock the lockable keys are
    // skipped.
    EXPECT_FALSE(guard->IniRead());
    // The lockable keys are neither read nor written; the two others are.
    EXPECT_EQ(ReadIni(), "[Security]\nEmbeddedPythonExecutionBlocked=1\n"
                         "ShowSecurityMessagesWindowOnBlockedCommandsEnabled=1\n"
                         "ShowScriptEditorOnBlockedCommandsEnabled=0\n");
    // Each of these calls would change something if it got through: safe scene off would make the
    // current word 90, and Python blocked would make the pending word 95. They are dropped without
    // an error.
    guard->SetSafeSceneScriptExecutionEnabled(false, SettingState::Current);
    guard->SetSceneScriptExecutionBlocked(SecurityFeature::Python, true, SettingState::Pending);
    guard->SetSafeScriptAssetExecutionEnabled(false);
    EXPECT_EQ(guard->SettingsWord(SettingState::Current), 91);
    EXPECT_EQ(guard->SettingsWord(SettingState::Pending), 91);
    // A later lock by the command line does not hide the administrator's.
    guard->LockSettings(LockCause::CmdLine);
    // The first cause stays, so a caller can still tell that the administrator set the lock.
    EXPECT_EQ(guard->GetCauseOfLock(), LockCause::Registry);
    // What is not lockable still changes.
    guard->SetShowScriptEditorOnBlockedCommandsEnabled(true);
    EXPECT_TRUE(guard->IsShowScriptEditorOnBlockedCommandsEnabled(SettingState::Pending));
}

// The administrator's policy is the machine's: a policy file in the user's host root is no policy.
TEST_F(Settings, APolicyInTheUsersHostRootIsNotTheAdministrators) {
    // Written to the machine's registry first and then moved, so the content is a policy that
    // would lock and switch safe scene off if it were read from the right place.
    WritePolicy(Json{{"EnableSafeScene", 0}, {"Owner", "*LMNtrusk"}});
    std::filesystem::create_directories(Dir() / "registry");
    std::filesystem::rename(MachineRegistry() / "HKEY_LOCAL_MACHINE.json",
                            Dir() / "registry/HKEY_LOCAL_MACHINE.json");
    IPathConfigMgr::GetPathConfigMgr()->SetRoot(WStr::FromUTF8(Dir().string()));
    // Without a policy in the Source, Started does not write a new one to the machine's registry.
    const auto guard = Started({"user's", std::nullopt, nullptr, nullptr, 0, 0, LockCause::NotLocked});
    EXPECT_FALSE(guard->PolicyKeyFound());
    EXPECT_FALSE(guard->AreSettingsLocked());
    // The moved policy says 0, so true here shows that its values were ignored along with its
    // owner.
    EXPECT_TRUE(guard->IsSafeSceneScriptExecutionEnabled(SettingState::Current));
}

// A cause is taken only if it is a real one and none is set yet; otherwise the call changes
// nothing.
TEST_F(Settings, LocksKeepTheirFirstCauseAndRefuseNonCauses) {
    scriptguard guard;
    guard.LockSettings(LockCause::NotLocked);
    guard.LockSettings(static_cast<LockCause>(9));
    EXPECT_FALSE(guard.AreSettingsLocked());
    guard.LockSettings(LockCause::EnvVar);
    guard.LockSettings(LockCause::CmdLine);
    EXPECT_EQ(guard.GetCauseOfLock(), LockCause::EnvVar);
    // Only the policy's lock stops the setters.
    guard.SetSafeSceneScriptExecutionEnabled(false, SettingState::Current);
    // The same call is refused under the registry's lock, so a lock being reported does not by
    // itself mean that setters fail.
    EXPECT_FALSE(guard.IsSafeSceneScriptExecutionEnabled(SettingState::Current));
}

TEST_F(Settings, CouplingOfSafeSceneAndTheBlockedFeatures) {
    // Init is not called, so the words start from the built-in defaults, 95 each, whatever the
    // sources hold.
    scriptguard guard;
    // Unblocking all three features for the settings in force switches safe scene off ...
    for (auto f :
         {SecurityFeature::Python, SecurityFeature::DotNet, SecurityFeature::ZarnScriptSystemCommands})
        guard.SetSceneScriptExecutionBlocked(f, false, SettingState::Current);
    // Three blocks off leave 95 - 14 = 81, and the last of them also takes safe scene away: 80.
    EXPECT_EQ(guard.SettingsWord(SettingState::Current), 80);
    // ... and switching it on blocks all three again.
    guard.SetSafeSceneScriptExecutionEnabled(true, SettingState::Current);
    EXPECT_EQ(guard.SettingsWord(SettingState::Current), 95);

    // The pending word has no coupling, and each change of it is saved.
    for (auto f :
         {SecurityFeature::Python, SecurityFeature::DotNet, SecurityFeature::ZarnScriptSystemCommands})
        guard.SetSceneScriptExecutionBlocked(f, false, SettingState::Pending);
    // With the blocks off the pending word is 81; this makes it 80 and the next call 81 again.
    // With the coupling of the current word it would have ended at 95.
    guard.SetSafeSceneScriptExecutionEnabled(false, SettingState::Pending);
    guard.SetSafeSceneScriptExecutionEnabled(true, SettingState::Pending);
    EXPECT_EQ(guard.SettingsWord(SettingState::Pending), 81);
    // No save is asked for: the setters for the pending word write the file themselves, and the
    // two checks look for values from different calls.
    EXPECT_NE(ReadIni().find("SafeSceneScriptExecutionEnabled=1"), std::string::npos);
    EXPECT_NE(ReadIni().find("EmbeddedPythonExecutionBlocked=0"), std::string::npos);
    // The pending changes left the settings in force alone.
    EXPECT_TRUE(guard.IsSafeSceneScriptExecutionEnabled(SettingState::Current));
}

// The enumerations can hold any integer after a cast, so each function checks its range itself. A
// refused query answers false and a refused setter leaves both words at 95.
TEST_F(Settings, ValuesOutsideTheEnumerationsAreRefused) {
    scriptguard guard;
    // The first value past the last feature, and below it the first past the last setting, to
    // catch a limit that is off by one.
    const auto badFeature = static_cast<SecurityFeature>(3);
    const auto badSetting = static_cast<SettingState>(2);
    EXPECT_FALSE(guard.IsSceneScriptExecutionBlocked(badFeature, SettingState::Current));
    EXPECT_FALSE(guard.IsSceneScriptExecutionBlocked(SecurityFeature::Python, badSetting));
    EXPECT_FALSE(guard.IsSafeSceneScriptExecutionEnabled(static_cast<SettingState>(-1)));
    guard.SetSceneScriptExecutionBlocked(badFeature, false, SettingState::Current);
    guard.SetSceneScriptExecutionBlocked(SecurityFeature::Python, false, badSetting);
    guard.SetSafeSceneScriptExecutionEnabled(false, static_cast<SettingState>(1000));
    EXPECT_EQ(guard.SettingsWord(SettingState::Current), 95);
    EXPECT_EQ(guard.SettingsWord(SettingState::Pending), 95);
}

// A manager becomes the current instance when it is made and gives the place back when it is
// destroyed, which is what lets the other tests put their own in the library's place.
TEST_F(Settings, InstancesComeAndGo) {
    Iscriptguard* library = Iscriptguard::GetInstance();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(IscriptguardEx::GetInstanceEx(), library);
    // Asked for its own id, the interface returns itself; another id gives null.
    EXPECT_EQ(library->GetInterface(SCRIPTGUARD_INTERFACE), library);
    EXPECT_EQ(library->GetInterface(Interface_ID(1, 2)), nullptr);
    {
        scriptguard standIn;
        EXPECT_EQ(Iscriptguard::GetInstance(), &standIn);
    }
    // Checked after the inner scope has ended: the destructor has to restore the earlier instance,
    // or GetInstance would return a dangling pointer.
    EXPECT_EQ(Iscriptguard::GetInstance(), library);
}
