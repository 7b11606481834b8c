/*
 * Answers Windows environment and path queries from the POSIX calls getenv, getcwd and realpath.
 * Names go in as UTF-8, results come back as UTF-16, and one helper applies the buffer convention
 * to them all. Failures return 0 and set the last error.
 */
#include "platform/win/services/fileapi.h"
#include "platform/win/services/processenv.h"
#include "platform/win/services/synch.h"

#include "platform/win/winerror.h"
#include "platform/zarnutil/utf.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Copies with the Windows convention: the length without terminator when it fits, else the size needed.
DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
    // For "abc", a buffer of 4 units is filled and the answer is 3; with 3 units it stays
    // untouched and the answer is 4.
    const DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (!buffer || size < needed)
        return needed;
    text.copy(buffer, text.size());
    buffer[text.size()] = u'\0';
    return needed - 1;
}

// Null becomes an empty string, which the callers treat as a bad name or path.
std::string Utf8(LPCWSTR text) {
    return ZarnSDK::Util::Utf16ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
}

} // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    const std::string key = Utf8(name);
    const char* value =
        key.empty() || key.find('=') != std::string::npos ? nullptr : std::getenv(key.c_str());
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyOut(ZarnSDK::Util::Utf8ToUtf16(value), buffer, size);
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    // Given no buffer, getcwd allocates one, which must go back through free.
    const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyOut(ZarnSDK::Util::Utf8ToUtf16(cwd.get()), buffer, size);
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size) {
    const std::string path = Utf8(shortPath);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    // Every realpath failure is reported as this one error, whatever its cause.
    if (!resolved) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return CopyOut(ZarnSDK::Util::Utf8ToUtf16(resolved.get()), longPath, size);
}
