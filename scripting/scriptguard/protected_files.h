#pragma once
// Which files code embedded in scenes must keep away from: the host's configuration files, executables
// and scripts by extension, and whatever lies in a trusted folder (one the host loads plug-ins and
// scripts from). Paths are compared in their canonical form: absolute, every link of the existing part
// resolved, normalised and lower case.

#include "platform/zarnutil/wstr.h"
#include "scripting/scriptguard/scriptguard_export.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace ZarnSDK {

class SCRIPTGUARD_EXPORT ProtectedFiles {
public:
    ProtectedFiles();

    // The extensions, lower case with their dot, sorted by UTF-16 code units.
    const std::vector<std::u16string>& Extensions() const { return extensions_; }

    // A null name is never protected.
    bool IsProtectedINIFile(const MCHAR* name) const;
    bool IsProtectedFileBasedOnExtension(const MCHAR* name) const;
    // The file, or a folder of the same name, lies in a trusted folder or is one.
    bool IsInTrustedFolder(const MCHAR* name) const;

    // Null or empty texts are ignored; duplicates are kept once.
    void AddTrustedFolder(const MCHAR* folder);
    // Folders separated by ';', empty pieces skipped.
    void AddTrustedFolderList(const MCHAR* list);
    const std::unordered_set<std::u16string>& TrustedFolders() const { return trusted_; }

    // Without trailing dots and spaces (and a separator that a final dot followed).
    static WStr CleanFileName(const MCHAR* name);
    // The canonical form of a file or folder name: absolute (against the current folder), the links of
    // the part that exists resolved, normalised, lower case; what does not exist is kept as written.
    static WStr CanonicalPath(const MCHAR* path);

private:
    std::vector<std::u16string> extensions_;
    std::unordered_set<std::u16string> trusted_;
};

} // namespace ZarnSDK
