#pragma once
// File-system helpers of the framework. Paths are UTF-8 at the system boundary.

#include "platform/qvx/api/export.h"
#include "platform/qvx/api/utf_strings.h"

#include <cstdio>

namespace QVX {

class QVX_API IOUtil {
public:
    // "dir" + "name" -> "dir/name"; either part may be empty.
    static UTF16String AppendFilePath(const UTF16String& folder, const UTF16String& name);
    static UTF8String AppendFilePath(const UTF8String& folder, const UTF8String& name);

    static bool IsPathExisted(const UTF16String& path);
    static bool IsPathExisted(const UTF8String& path);
    // True for an existing regular file only.
    static bool IsFileExisted(const UTF16String& path);
    static bool IsFileExisted(const UTF8String& path);

    // Folder of the loaded shared library "lib<moduleName>.so"; empty when none is loaded.
    static UTF8String ModuleBase(const UTF8String& moduleName);
    // A per-process temporary folder, created again whenever it is missing.
    static UTF16String QVXTempFolderPath();
    // Removes the file or the folder with everything in it; false when something stayed.
    static bool RemoveAll(const UTF16String& path);
    static bool CopySingleFile(const UTF16String& from, const UTF16String& to);

    static std::FILE* OpenFile(const UTF16String& path, const char* mode);
    static void CloseFile(std::FILE* file);
};

// Keeps the calling thread's C library formatting in the classic locale while it lives, so that
// numbers in files read and write the same everywhere. The process locale is never touched.
class QVX_API LocaleHelper {
public:
    explicit LocaleHelper(const char* name = "");
    ~LocaleHelper();
    LocaleHelper(const LocaleHelper&) = delete;
    LocaleHelper& operator=(const LocaleHelper&) = delete;

private:
    void* m_classic = nullptr;
    void* m_previous = nullptr;
};

} // namespace QVX
