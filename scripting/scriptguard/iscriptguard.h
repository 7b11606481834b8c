#pragma once
// The scene-script security manager as the host and its modules see it: whether safe scene script
// execution is on and which kinds of embedded code it blocks, which files such code must keep away
// from, reports of blocked commands, usage counts and the status-bar panel. One manager exists per
// process (GetInstance); it is also the script interface "scriptguard".
//
// The operations' order is fixed: the host calls them through these classes.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/fpinterface.h"
#include "scripting/scriptguard/scriptguard_export.h"

#include <cstdint>

class QWidget;

namespace ZarnSDK {

class ISecurityMessageManager;

// The script interface's id.
inline constexpr Interface_ID SCRIPTGUARD_INTERFACE(0x29285D06, 0x3C8E5E7B);

// The kinds of embedded code that can be blocked. Values outside the enumeration (scripts pass plain
// integers) are refused: queries answer false, setters change nothing.
enum class SecurityFeature : std::int32_t { Python = 0, DotNet = 1, ZarnScriptSystemCommands = 2 };
// The settings in force now, and those saved for the next start.
enum class SettingState : std::int32_t { Current = 0, Pending = 1 };
enum class LockCause : std::int32_t { NotLocked = 0, CmdLine = 1, EnvVar = 2, Registry = 3 };

class SCRIPTGUARD_EXPORT Iscriptguard : public FPStaticInterface {
public:
    // The process's manager; null before the library is loaded and after it is unloaded.
    static Iscriptguard* GetInstance();

    virtual bool AreSettingsLocked() = 0;
    virtual bool IsSafeSceneScriptExecutionEnabled(SettingState setting) = 0;
    virtual bool IsSafeScriptAssetExecutionEnabled(SettingState setting) = 0;
    // The stored bit alone: callers combine it with IsSafeSceneScriptExecutionEnabled.
    virtual bool IsSceneScriptExecutionBlocked(SecurityFeature feature, SettingState setting) = 0;
    virtual bool IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(SettingState setting) = 0;
    virtual bool IsShowScriptEditorOnBlockedCommandsEnabled(SettingState setting) = 0;
    // A command that was not run because its feature is blocked: counted, and shown in the security
    // messages (the command's text is shown as text, never as markup).
    virtual void ReportBlockedCommand(const WStr& command, SecurityFeature feature) = 0;
    // The host's own configuration files.
    virtual bool IsProtectedINIFile(const MCHAR* filename) = 0;
    // Executables and scripts, by extension.
    virtual bool IsProtectedFileBasedOnExtension(const MCHAR* filename) = 0;
    virtual ISecurityMessageManager* GetSecurityMessageManager() = 0;
    // By extension, or because the file (or folder) lies in a folder the host loads plug-ins and
    // scripts from, links resolved.
    virtual bool IsProtectedFile(const MCHAR* filename) = 0;
};

class SCRIPTGUARD_EXPORT IscriptguardEx : public Iscriptguard {
public:
    static IscriptguardEx* GetInstanceEx();

    // Freezes the lockable settings for the rest of the process; the first cause stays.
    virtual void LockSettings(LockCause cause) = 0;
    virtual LockCause GetCauseOfLock() = 0;
    // The lockable setters do nothing while the administrator's policy locks the settings.
    virtual void SetSafeSceneScriptExecutionEnabled(bool enable, SettingState setting) = 0;
    virtual void SetSafeScriptAssetExecutionEnabled(bool enable) = 0;
    virtual void SetSceneScriptExecutionBlocked(SecurityFeature feature, bool blocked,
                                                SettingState setting) = 0;
    virtual void SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(bool enable) = 0;
    virtual void SetShowScriptEditorOnBlockedCommandsEnabled(bool enable) = 0;
    // Scene kinds are the host's (scenescripts.h): negative ignored, 15 and more count as OTHER.
    virtual void CountSceneEmbeddedScriptUsage(int kind) = 0;
    // 0 SVG vector bitmap, 1 pre-render asset, 2 post-render asset, 3 script asset, 4 other.
    virtual void CountNonSceneEmbeddedScriptUsage(int kind) = 0;
    // The status-bar panel, made on the first call; null once it is destroyed.
    virtual QWidget* GetStatusBarWidget() = 0;
    virtual void TrustPluginFolders() = 0;
    virtual void TrustScriptFolders() = 0;
};

} // namespace ZarnSDK
