#pragma once
// Kernel objects of the Windows API that the system waits on: unnamed mutexes behind handles. A mutex
// is recursive for its owner; when the owning thread ends without releasing it, the next wait gets it
// with WAIT_ABANDONED. A handle stays valid until CloseHandle; a wait in progress keeps its object.

#include "platform/win/services/winservices_export.h"
#include "platform/win/winerror.h"
#include "platform/win/wintypes.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Null on failure (GetLastError says why). Named mutexes are not offered: a name fails with
// ERROR_NOT_SUPPORTED.
WINSERVICES_EXPORT HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// WAIT_OBJECT_0 or WAIT_ABANDONED when the mutex is now the caller's, WAIT_TIMEOUT, or WAIT_FAILED
// (a null, closed or unknown handle).
WINSERVICES_EXPORT DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// FALSE with ERROR_NOT_OWNER when the caller does not own the mutex.
WINSERVICES_EXPORT BOOL ReleaseMutex(HANDLE handle);
WINSERVICES_EXPORT BOOL CloseHandle(HANDLE handle);

// The calling thread's id; never 0 and never 0xFFFFFFFF.
WINSERVICES_EXPORT DWORD GetCurrentThreadId();
WINSERVICES_EXPORT DWORD GetLastError();
WINSERVICES_EXPORT void SetLastError(DWORD code);
