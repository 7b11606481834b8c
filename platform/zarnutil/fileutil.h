#pragma once
// File names and the host's small file helpers. Host paths are UTF-16 text with '/' separators.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zarnutil/zarnutil_export.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ZarnSDK::Util {

class ZARNUTIL_EXPORT Path {
public:
    Path() = default;
    Path(const WStr& path) : path_(path) {}
    Path(const MCHAR* path) : path_(path) {}

    bool IsEmpty() const { return path_.isNull(); }
    bool Exists() const;
    // Starts at the root ('/').
    bool IsAbsolute() const { return !path_.isNull() && path_[0] == u'/'; }
    // Cleans the text up lexically: repeated separators become one, "." components go, ".." takes the
    // component before it (never above the root, kept at the front of a relative path), and a trailing
    // separator goes (except the root's).
    Path& Normalize();
    // True when both name the same file: the same device and inode when both exist, otherwise the same
    // absolute path once every link of the existing part is resolved.
    bool ResolvesEquivalent(const Path& other) const;
    // Names a file the file system could create: not empty, no control characters, components of at most
    // 255 bytes and 4095 bytes in all.
    bool IsLegal() const;
    const WStr& GetString() const { return path_; }
    Path& Append(const WStr& leaf);
    // The last component.
    WStr GetLeaf() const;
    // Everything before the last separator.
    Path GetParent() const;

private:
    WStr path_;
};

// Splits at the last '/' and the last '.' after it: folder without its final separator, base name and
// extension with its dot. Null outputs are skipped.
ZARNUTIL_EXPORT void SplitFilename(const WStr& name, WStr* folder, WStr* base, WStr* extension);
// True when the path names a file, or a folder when `allowFolder` is set.
ZARNUTIL_EXPORT bool DoesFileExist(const MCHAR* path, bool allowFolder = true);

// Writes the bytes to a temporary file in the target's folder, flushes it and renames it over `file` once
// complete, so that a failed write leaves the old file byte for byte. The new file keeps the old one's
// mode; a symbolic link is written through to the file it names; a file without write permission is
// refused. False, with the reason in `error`, on failure.
ZARNUTIL_EXPORT bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes,
                                         std::string* error = nullptr);

// The folder below which the host keeps its own folders and files: ZARN_HOST_ROOT when set, else
// "zarnhost" in the user's data folder (XDG_DATA_HOME, or ~/.local/share).
ZARNUTIL_EXPORT std::filesystem::path DefaultHostRoot();
// The folder below which the machine keeps its own state, apart from any user's host root (the
// registry's machine-wide root keys, the certificate stores): ZARN_MACHINE_ROOT when set, else
// "/etc/zarnhost".
ZARNUTIL_EXPORT std::filesystem::path DefaultMachineRoot();

// Module resources follow the host's language; the stand-in host has one language, so this only
// records that the module asked.
ZARNUTIL_EXPORT void UseLanguagePackLocale(HINSTANCE module);
// The folder name of the host's language pack, which names its language ("en-US").
ZARNUTIL_EXPORT WStr GetLanguagePackDirName();

} // namespace ZarnSDK::Util

// Whether the path names something that exists: a file, or with `allowFolder` a folder too (links
// followed).
ZARNUTIL_EXPORT bool UtilFileExists(const MCHAR* path, bool allowFolder = true);
