// The registry's hive files: any file is refused as a whole (every call on its root key answers
// ERROR_BADDB, naming the file) or read; a value set in a read hive is written with every key the file
// held, and the written file reads back to the same keys and the new value.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/win/services/winreg.h"
#include "platform/zarnutil/textcase.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every key below the root, as paths from it, in the order enumeration gives them.
std::vector<std::u16string> Keys(HKEY root) {
    std::vector<std::u16string> found, pending{u""};
    while (!pending.empty()) {
        const std::u16string path = pending.back();
        pending.pop_back();
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        for (DWORD i = 0;; ++i) {
            char16_t name[256];
            DWORD length = 256;
            if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::u16string child = (path.empty() ? u"" : path + u"\\") + std::u16string(name, length);
            found.push_back(child);
            pending.push_back(child);
        }
        RegCloseKey(key);
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto folder = zarn_fuzz::Scratch() / "registry";
    std::filesystem::create_directories(folder);
    const auto file = folder / "HKEY_CURRENT_USER.json";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    ZarnSDK::Win::SetRegistryFolder(folder); // forgets what was read

    HKEY root = nullptr;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, u"", 0, KEY_READ, &root);
    if (opened == ERROR_BADDB) {
        ZARN_FUZZ_CHECK(ZarnSDK::Win::RegistryError().rfind(file.string() + ": ", 0) == 0,
                        "the error names the file: " + ZarnSDK::Win::RegistryError());
        ZARN_FUZZ_CHECK(zarn_fuzz::ReadFile(file) == zarn_fuzz::Text(data, size),
                        "a bad hive is never written");
        return 0;
    }
    ZARN_FUZZ_CHECK(opened == ERROR_SUCCESS, "a sound hive opens");
    RegCloseKey(root);
    const std::vector<std::u16string> keys = Keys(HKEY_CURRENT_USER);

    HKEY probe = nullptr;
    ZARN_FUZZ_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, u"FuzzProbe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &probe, nullptr) == ERROR_SUCCESS,
                    "a key is made in a sound hive");
    const DWORD value = 70;
    ZARN_FUZZ_CHECK(RegSetValueExW(probe, u"probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof value) == ERROR_SUCCESS,
                    "a value is set: " + ZarnSDK::Win::RegistryError());
    RegCloseKey(probe);

    ZarnSDK::Win::SetRegistryFolder(folder); // read the written file again
    std::vector<std::u16string> again = Keys(HKEY_CURRENT_USER);
    std::vector<std::u16string> expected = keys;
    bool hadProbe = false;
    for (const auto& k : keys)
        hadProbe = hadProbe || ZarnSDK::Util::EqualsNoCase(k, u"FuzzProbe");
    if (!hadProbe)
        expected.push_back(u"FuzzProbe");
    std::sort(expected.begin(), expected.end());
    std::sort(again.begin(), again.end());
    ZARN_FUZZ_CHECK(again == expected, "the written hive holds every key it held, and the new one");
    DWORD read = 0, type = 0, length = sizeof read;
    ZARN_FUZZ_CHECK(RegGetValueW(HKEY_CURRENT_USER, u"FuzzProbe", u"probe", RRF_RT_REG_DWORD, &type, &read,
                                 &length) == ERROR_SUCCESS &&
                        read == value,
                    "the new value reads back");
    return 0;
}
