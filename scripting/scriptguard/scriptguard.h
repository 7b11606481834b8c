#pragma once
// The scene-script security manager: its two sets of settings (in force, and saved for the next start),
// where they come from (built-in defaults, the administrator's policy in the registry, the host's ini
// section "Security", the environment variable KRVL_ZARN_SAFE_SCENE, a lock set by the host), its
// script interface, protected files, usage counts, the security message log and the status-bar panel.
//
// Precedence for the settings in force: defaults, then the policy, then the ini file's lockable keys and
// then the environment variable (both skipped once the settings are locked), then what the host sets.
// Only the values 0 and 1 change a setting; other stored values keep it (and are logged).

#include "scripting/scriptguard/iscriptguard.h"
#include "scripting/scriptguard/protected_files.h"
#include "scripting/scriptguard/usage_counts.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>

struct NotifyInfo;

namespace ZarnSDK {

class SCRIPTGUARD_EXPORT scriptguard : public IscriptguardEx {
public:
    // Bits of the settings words.
    enum Flag : int {
        kSafeScene = 0,
        kBlockZarnScriptCommands = 1,
        kBlockPython = 2,
        kBlockDotNet = 3,
        kShowMessagesWindow = 4,
        kShowScriptEditor = 5,
        kSafeScriptAsset = 6,
    };
    static constexpr std::uint8_t kDefaults = 95; // every bit but the script editor's

    // The process has one manager, the library's; one made besides it (a test's) stands in for it while
    // it lives.
    scriptguard();
    ~scriptguard() override;

    // The start-up sequence: policy, ini file, save, environment variable. The host calls it.
    void Init() override;
    BaseInterface* GetInterface(Interface_ID id) override;

    bool AreSettingsLocked() override { return locked_; }
    bool IsSafeSceneScriptExecutionEnabled(SettingState setting) override;
    bool IsSafeScriptAssetExecutionEnabled(SettingState setting) override;
    bool IsSceneScriptExecutionBlocked(SecurityFeature feature, SettingState setting) override;
    bool IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(SettingState setting) override;
    bool IsShowScriptEditorOnBlockedCommandsEnabled(SettingState setting) override;
    void ReportBlockedCommand(const WStr& command, SecurityFeature feature) override;
    bool IsProtectedINIFile(const MCHAR* filename) override;
    bool IsProtectedFileBasedOnExtension(const MCHAR* filename) override;
    ISecurityMessageManager* GetSecurityMessageManager() override { return messageLog_; }
    bool IsProtectedFile(const MCHAR* filename) override;

    void LockSettings(LockCause cause) override;
    LockCause GetCauseOfLock() override { return lockCause_; }
    void SetSafeSceneScriptExecutionEnabled(bool enable, SettingState setting) override;
    void SetSafeScriptAssetExecutionEnabled(bool enable) override;
    void SetSceneScriptExecutionBlocked(SecurityFeature feature, bool blocked, SettingState setting) override;
    void SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(bool enable) override;
    void SetShowScriptEditorOnBlockedCommandsEnabled(bool enable) override;
    void CountSceneEmbeddedScriptUsage(int kind) override { usage_.CountScene(kind); }
    void CountNonSceneEmbeddedScriptUsage(int kind) override { usage_.CountNonScene(kind); }
    QWidget* GetStatusBarWidget() override;
    void TrustPluginFolders() override;
    void TrustScriptFolders() override;

    // What script function 12 reads: ReportBlockedCommand calls since the library was loaded.
    std::uint64_t GetBlockedCommandCount() const { return blockedCommandCount_.load(); }
    std::uint8_t SettingsWord(SettingState setting) const;
    bool PolicyKeyFound() const { return policyKeyFound_; }
    bool IniRead() const { return iniRead_; }
    const UsageCounts& Usage() const { return usage_; }
    const ProtectedFiles& Files() const { return files_; }

    // The notification codes the manager registers, in order.
    static const int kNotificationCodes[10];

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    static FPInterfaceDeclaration ScriptInterfaceDeclaration();
    static void OnNotification(void* param, NotifyInfo* info);
    void Notified(int code, void* callParam);
    bool Valid(SettingState setting) const;
    bool Bit(SettingState setting, int bit) const;
    void SetFlag(SettingState setting, int bit, bool value);
    // The lockable setters refuse while the administrator's policy holds the lock.
    bool PolicyLocked() const { return locked_ && lockCause_ == LockCause::Registry; }
    // A lockable setting read from the policy or the ini file, through its setter.
    void ApplyLockable(int bit, bool value);
    void ReadPolicy();
    void ReadIni();
    void Save();
    void BuildTrustedFolders();
    // The folders that hold what guards scripts: the machine's registry and certificate stores, the
    // user's registry and the host's settings folders.
    void TrustHostStateFolders();
    void ReportShutdown();
    static int FeatureBit(SecurityFeature feature);

    scriptguard* previous_;
    std::uint8_t settings_[2] = {kDefaults, kDefaults};
    bool loading_ = false;
    bool iniRead_ = false;
    bool policyKeyFound_ = false;
    bool locked_ = false;
    LockCause lockCause_ = LockCause::NotLocked;
    // Blocked commands may be reported by a script running on another thread.
    std::atomic<std::uint64_t> blockedCommandCount_{0};
    ISecurityMessageManager* messageLog_ = nullptr;
    QPointer<QWidget> statusWidget_;
    UsageCounts usage_;
    ProtectedFiles files_;
};

// The English formats of string resources 101 to 103, by feature.
inline constexpr const MCHAR* kBlockedCommandFormats[3] = {
    u"Blocked an embedded Python command: %s",
    u"Blocked an embedded .NET command: %s",
    u"Blocked an embedded ZarnScript system command: %s",
};

// The text of a blocked command, per feature: string resource 101 to 103 of the library, a format whose
// one placeholder (%s; %% stands for %) receives the command as text (& < > " ' escaped for HTML). A
// translation with no, two or any other placeholders is not used: the English format is.
SCRIPTGUARD_EXPORT WStr BlockedCommandText(const WStr& command, SecurityFeature feature);
// The library's own module handle, for its resources.
SCRIPTGUARD_EXPORT HINSTANCE ModuleHandle();
// The library's translation catalogue "scriptguard"; its windows install it once an application exists.
class QzarnTranslationLoader;
SCRIPTGUARD_EXPORT QzarnTranslationLoader& Translations();

} // namespace ZarnSDK
