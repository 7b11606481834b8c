#pragma once
// The system's known folders. Programs install below the program-files folder, which the system names in
// its registry (HKEY_LOCAL_MACHINE "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", value
// "ProgramFilesDir"); no environment variable moves it.

#include "platform/win/services/winservices_export.h"

#include <filesystem>

namespace ZarnSDK::Win {

// The registry's "ProgramFilesDir" when it is a non-empty absolute REG_SZ path, else "/opt".
WINSERVICES_EXPORT std::filesystem::path ProgramFilesFolder();

} // namespace ZarnSDK::Win
