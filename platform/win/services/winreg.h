#pragma once
// The registry: a tree of keys and typed values, one JSON file per root key. As on Windows, the
// machine's root keys are kept apart from the user's: HKEY_LOCAL_MACHINE, HKEY_USERS and
// HKEY_CLASSES_ROOT lie in the machine's registry folder ("<machine root>/registry/HKEY_LOCAL_MACHINE.json",
// the machine root is ZARN_MACHINE_ROOT, else /etc/zarnhost), HKEY_CURRENT_USER in the user's
// ("<host root>/registry/HKEY_CURRENT_USER.json"). Files are read again whenever they change on
// disk, so tests and people may edit them while the host runs; every change made through these
// functions rewrites the root key's file through a temporary file. Key and value names match without
// regard to case and keep the case they were created with; subkeys enumerate in name order.
//
// File form: a key is an object with optional members "keys" (name: key) and "values" (name: value);
// a value is a JSON string (REG_SZ), an unsigned integer up to 0xFFFFFFFF (REG_DWORD), or
// {"type": "REG_EXPAND_SZ" | "REG_MULTI_SZ" | "REG_QWORD" | "REG_BINARY" | "REG_NONE" | ..., "data": ...}
// with a string, an array of strings, an unsigned integer or a hexadecimal byte string as data. The
// default value of a key has the empty name. A file that is not sound makes every call on its root key
// answer ERROR_BADDB (the reason in RegistryError()), and is never overwritten.

#include "platform/win/services/winservices_export.h"
#include "platform/win/winerror.h"
#include "platform/win/wintypes.h"

#include <filesystem>
#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The root keys, as Windows spells them.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(std::uintptr_t{0x80000000}))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(std::uintptr_t{0x80000001}))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(std::uintptr_t{0x80000002}))
#define HKEY_USERS (reinterpret_cast<HKEY>(std::uintptr_t{0x80000003}))

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100; // no redirection here: accepted and ignored
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// RegGetValueW flags.
inline constexpr DWORD RRF_RT_REG_NONE = 0x00000001;
inline constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
inline constexpr DWORD RRF_RT_REG_EXPAND_SZ = 0x00000004;
inline constexpr DWORD RRF_RT_REG_BINARY = 0x00000008;
inline constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
inline constexpr DWORD RRF_RT_REG_MULTI_SZ = 0x00000020;
inline constexpr DWORD RRF_RT_REG_QWORD = 0x00000040;
inline constexpr DWORD RRF_RT_DWORD = RRF_RT_REG_BINARY | RRF_RT_REG_DWORD;
inline constexpr DWORD RRF_RT_QWORD = RRF_RT_REG_BINARY | RRF_RT_REG_QWORD;
inline constexpr DWORD RRF_RT_ANY = 0x0000FFFF;
inline constexpr DWORD RRF_NOEXPAND = 0x10000000;
inline constexpr DWORD RRF_ZEROONFAILURE = 0x20000000;

// RegCreateKeyExW dispositions.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

WINSERVICES_EXPORT LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                                         PHKEY result);
WINSERVICES_EXPORT LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                                           DWORD options, REGSAM access, void* security, PHKEY result,
                                           LPDWORD disposition);
WINSERVICES_EXPORT LSTATUS RegCloseKey(HKEY key);
// `nameLength`: the buffer's size in characters on entry, the name's length without its terminator on
// success; unchanged with ERROR_MORE_DATA. The class is always empty.
WINSERVICES_EXPORT LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength,
                                         LPDWORD reserved, LPWSTR keyClass, LPDWORD classLength,
                                         FILETIME* lastWrite);
// `size`: the buffer's size in bytes on entry, the value's size on return (also with ERROR_MORE_DATA).
// Strings arrive as UTF-16 with their terminator.
WINSERVICES_EXPORT LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                                            LPBYTE data, LPDWORD size);
WINSERVICES_EXPORT LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags,
                                        LPDWORD type, PVOID data, LPDWORD size);
WINSERVICES_EXPORT LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                                          const BYTE* data, DWORD size);
WINSERVICES_EXPORT LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes the subkey with everything below it.
WINSERVICES_EXPORT LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);

namespace ZarnSDK::Win {

// The folders that hold the registry's files: the machine's root keys in "registry" below the machine
// root, the user's in "registry" below the host root, unless set. Setting one forgets what was read of
// its files and closes nothing (open keys name their path, not their files). SetRegistryFolder puts
// every root key's file into the one folder.
WINSERVICES_EXPORT void SetRegistryFolder(const std::filesystem::path& folder);
WINSERVICES_EXPORT void SetMachineRegistryFolder(const std::filesystem::path& folder);
WINSERVICES_EXPORT void SetUserRegistryFolder(const std::filesystem::path& folder);
WINSERVICES_EXPORT std::filesystem::path MachineRegistryFolder();
WINSERVICES_EXPORT std::filesystem::path UserRegistryFolder();
// Why the last call answered ERROR_BADDB or ERROR_CANTWRITE: "FILE: PLACE: PROBLEM".
WINSERVICES_EXPORT std::string RegistryError();

} // namespace ZarnSDK::Win
