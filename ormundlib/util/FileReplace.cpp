/*
 * Replaces a file's content in one step. Checks on the path and the old file come first and write
 * nothing; then the text goes to a temporary file, which is given its mode, closed and renamed
 * over the target. The first failure turns `ok` false, which skips the steps left except the close
 * and the removal of the temporary file.
 */
#include "ormundlib/util/FileReplace.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NOMD {

EFileReplace ReplaceFileText(const std::string& path, std::string_view text, std::string* reason) {
    namespace fs = std::filesystem;
    if (path.empty() || path.back() == '/')
        return EFileReplace::CannotOpen;
    std::error_code ec;
    const fs::path target = fs::is_symlink(path, ec) ? fs::weakly_canonical(path, ec) : fs::path(path);
    const fs::file_status old = fs::status(target, ec);
    if (fs::is_directory(old))
        return EFileReplace::IsFolder;
    constexpr fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const bool replacing = fs::exists(old);
    // Renaming over a file needs no write permission on the file itself, so a read-only one must
    // be refused here; a single write bit is enough to pass.
    if (replacing && (old.permissions() & writable) == fs::perms::none)
        return EFileReplace::ReadOnly;

    // The temporary file lies in the target's folder, so that the rename stays on one file system.
    std::string temp = target.string() + ".tmpXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return EFileReplace::CannotOpen;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += std::size_t(n);
    }
    // Read now, before fchmod and close can overwrite errno.
    int error = ok ? 0 : errno;
    // A new file gets the permissions files are made with, a replaced one keeps its own.
    mode_t mode = mode_t(old.permissions()) & 07777;
    if (!replacing) {
        // umask tells the old mask only while setting a new one, so it is put back at once; a mask
        // of 022 gives 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ok = ok && ::fchmod(fd, mode) == 0;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok)
        return EFileReplace::Done;
    ::unlink(temp.c_str());
    if (reason && error != 0)
        *reason = std::strerror(error);
    return EFileReplace::WriteFailed;
}

} // namespace NOMD
