// The script guard's settings sources: the host's ini file, then after a line
// "--- HKEY_LOCAL_MACHINE.json" the registry hive that holds the administrator's policy. Any pair of
// files starts the manager; its rewrite of section "Security" keeps every other section and key as it
// was, a lock comes from the policy alone, and a second start from what the first one wrote finds the
// same settings.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/win/services/winreg.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostlog.h"
#include "platform/zsettings/configmanager.h"
#include "scripting/scriptguard/scriptguard.h"

#include <cstdlib>
#include <map>

namespace {

namespace fs = std::filesystem;

// Every key outside section "Security", by section and key, as the ini reader sees them.
std::map<std::pair<std::u16string, std::u16string>, std::u16string> OtherKeys(const fs::path& file) {
    ZarnSDK::Util::IniFile ini;
    ini.Load(file);
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> keys;
    for (const auto& section : ini.SectionNames()) {
        if (section == u"Security")
            continue;
        for (const auto& key : ini.KeyNames(section))
            keys[{section, key}] = ini.Value(section, key).value_or(u"");
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::unsetenv("KRVL_ZARN_SAFE_SCENE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path ini = zarn_fuzz::Scratch() / "zarnhost.ini";
    const fs::path registry = zarn_fuzz::Scratch() / "registry";
    fs::create_directories(registry);
    std::error_code ec;
    fs::remove(registry / "HKEY_LOCAL_MACHINE.json", ec);
    for (const zarn_fuzz::Part& part : zarn_fuzz::SplitParts(zarn_fuzz::Text(data, size), "zarnhost.ini")) {
        if (part.name == "zarnhost.ini")
            zarn_fuzz::WriteFile(ini, part.bytes);
        else if (part.name == "HKEY_LOCAL_MACHINE.json")
            zarn_fuzz::WriteFile(registry / part.name, part.bytes);
    }
    ZarnSDK::Win::SetRegistryFolder(registry);
    ConfigManager::GetInstance().setIniFile(WStr::FromUTF8(ini.string()));
    const auto before = OtherKeys(ini);

    std::uint8_t current = 0;
    bool locked = false;
    {
        ZarnSDK::scriptguard guard;
        guard.Init();
        current = guard.SettingsWord(ZarnSDK::SettingState::Current);
        locked = guard.AreSettingsLocked();
        ZARN_FUZZ_CHECK(!locked || guard.GetCauseOfLock() == ZarnSDK::LockCause::Registry,
                        "only the policy locks");
    }
    ZARN_FUZZ_CHECK(OtherKeys(ini) == before, "the rewrite keeps every other section and key");
    {
        ZarnSDK::scriptguard again;
        again.Init();
        ZARN_FUZZ_CHECK(again.SettingsWord(ZarnSDK::SettingState::Current) == current &&
                            again.AreSettingsLocked() == locked,
                        "what the manager wrote starts it as it was");
    }
    GetCOREInterface()->Log()->Clear(); // the values it ignored, logged
    return 0;
}
