/*
 * Asks the registry for the program-files path and falls back to a fixed folder when the answer
 * cannot be used.
 */
#include "platform/win/services/known_folders.h"

#include "platform/win/services/winreg.h"
#include "platform/zarnutil/utf.h"

#include <array>

namespace ZarnSDK::Win {

std::filesystem::path ProgramFilesFolder() {
    std::array<WCHAR, 1024> text{};
    DWORD size = sizeof(text) - sizeof(WCHAR); // room for a terminator whatever is stored
    if (RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir",
                     RRF_RT_REG_SZ, nullptr, text.data(), &size) == ERROR_SUCCESS) {
        const std::filesystem::path folder(ZarnSDK::Util::Utf16ToUtf8(text.data()));
        // An empty value gives an empty path, which is not absolute, so it falls back too.
        if (folder.is_absolute())
            return folder;
    }
    return "/opt";
}

} // namespace ZarnSDK::Win
