#pragma once
// The process environment and current folder, with the Windows buffer conventions: a call whose buffer
// is too small (or null) answers the size needed including the terminator and copies nothing; a call
// that fits answers the length copied without it. Text is UTF-16 here, UTF-8 in the process.

#include "platform/win/services/winservices_export.h"
#include "platform/win/wintypes.h"

// 0 with ERROR_ENVVAR_NOT_FOUND when the variable is not defined; a variable defined as the empty text
// answers 1 when asked for its size.
WINSERVICES_EXPORT DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// The current folder, without a trailing separator (except the root's).
WINSERVICES_EXPORT DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
