#pragma once
// For tests of what a failed save leaves: runs a body in a child process, with every signal at its
// default disposition as a freshly started program has them, while the folder of the file it replaces
// is at a limit of the machine:
// - FileSize: the body's files may not grow past `room` bytes (ulimit -f);
// - FullDisk: the folder is a file system of its own with `room` bytes free (a small tmpfs in a mount
//   namespace of the child's, which an unprivileged user gets through a user namespace);
// - None: as it is, to see what the body writes;
// - ReadOnlyFolder: no new entry may be made in the folder (also for the superuser, whose right to
//   override file permissions the body gives up), while the old file itself stays writable.
// Then reports whether the old file is there byte for byte and what else the folder holds.

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace zarn_testing {

enum class WriteLimit { None, FileSize, FullDisk, ReadOnlyFolder };

inline const char* LimitName(WriteLimit limit) {
    switch (limit) {
    case WriteLimit::None:
        return "no limit";
    case WriteLimit::FileSize:
        return "file-size limit";
    case WriteLimit::FullDisk:
        return "full disk";
    case WriteLimit::ReadOnlyFolder:
        return "read-only folder";
    }
    return "?";
}

// The reason the system gives for a write the limit stops.
inline std::string LimitReason(WriteLimit limit) {
    switch (limit) {
    case WriteLimit::None:
        return {};
    case WriteLimit::FileSize:
        return std::strerror(EFBIG);
    case WriteLimit::FullDisk:
        return std::strerror(ENOSPC);
    case WriteLimit::ReadOnlyFolder:
        return std::strerror(EACCES);
    }
    return {};
}

struct LimitedRun {
    std::string unavailable; // why the limit could not be set up here; empty when the body ran
    int exitCode = -1;       // the body's, -1 when a signal ended it
    int signal = 0;          // the signal that ended it
    std::string output;      // its standard output and error
    bool oldFileKept = false;
    std::vector<std::string> leftOver; // the folder's entries besides the old file
};

namespace write_limits_detail {

inline bool WriteAllTo(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

inline std::string ReadAllFrom(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return bytes;
        bytes.append(buffer, std::size_t(n));
    }
}

inline bool WriteWholeFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = WriteAllTo(fd, text);
    return ::close(fd) == 0 && written;
}

// A mount namespace of our own, so that a small file system can lie over the folder for this process
// and its children only. An unprivileged user becomes the superuser of a user namespace first.
inline std::string EnterMountNamespace() {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace: ") + std::strerror(errno);
    } else {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no user namespace: ") + std::strerror(errno);
        if (!WriteWholeFile("/proc/self/setgroups", "deny") ||
            !WriteWholeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteWholeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return std::string("no user mapping: ") + std::strerror(errno);
    }
    // Nothing mounted here may reach the namespace we came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
    return {};
}

// Gives up the superuser's right to write where the permissions say no, for this process and the
// programs it starts.
inline bool DropPermissionOverride() {
    if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 && errno != EPERM)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << CAP_DAC_OVERRIDE;
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

inline void DefaultSignals() {
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

inline std::uint64_t Pages(std::uint64_t bytes) {
    return (bytes + 4095) / 4096 * 4096;
}

// Runs in the child: sets the limit up, runs the body in a grandchild and reports what it left. The
// report: unavailable text, exit code, signal, kept flag, left-over names, then the output.
template <class Body>
std::string Supervise(WriteLimit limit, const std::filesystem::path& folder, const std::string& oldName,
                      const std::string& oldBytes, std::uint64_t room, Body& body) {
    std::ostringstream report;
    const std::filesystem::path old = folder / oldName;
    if (limit == WriteLimit::FullDisk) {
        if (const std::string why = EnterMountNamespace(); !why.empty())
            return why;
        const std::string options =
            "size=" + std::to_string(Pages(oldBytes.size()) + Pages(room)) + ",mode=0755";
        if (::mount("zarn-full-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return std::string("no tmpfs: ") + std::strerror(errno);
    }
    {
        std::ofstream out(old, std::ios::binary | std::ios::trunc);
        out << oldBytes;
        if (!out.flush())
            return "the old file cannot be written";
    }
    if (limit == WriteLimit::ReadOnlyFolder)
        ::chmod(folder.c_str(), 0555);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        DefaultSignals();
        ::dup2(pipe[1], STDOUT_FILENO);
        ::dup2(pipe[1], STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        if (limit == WriteLimit::FileSize) {
            struct rlimit size {};
            ::getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = room;
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(125);
        }
        if (limit == WriteLimit::ReadOnlyFolder && !DropPermissionOverride())
            ::_exit(125);
        int code = 126;
        try {
            code = body();
        } catch (...) {
            std::fputs("the body threw\n", stderr);
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(pipe[1]);
    const std::string output = ReadAllFrom(pipe[0]);
    ::close(pipe[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (limit == WriteLimit::ReadOnlyFolder)
        ::chmod(folder.c_str(), 0755);

    std::ifstream in(old, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename() != oldName)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    report << '\n'
           << (child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1) << '\n'
           << (child > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0) << '\n'
           << (in.is_open() && now == oldBytes) << '\n'
           << names.size() << '\n';
    for (const auto& name : names)
        report << name << '\n';
    report << output;
    return report.str();
}

} // namespace write_limits_detail

// Runs `body` (returning an exit code) as described above. `folder` must exist and be empty; it holds
// `oldName` with `oldBytes` while the body runs. The body's standard output and error are collected.
template <class Body>
LimitedRun RunUnderWriteLimit(WriteLimit limit, const std::filesystem::path& folder,
                              const std::string& oldName, const std::string& oldBytes, std::uint64_t room,
                              Body&& body) {
    using namespace write_limits_detail;
    LimitedRun run;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        run.unavailable = "no pipe";
        return run;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        WriteAllTo(pipe[1], Supervise(limit, folder, oldName, oldBytes, room, body));
        ::_exit(0);
    }
    ::close(pipe[1]);
    const std::string report = ReadAllFrom(pipe[0]);
    ::close(pipe[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::istringstream in(report);
    std::getline(in, run.unavailable);
    if (child < 0 || !WIFEXITED(status) || report.empty()) {
        run.unavailable = "the supervising child failed";
        return run;
    }
    if (!run.unavailable.empty())
        return run;
    int kept = 0;
    std::size_t count = 0;
    in >> run.exitCode >> run.signal >> kept >> count;
    in.ignore(1);
    run.oldFileKept = kept != 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        std::getline(in, name);
        run.leftOver.push_back(name);
    }
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// Starts a program in place of the calling process (for a body): its exit code is the body's.
inline int ExecProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execve(argv[0], argv.data(), environ);
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
    return 127;
}

} // namespace zarn_testing
