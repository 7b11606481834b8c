/*
 * Handles paths as '/'-separated text, answers questions about files and replaces a file's
 * contents as a whole. Most Path methods work on the text alone; Exists, ResolvesEquivalent and
 * DoesFileExist ask the file system. ReplaceFileContents follows links to the real target, fills a
 * temporary file beside it and renames that over the target, so a failed write leaves the old
 * contents in place.
 */
#include "platform/zarnutil/fileutil.h"

#include "platform/zarnutil/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ZarnSDK::Util {

bool Path::Exists() const {
    std::error_code ec;
    return !IsEmpty() && std::filesystem::exists(ToFsPath(path_.str()), ec);
}

// The limits count UTF-8 bytes, not characters: 4095 for the path and 255 for each part between
// slashes. A name of 128 two-byte letters is 256 bytes and is refused.
bool Path::IsLegal() const {
    const std::string utf8 = path_.ToUTF8();
    if (utf8.empty() || utf8.size() > 4095)
        return false;
    size_t component = 0;
    for (unsigned char c : utf8) {
        if (c < 0x20)
            return false;
        component = (c == '/') ? 0 : component + 1;
        if (component > 255)
            return false;
    }
    return true;
}

// Works on the text without looking at links on disk. "/a/./b/../c" becomes "/a/c", "/.." becomes
// "/", "a/.." becomes "." and a leading ".." of a relative path is kept. An empty path stays
// empty.
Path& Path::Normalize() {
    const std::u16string& text = path_.str();
    const bool absolute = IsAbsolute();
    std::vector<std::u16string_view> parts;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(u'/', start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string_view part(text.data() + start, end - start);
        if (part == u"..") {
            if (!parts.empty() && parts.back() != u"..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::u16string out;
    out.reserve(text.size() + 1);
    if (absolute)
        out.push_back(u'/');
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out.push_back(u'/');
        out.append(parts[i].data(), parts[i].size());
    }
    if (out.empty() && !text.empty())
        out.push_back(u'.');
    // The parts are views into the old text, so path_ may be replaced only once `out` is complete.
    path_ = WStr(std::move(out));
    return *this;
}

bool Path::ResolvesEquivalent(const Path& other) const {
    if (IsEmpty() || other.IsEmpty())
        return false;
    const auto mine = ToFsPath(path_.str());
    const auto theirs = ToFsPath(other.path_.str());
    struct stat a {};
    struct stat b {};
    // When both exist, device and inode decide, so two hard links to one file are equivalent.
    // Otherwise the resolved names are compared.
    if (::stat(mine.c_str(), &a) == 0 && ::stat(theirs.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    std::error_code ea, eb;
    const auto resolvedMine = std::filesystem::weakly_canonical(std::filesystem::absolute(mine, ea), ea);
    const auto resolvedTheirs = std::filesystem::weakly_canonical(std::filesystem::absolute(theirs, eb), eb);
    return !ea && !eb && resolvedMine == resolvedTheirs;
}

Path& Path::Append(const WStr& leaf) {
    if (!path_.isNull() && !path_.EndsWith(u"/"))
        path_ += u"/";
    path_ += leaf;
    return *this;
}

WStr Path::GetLeaf() const {
    const int slash = path_.last(u'/');
    return slash < 0 ? path_ : path_.Substr(slash + 1, path_.Length() - slash - 1);
}

Path Path::GetParent() const {
    const int slash = path_.last(u'/');
    if (slash < 0)
        return Path();
    return Path(slash == 0 ? WStr(u"/") : path_.Substr(0, slash));
}

// "a/b.tar.gz" gives "a", "b.tar" and ".gz": the folder loses its slash and the extension keeps
// its dot. The dot is sought in the leaf alone, so "v1.2/readme" has no extension. Null outputs
// are skipped.
void SplitFilename(const WStr& name, WStr* folder, WStr* base, WStr* extension) {
    const int slash = name.last(u'/');
    const WStr leaf = slash < 0 ? name : name.Substr(slash + 1, name.Length() - slash - 1);
    if (folder)
        *folder = slash < 0 ? WStr() : name.Substr(0, slash);
    const int dot = leaf.last(u'.');
    if (base)
        *base = dot < 0 ? leaf : leaf.Substr(0, dot);
    if (extension)
        *extension = dot < 0 ? WStr() : leaf.Substr(dot, leaf.Length() - dot);
}

bool DoesFileExist(const MCHAR* path, bool allowFolder) {
    if (!path || !*path)
        return false;
    std::error_code ec;
    // status follows links, so a link whose target is gone counts as no file.
    const auto status = std::filesystem::status(ToFsPath(path), ec);
    if (ec || !std::filesystem::exists(status))
        return false;
    return allowFolder || !std::filesystem::is_directory(status);
}

namespace {

// Where a write to `file` lands: a symbolic link is written through to the file it names, so that
// the link and whatever else shares that file keep seeing one file.
bool ResolveLinks(std::filesystem::path& file, std::string& why) {
    // A relative link counts from its own folder: /a/link pointing to b/c leads to /a/b/c. After
    // 40 links the search stops with ELOOP, which ends a cycle. A final name that does not exist
    // yet is accepted.
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(file, ec))
            return true;
        if (hops == 40) {
            why = std::strerror(ELOOP);
            return false;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(file, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
}

// write may take just part of the bytes or be interrupted by a signal, so the loop goes on with
// whatever remains.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path target = file;
    std::filesystem::path temp;
    int fd = -1;
    // `why` arrives as a finished string, so the close and unlink here cannot disturb the errno it
    // was made from.
    const auto fail = [&](const std::string& why) {
        if (fd >= 0)
            ::close(fd);
        if (!temp.empty())
            ::unlink(temp.c_str());
        if (error)
            *error = why;
        return false;
    };
    std::string why;
    if (!ResolveLinks(target, why))
        return fail(why);

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing) {
        if (S_ISDIR(old.st_mode))
            return fail(std::strerror(EISDIR));
        // A file without write permission is one its owner does not want changed, even by root.
        if (::access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)
            return fail(std::strerror(EACCES));
    }

    // The temporary lies in the target's folder because rename works only within one file system.
    // Process id and counter keep the names of concurrent writers apart, and O_EXCL refuses a name
    // already taken.
    temp = target;
    temp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // A replacement starts as 0600, so others cannot read it before it has the old file's mode; a
    // new file gets 0666 less the umask.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd < 0) {
        const int err = errno;
        temp.clear(); // not ours to remove
        return fail(std::strerror(err));
    }
    if (replacing) {
        // The new file is the old one to its user: same mode, and the same owner where we may set it.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        // Comes after fchown, which can clear the set-user-ID and set-group-ID bits.
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(std::strerror(errno));
    }
    // Flushed before the rename, so that a crash cannot leave the new name on unwritten data.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        return fail(std::strerror(errno));
    const int closed = ::close(fd);
    // Cleared before the result is tested, so that `fail` does not close the descriptor a second
    // time.
    fd = -1;
    if (closed != 0)
        return fail(std::strerror(errno));
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(std::strerror(errno));
    return true;
}

// The first variable that is set and not empty wins. ZARN_HOST_ROOT is used as it stands, while
// the others get a zarnhost folder below them.
std::filesystem::path DefaultHostRoot() {
    if (const char* root = std::getenv("ZARN_HOST_ROOT"); root && *root)
        return root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "zarnhost";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/zarnhost";
    return std::filesystem::temp_directory_path() / "zarnhost";
}

std::filesystem::path DefaultMachineRoot() {
    if (const char* root = std::getenv("ZARN_MACHINE_ROOT"); root && *root)
        return root;
    return "/etc/zarnhost";
}

void UseLanguagePackLocale(HINSTANCE) {}

WStr GetLanguagePackDirName() {
    return WStr(u"en-US");
}

} // namespace ZarnSDK::Util

bool UtilFileExists(const MCHAR* path, bool allowFolder) {
    return ZarnSDK::Util::DoesFileExist(path, allowFolder);
}
