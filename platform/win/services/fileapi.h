#pragma once
// Long path names. This system's long form of an existing path is the path with every link resolved
// ("realpath"); a path that does not exist has none (0, ERROR_FILE_NOT_FOUND). Buffer rules as in
// processenv.h.

#include "platform/win/services/winservices_export.h"
#include "platform/win/wintypes.h"

WINSERVICES_EXPORT DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size);
