// Running processes from /proc, and whether two paths name the same executable file.

#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/appProcess.h"
#include "halvex/hub/src/registry/spawnedChildren.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

extern char** environ;

namespace Corvane {

namespace {

const LgTraceLevel* const kProcessLevel = registerTraceLevel("AppProcess", __FILE__);

// Identity of a file on disk; two paths name one file when both parts agree.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    // False after a failed stat, and then the id equals nothing, not even another unknown one. Two
    // missing files are therefore not taken for the same file.
    bool known = false;
    bool operator==(const FileId& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

FileId getUniqueFileId(const std::string& path) {
    TraceScope scope(kProcessLevel, "getUniqueFileId");
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        traceLine(kProcessLevel, "Could not open ", path);
        return {};
    }
    traceLine(kProcessLevel, "Id for ", path, ": ", status.st_dev, ":", status.st_ino);
    return {status.st_dev, status.st_ino, true};
}

// The path with every link and "." or ".." element resolved, as far as it exists.
std::string getCanonicalPath(const std::string& path) {
    // On an error the path is returned unchanged, so the comparison falls back to the plain text.
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// The path that many others are compared against; its costly forms are worked out once.
class CachedPath {
public:
    explicit CachedPath(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }
    const std::string& canonicalPath() {
        if (!m_canonical)
            m_canonical = getCanonicalPath(m_path);
        return *m_canonical;
    }
    // An unknown id is kept as well, so a target that does not exist is looked up once and not
    // again for each process.
    const FileId& fileId() {
        if (!m_fileId)
            m_fileId = getUniqueFileId(m_path);
        return *m_fileId;
    }

private:
    std::string m_path;
    std::optional<std::string> m_canonical;
    std::optional<FileId> m_fileId;
};

// statPath names the other file for the identity test; for a process that is its /proc link,
// which still leads to an executable that was deleted or replaced since it started.
bool pathsPointToSameFile(CachedPath& target, const std::string& other, const std::string& statPath) {
    // The tests run from cheap to costly: plain text, resolved path, then device and inode. Two
    // hard links to one file differ in the first two and match only in the third.
    TraceScope scope(kProcessLevel, "pathsPointToSameFile");
    if (target.path() == other) {
        traceLine(kProcessLevel, "Same path.");
        return true;
    }
    if (target.canonicalPath() == getCanonicalPath(other)) {
        traceLine(kProcessLevel, "Same normalized path.");
        return true;
    }
    // Testing known first spares a stat of the other file when the target has no identity to
    // compare.
    if (target.fileId().known && target.fileId() == getUniqueFileId(statPath)) {
        traceLine(kProcessLevel, "Same file id.");
        return true;
    }
    traceLine(kProcessLevel, "Different.");
    return false;
}

std::string procPath(int32_t processId, const char* entry) {
    return "/proc/" + std::to_string(processId) + "/" + entry;
}

// The state letter of /proc/<pid>/stat: the first field after the command in parentheses.
std::optional<char> processState(int32_t processId) {
    std::ifstream in(procPath(processId, "stat"));
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    // The command may itself contain blanks and parentheses, so the last ')' is the one that ends
    // it. In "42 (my (x) app) S 1" it is the one after "app", and the state S stands two
    // characters further on.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return std::nullopt;
    return text[close + 2];
}

} // namespace

int32_t AppProcess::getLocalAppProcessId() {
    return static_cast<int32_t>(::getpid());
}

const char* const* AppProcess::getEnvironment() {
    return environ;
}

// A null name, an unset variable and one set to nothing all give the same empty string.
std::string AppProcess::getEnvironmentVariable(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? value : "";
}

std::string AppProcess::getExecutablePath(int32_t processId) {
    const std::string scopeName = "getExecutablePath( " + std::to_string(processId) + " )";
    TraceScope scope(kProcessLevel, scopeName.c_str());
    if (processId <= 0) {
        traceLine(kProcessLevel, "Could not open process ", processId, ".  Error: ", EINVAL);
        return {};
    }
    const std::string link = procPath(processId, "exe");
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
        if (length < 0) {
            traceLine(kProcessLevel, "Could not query name for process ", processId, ".  Error: ", errno);
            return {};
        }
        // readlink neither adds a terminating zero nor reports a cut. A result that fills the
        // buffer may be incomplete, so the buffer doubles, from 256 to 512 and so on, until there
        // is room to spare.
        if (static_cast<size_t>(length) < path.size()) {
            path.resize(static_cast<size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Matches are added to what pids already holds, and the number traced at the end includes those
// earlier entries. When /proc cannot be opened, pids stays as it was.
void AppProcess::getPids(const std::string& executablePath, std::set<int32_t>& pids) {
    TraceScope scope(kProcessLevel, "getPids");
    // Ended children leave /proc once they are reaped, so they are not listed below.
    reapEndedChildren();
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
    if (!proc)
        return;
    std::vector<int32_t> ids;
    while (const dirent* entry = ::readdir(proc.get())) {
        int32_t id = 0;
        const char* end = entry->d_name + std::char_traits<char>::length(entry->d_name);
        const auto [last, error] = std::from_chars(entry->d_name, end, id);
        // The whole name must be a positive number that fits: "4211" passes, while "self" and
        // "12ab" do not.
        if (error == std::errc() && last == end && id > 0)
            ids.push_back(id);
    }
    CachedPath target(executablePath);
    traceLine(kProcessLevel, "Searching ", ids.size(), " processes for \"", executablePath, "\"");
    for (const int32_t id : ids) {
        // A process may end between the listing and this call; its path is then empty and it is
        // skipped.
        const std::string path = getExecutablePath(id);
        if (path.empty()) // also a zombie's: it has no executable any more
            continue;
        // For a deleted executable Linux appends " (deleted)" to the link's text, so the two path
        // tests fail. The stat through the link itself can still match.
        if (pathsPointToSameFile(target, path, procPath(id, "exe"))) {
            traceLine(kProcessLevel, "We have a match.");
            pids.insert(id);
        }
    }
    traceLine(kProcessLevel, "", pids.size(), " matches.");
}

bool AppProcess::hasSameExecutablePath(const AppInfo& info, const std::string& path) {
    TraceScope scope(kProcessLevel, "hasSameExecutablePath");
    CachedPath target(info.executablePath());
    // No process is involved here, so the path itself also serves for the identity test.
    return pathsPointToSameFile(target, path, path);
}

bool AppProcess::isProcessRunning(int32_t processId) {
    TraceScope scope(kProcessLevel, "isProcessRunning");
    if (processId <= 0)
        return false;
    // An ended child of this process must be reaped first, or it would still have an entry in
    // /proc. The state test below covers zombies that belong to other parents.
    reapEndedChildren(processId);
    const std::optional<char> state = processState(processId);
    return state && *state != 'Z' && *state != 'X';
}

} // namespace Corvane
