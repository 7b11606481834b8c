/*
 * Keeps the security settings for scripts in scenes as two words of bits, Current for what is in
 * force and Pending for what the ini file stores. Init fills them at start-up: ReadPolicy and
 * ReadIni push stored values through the setters, Current is copied to Pending and saved, and an
 * environment variable may then override the safe-scene bit. In Current the setters tie that bit
 * to the three blocking bits; a setter's change to Pending goes to the ini file through Save.
 * Notified passes host notifications on to the usage counts and the trusted folders.
 */
#include "scripting/scriptguard/scriptguard.h"

#include "platform/win/services/processenv.h"
#include "platform/win/services/winreg.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostutil.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zsettings/configmanager.h"
#include "scripting/scriptguard/message_log.h"

#include <algorithm>
#include <string>

namespace ZarnSDK {

namespace {

constinit scriptguard* g_instance = nullptr;

const MCHAR* const kSection = u"Security";
// The value of the policy's "Owner" that locks the settings.
const MCHAR* const kOwnerLock = u"*LMNtrusk";
// Longer "Owner" texts cannot be the lock: they are not read.
constexpr DWORD kMaxOwnerBytes = 1024;

struct Key {
    const MCHAR* ini;
    const MCHAR* policy; // null: not lockable
};
// Indexed by the bit numbers of scriptguard::Flag, so the rows must stay in that order: row 2 is
// kBlockPython, row 6 kSafeScriptAsset. ReadPolicy goes by kReadOrder, which leaves out the two
// rows without a policy name.
const Key kKeys[7] = {
    {u"SafeSceneScriptExecutionEnabled", u"EnableSafeScene"},
    {u"EmbeddedZarnScriptSystemCommandsExecutionBlocked", u"BlockZrsCommands"},
    {u"EmbeddedPythonExecutionBlocked", u"BlockPython"},
    {u"EmbeddedDotNetExecutionBlocked", u"BlockDotNet"},
    {u"ShowSecurityMessagesWindowOnBlockedCommandsEnabled", nullptr},
    {u"ShowScriptEditorOnBlockedCommandsEnabled", nullptr},
    {u"SafeScriptAssetExecutionEnabled", u"EnableSafeSceneAsset"},
};

void LogIgnored(const MCHAR* where, const MCHAR* name, const WStr& value) {
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_WARN, 0, u"Security", u"%s %s: %s is neither 0 nor 1; the setting stays",
                              where, name, value.data());
}

// The lockable keys in the order they are read and applied.
const int kReadOrder[5] = {scriptguard::kBlockZarnScriptCommands, scriptguard::kBlockPython,
                           scriptguard::kBlockDotNet, scriptguard::kSafeScene, scriptguard::kSafeScriptAsset};

} // namespace

const int scriptguard::kNotificationCodes[10] = {11, 267, 9, 10, 15, 73, 156, 138, 36, 37};

Iscriptguard* Iscriptguard::GetInstance() {
    return g_instance;
}

IscriptguardEx* IscriptguardEx::GetInstanceEx() {
    return g_instance;
}

// Managers nest like a stack: each remembers the one it replaces and its destructor puts that one
// back, so they must be destroyed in the reverse order of their creation.
scriptguard::scriptguard() : previous_(g_instance) {
    // Set before the registrations, because OnNotification drops a call whose param is not
    // g_instance. For the same reason an older manager stays registered but hears nothing while a
    // newer one stands in for it.
    g_instance = this;
    for (int code : kNotificationCodes)
        RegisterNotification(OnNotification, this, code);
    messageLog_ = MessageManager::GetInstance();
    MessageManager::GetInstance()->Initialize(this);
    load_descriptor(ScriptInterfaceDeclaration());
}

scriptguard::~scriptguard() {
    if (MessageManager::GetInstance()->Owner() == this)
        MessageManager::GetInstance()->UnregisterNotifications();
    g_instance = previous_; // null for the process's one manager
}

BaseInterface* scriptguard::GetInterface(Interface_ID id) {
    return id == SCRIPTGUARD_INTERFACE ? this : FPStaticInterface::GetInterface(id);
}

// --- Settings ---

bool scriptguard::Valid(SettingState setting) const {
    return setting == SettingState::Current || setting == SettingState::Pending;
}

std::uint8_t scriptguard::SettingsWord(SettingState setting) const {
    return Valid(setting) ? settings_[static_cast<int>(setting)] : 0;
}

// With the default word 95, bit 5 gives 95 >> 5 = 2 and 2 & 1 = 0, so it is off; bit 6 gives 1. An
// invalid setting reads as off.
bool scriptguard::Bit(SettingState setting, int bit) const {
    return Valid(setting) && (settings_[static_cast<int>(setting)] >> bit & 1) != 0;
}

int scriptguard::FeatureBit(SecurityFeature feature) {
    switch (feature) {
    case SecurityFeature::Python:
        return kBlockPython;
    case SecurityFeature::DotNet:
        return kBlockDotNet;
    case SecurityFeature::ZarnScriptSystemCommands:
        return kBlockZarnScriptCommands;
    }
    // Callers must test for this before they use the result as a shift count.
    return -1;
}

void scriptguard::SetFlag(SettingState setting, int bit, bool value) {
    if (!Valid(setting) || Bit(setting, bit) == value)
        return;
    std::uint8_t& word = settings_[static_cast<int>(setting)];
    word = static_cast<std::uint8_t>(value ? word | (1u << bit) : word & ~(1u << bit));
    if (setting == SettingState::Pending)
        Save();
}

bool scriptguard::IsSafeSceneScriptExecutionEnabled(SettingState setting) {
    return Bit(setting, kSafeScene);
}

bool scriptguard::IsSafeScriptAssetExecutionEnabled(SettingState setting) {
    return Bit(setting, kSafeScriptAsset);
}

bool scriptguard::IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(SettingState setting) {
    return Bit(setting, kShowMessagesWindow);
}

bool scriptguard::IsShowScriptEditorOnBlockedCommandsEnabled(SettingState setting) {
    return Bit(setting, kShowScriptEditor);
}

bool scriptguard::IsSceneScriptExecutionBlocked(SecurityFeature feature, SettingState setting) {
    const int bit = FeatureBit(feature);
    return bit >= 0 && Bit(setting, bit);
}

void scriptguard::SetSafeSceneScriptExecutionEnabled(bool enable, SettingState setting) {
    if (PolicyLocked() || !Valid(setting))
        return;
    // Only Current is tied to the blocking bits. Pending may hold safe execution with nothing
    // blocked, and ReadIni settles that at the next start.
    SetFlag(setting, kSafeScene, enable);
    // Safe execution that blocks nothing is not kept: turned on, it blocks everything.
    if (enable && setting == SettingState::Current && !Bit(setting, kBlockZarnScriptCommands) &&
        !Bit(setting, kBlockPython) && !Bit(setting, kBlockDotNet)) {
        // The setter finds its own blocking bit set by then, so it does not switch safe execution
        // off again and the two setters do not call each other without end.
        for (SecurityFeature f :
             {SecurityFeature::ZarnScriptSystemCommands, SecurityFeature::Python, SecurityFeature::DotNet})
            SetSceneScriptExecutionBlocked(f, true, SettingState::Current);
    }
}

void scriptguard::SetSceneScriptExecutionBlocked(SecurityFeature feature, bool blocked,
                                                 SettingState setting) {
    const int bit = FeatureBit(feature);
    if (PolicyLocked() || !Valid(setting) || bit < 0)
        return;
    // With only Python blocked, unblocking it in Current clears the last blocking bit, so
    // kSafeScene goes off too. That nested call passes false and does not come back here.
    SetFlag(setting, bit, blocked);
    // ... and once it blocks nothing any more, it is off.
    if (setting == SettingState::Current && Bit(setting, kSafeScene) &&
        !Bit(setting, kBlockZarnScriptCommands) && !Bit(setting, kBlockPython) && !Bit(setting, kBlockDotNet))
        SetSafeSceneScriptExecutionEnabled(false, SettingState::Current);
}

void scriptguard::SetSafeScriptAssetExecutionEnabled(bool enable) {
    if (PolicyLocked())
        return;
    SetFlag(SettingState::Current, kSafeScriptAsset, enable);
    SetFlag(SettingState::Pending, kSafeScriptAsset, enable);
}

void scriptguard::SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(bool enable) {
    SetFlag(SettingState::Current, kShowMessagesWindow, enable);
    SetFlag(SettingState::Pending, kShowMessagesWindow, enable);
    // Told even when neither word changed, so the message log also learns a value from the ini
    // file that equals the default.
    if (messageLog_)
        messageLog_->SetShowWindowOnBlockedCommands(enable);
}

void scriptguard::SetShowScriptEditorOnBlockedCommandsEnabled(bool enable) {
    SetFlag(SettingState::Current, kShowScriptEditor, enable);
    SetFlag(SettingState::Pending, kShowScriptEditor, enable);
}

void scriptguard::LockSettings(LockCause cause) {
    // The first cause wins: after an EnvVar lock set before Init, a policy that asks for Registry
    // changes nothing, and PolicyLocked stays false.
    if (locked_ || cause == LockCause::NotLocked || static_cast<int>(cause) < 0 ||
        static_cast<int>(cause) > static_cast<int>(LockCause::Registry))
        return; // the first cause stays
    locked_ = true;
    lockCause_ = cause;
}

// --- Where the settings come from ---

void scriptguard::Save() {
    // While Init reads, a setter that touches Pending would otherwise write defaults over ini keys
    // that have not been read yet.
    if (loading_)
        return;
    ConfigManager& config = ConfigManager::GetInstance();
    config.setSection(kSection);
    const auto put = [&](int bit) { config.putInt(kKeys[bit].ini, Bit(SettingState::Pending, bit) ? 1 : 0); };
    // Under a lock the lockable keys keep what the ini file already holds, so a value forced for
    // this session does not become the stored one.
    if (!locked_) {
        for (int bit : {kSafeScene, kBlockZarnScriptCommands, kBlockPython, kBlockDotNet, kSafeScriptAsset})
            put(bit);
    }
    put(kShowMessagesWindow);
    put(kShowScriptEditor);
}

void scriptguard::ApplyLockable(int bit, bool value) {
    // Uses the setters rather than SetFlag so that stored values obey the same ties between the
    // bits.
    switch (bit) {
    case kSafeScene:
        SetSafeSceneScriptExecutionEnabled(value, SettingState::Current);
        break;
    case kSafeScriptAsset:
        SetSafeScriptAssetExecutionEnabled(value);
        break;
    case kBlockZarnScriptCommands:
        SetSceneScriptExecutionBlocked(SecurityFeature::ZarnScriptSystemCommands, value,
                                       SettingState::Current);
        break;
    case kBlockPython:
        SetSceneScriptExecutionBlocked(SecurityFeature::Python, value, SettingState::Current);
        break;
    case kBlockDotNet:
        SetSceneScriptExecutionBlocked(SecurityFeature::DotNet, value, SettingState::Current);
        break;
    default:
        break;
    }
}

void scriptguard::ReadIni() {
    ConfigManager& config = ConfigManager::GetInstance();
    if (!config.sectionExists(kSection))
        return;
    config.setSection(kSection);
    // A key that is missing, or holds anything but 0 or 1, keeps the setting as it is now.
    const auto read = [&](int bit) {
        // Taken at the moment of the read, so it includes what earlier keys have done: if the
        // three blocking keys are 0 and the safe-scene key is missing, kSafeScene is already off
        // and stays off.
        bool value = Bit(SettingState::Current, bit);
        WStr text;
        if (config.getString(kKeys[bit].ini, text)) {
            const std::u16string_view word = Util::TrimBlanks(text.str());
            if (word == u"0" || word == u"1")
                value = word == u"1";
            else
                LogIgnored(u"ini", kKeys[bit].ini, text);
        }
        return value;
    };
    if (!locked_) {
        // The blocking bits come before kSafeScene in kReadOrder, and the result depends on it.
        // With safe scene stored as 1 and all three blocks as 0, the last block switches safe
        // execution off, then its own key switches it on again, which blocks everything; read
        // first, it would end up off.
        for (int bit : kReadOrder)
            ApplyLockable(bit, read(bit));
        iniRead_ = true;
    }
    SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(read(kShowMessagesWindow));
    SetShowScriptEditorOnBlockedCommandsEnabled(read(kShowScriptEditor));
}

void scriptguard::ReadPolicy() {
    const WStr path = WStr::Format(u"%s\\Variables\\SAFESCENE", UtilityInterface::GetRegistryKeyBase());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.data(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (int bit : kReadOrder) {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegGetValueW(key, nullptr, kKeys[bit].policy, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
            ERROR_SUCCESS)
            continue; // missing, of another type, or unreadable
        if (value > 1) {
            LogIgnored(u"policy", kKeys[bit].policy, WStr::Format(u"%u", value));
            continue;
        }
        ApplyLockable(bit, value == 1);
    }
    // "Owner": a text of at least its terminator, read only when it is short enough to be the lock.
    DWORD size = 0;
    if (RegGetValueW(key, nullptr, u"Owner", RRF_RT_REG_SZ, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        size >= sizeof(MCHAR) && size <= kMaxOwnerBytes) {
        std::u16string owner(size / sizeof(MCHAR), u'\0');
        DWORD read = static_cast<DWORD>(owner.size() * sizeof(MCHAR));
        if (RegGetValueW(key, nullptr, u"Owner", RRF_RT_REG_SZ, nullptr, owner.data(), &read) ==
            ERROR_SUCCESS) {
            // Cuts the text at its first terminator, or at the length read if there is none. A
            // text of 9 characters comes as 20 bytes, fills 10 units and is cut back to 9.
            owner.resize(std::min<size_t>(owner.find(u'\0'), read / sizeof(MCHAR)));
            // Comes after the values above have been applied, because under a Registry lock the
            // lockable setters refuse.
            if (WStr(owner) == WStr(kOwnerLock))
                LockSettings(LockCause::Registry);
        }
    }
    RegCloseKey(key);
    policyKeyFound_ = true;
}

void scriptguard::Init() {
    const bool wasLoading = loading_;
    loading_ = true;
    ReadPolicy();
    ReadIni();
    loading_ = wasLoading;
    settings_[static_cast<int>(SettingState::Pending)] = settings_[static_cast<int>(SettingState::Current)];
    Save();
    // Without a buffer the call returns the size needed, terminator included, so a variable with
    // an empty value still counts as set. The override comes after Save and changes only Current,
    // so it is not stored.
    if (!locked_ && GetEnvironmentVariableW(u"KRVL_ZARN_SAFE_SCENE", nullptr, 0) != 0) {
        const bool enable = UtilityInterface::GetBoolEnvironmentVariable(u"KRVL_ZARN_SAFE_SCENE", true);
        // The lock can come first because the setter refuses only under LockCause::Registry.
        LockSettings(LockCause::EnvVar);
        SetSafeSceneScriptExecutionEnabled(enable, SettingState::Current);
    }
}

// --- Notifications ---

void scriptguard::OnNotification(void* param, NotifyInfo* info) {
    // The manager may be gone at the very end of the process; its registrations outlive it.
    if (info && param && param == g_instance)
        static_cast<scriptguard*>(param)->Notified(info->intcode, info->callParam);
}

// To have an effect, a code needs both an entry in kNotificationCodes, which registers it, and a
// case here.
void scriptguard::Notified(int code, void* callParam) {
    switch (code) {
    case 9:
    case 11:
    case 36:
        usage_.OpenScope();
        break;
    case 10:
    case 37:
    case 267:
        usage_.ReportScope();
        break;
    case 15:
        usage_.CloseScope();
        break;
    case NOTIFY_SYSTEM_SHUTDOWN:
        ReportShutdown();
        break;
    case NOTIFY_SYSTEM_POST_START:
        BuildTrustedFolders();
        break;
    case NOTIFY_APP_FOLDER_CHANGED:
        // The id of the folder that changed; a notification without one changes nothing.
        if (const int* id = static_cast<const int*>(callParam)) {
            if (*id == 15 || *id == 16 || *id == 26 || *id == 27 || *id == 28 || *id == 49)
                TrustScriptFolders();
            if (*id == APP_PLUGCFG_DIR || *id == APP_USER_SETTINGS_DIR)
                TrustHostStateFolders();
        }
        break;
    default:
        break;
    }
}

} // namespace ZarnSDK
