/*
 * Splits Windows command lines, finds program files, starts them with posix_spawn and keeps track
 * of how they end. ShellExecuteW checks the verb, file and folder, finds the program with Locate,
 * splits the parameters and hands the result to SpawnProcess; whichever way it returns, its answer
 * goes into the history. Started pids and the history share one Children object behind one mutex.
 * Ended children are collected only when SpawnProcess or WaitForProcess calls Reap.
 */
#include "platform/win/services/shellapi.h"

#include "platform/zarnutil/utf.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

using ZarnSDK::Util::Utf16ToUtf8;
using ZarnSDK::Util::Utf8ToUtf16;

namespace {

struct Children {
    std::mutex mutex;
    // An entry stays after its process ended, so waiting again for the same pid gives the same
    // answer.
    std::map<int, std::optional<int>> status; // by pid; empty while the process runs
    std::vector<ZarnSDK::Win::ShellExecuteRecord> history;

    // Collects the ends of every child that ended, so that none is left a zombie. Under the lock.
    void Reap() {
        // Asks for the recorded pids one by one rather than for any child, which leaves children
        // started by other code to their own waiters.
        for (auto& [pid, end] : status) {
            if (end)
                continue;
            int raw = 0;
            const pid_t done = ::waitpid(pid, &raw, WNOHANG);
            // With WNOHANG a running child answers 0 and its entry stays empty. Exit code 3 is
            // stored as 3, an end by signal 9 as 128 + 9 = 137.
            if (done == pid)
                end = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else if (done < 0 && errno == ECHILD)
                end = -1; // collected by someone else
        }
    }
};

Children& TheChildren() {
    static Children children;
    return children;
}

bool IsProgram(const std::filesystem::path& file) {
    struct stat st {};
    // Folders usually carry the execute bit too, so the regular-file test is what keeps them out.
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

bool Exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

// The file a ShellExecuteW file name names, or empty.
std::filesystem::path Locate(const std::string& name, const std::filesystem::path& directory) {
    // A name with a slash skips the search and comes back unchecked; callers test whether the file
    // exists and can run.
    if (name.find('/') != std::string::npos) {
        const std::filesystem::path given(name);
        return given.is_absolute() || directory.empty() ? given : directory / given;
    }
    // Existing is enough here, while PATH entries must be programs: a plain file in the directory
    // hides a program of the same name on PATH.
    if (!directory.empty() && Exists(directory / name))
        return directory / name;
    if (const char* path = std::getenv("PATH")) {
        const std::string list = path;
        // For "/bin:/usr/bin" start goes 0, 5, 14 and the loop stops, as 14 is past the size 13.
        // Empty entries are skipped.
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start) {
                const auto candidate = std::filesystem::path(list.substr(start, end - start)) / name;
                if (IsProgram(candidate))
                    return candidate;
            }
            start = end + 1;
        }
    }
    return {};
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

} // namespace

namespace ZarnSDK::Win {

std::vector<std::u16string> SplitCommandLine(std::u16string_view text) {
    std::vector<std::u16string> args;
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size())
            return args;
        std::u16string arg;
        bool quoted = false;
        // A blank ends the argument only outside quotes; an unclosed quote runs to the end of the
        // text.
        while (i < text.size() && (quoted || !IsBlank(text[i]))) {
            if (text[i] == u'\\') {
                size_t slashes = 0;
                while (i < text.size() && text[i] == u'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < text.size() && text[i] == u'"') {
                    // 2n backslashes and a quote: n backslashes, the quote delimits; 2n+1: n and a quote.
                    arg.append(slashes / 2, u'\\');
                    // Three backslashes and a quote give one backslash and a literal quote. After
                    // an even count the quote is left in place, and the next round treats it as a
                    // delimiter.
                    if (slashes % 2) {
                        arg.push_back(u'"');
                        ++i;
                    }
                } else {
                    arg.append(slashes, u'\\');
                }
            } else if (text[i] == u'"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                    arg.push_back(u'"'); // "" inside quotes is one quote
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(text[i++]);
            }
        }
        // Pushed even when empty, so a bare pair of quotes yields an empty argument.
        args.push_back(std::move(arg));
    }
}

std::u16string QuoteCommandLineArgument(std::u16string_view argument) {
    // An empty argument needs quotes, or splitting would lose it.
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string out = u"\"";
    size_t slashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            // Counts the run of backslashes already copied to out; only a quote or the end of the
            // argument makes them need doubling.
            ++slashes;
        } else {
            if (c == u'"')
                out.append(slashes + 1,
                           u'\\'); // the backslashes before a quote, doubled, and the quote's own
            slashes = 0;
        }
        out.push_back(c);
    }
    out.append(slashes, u'\\'); // doubled before the closing quote
    out.push_back(u'"');
    return out;
}

std::filesystem::path FindProgram(std::u16string_view file, const std::filesystem::path& directory) {
    if (file.empty())
        return {};
    const std::filesystem::path found = Locate(Utf16ToUtf8(file), directory);
    return !found.empty() && IsProgram(found) ? found : std::filesystem::path();
}

int SpawnProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder, std::string* error) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    // Pointers are taken only once argv is complete, since growing it could move the strings they
    // point into.
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    auto& children = TheChildren();
    // Held from the spawn until the pid is recorded, so no other thread can look for the new
    // process before its entry exists.
    std::lock_guard lock(children.mutex);
    children.Reap();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error)
            *error = std::strerror(rc);
        // posix_spawn returns its error code instead of setting errno; ShellExecuteW picks its
        // answer from errno.
        errno = rc;
        return -1;
    }
    // Assignment also replaces the old result when the system reuses the pid of a collected child.
    children.status[pid] = std::nullopt;
    return pid;
}

std::optional<int> WaitForProcess(int pid, int timeoutMs) {
    auto& children = TheChildren();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard lock(children.mutex);
            // Looks before testing the deadline, so a timeout of 0 still polls once.
            children.Reap();
            const auto it = children.status.find(pid);
            if (it == children.status.end())
                return std::nullopt;
            if (it->second)
                return it->second;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        // Sleeps with the lock released, so other threads can start or wait for processes
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<ShellExecuteRecord> ShellExecuteHistory() {
    auto& children = TheChildren();
    std::lock_guard lock(children.mutex);
    return children.history;
}

void ClearShellExecuteHistory() {
    auto& children = TheChildren();
    std::lock_guard lock(children.mutex);
    // Leaves the status map alone: processes whose records are dropped can still be waited for.
    children.history.clear();
}

} // namespace ZarnSDK::Win

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
    ZarnSDK::Win::ShellExecuteRecord record;
    record.operation = operation ? operation : u"";
    record.file = file ? file : u"";
    record.parameters = parameters ? parameters : u"";
    record.directory = directory ? directory : u"";
    // Captures the record by reference and stores it as filled so far, so an early failure is kept
    // with an empty program and pid -1.
    const auto answer = [&](std::intptr_t result) {
        record.result = result;
        auto& children = TheChildren();
        std::lock_guard lock(children.mutex);
        children.history.push_back(record);
        return reinterpret_cast<HINSTANCE>(result);
    };
    const std::u16string_view verb = record.operation;
    // The comparison is exact, so "Open" with a capital is refused.
    if (!verb.empty() && verb != u"open" && verb != u"runas")
        return answer(SE_ERR_NOASSOC);
    if (record.file.empty())
        return answer(SE_ERR_FNF);
    const std::filesystem::path folder = Utf16ToUtf8(record.directory);
    if (!folder.empty() && !std::filesystem::is_directory(folder))
        return answer(SE_ERR_PNF);
    const std::filesystem::path found = Locate(Utf16ToUtf8(record.file), folder);
    if (found.empty() || !Exists(found))
        return answer(SE_ERR_FNF);
    if (!IsProgram(found))
        return answer(SE_ERR_NOASSOC);
    record.program = found;
    for (const auto& arg : ZarnSDK::Win::SplitCommandLine(record.parameters))
        record.arguments.push_back(Utf16ToUtf8(arg));
    std::string error;
    record.pid = ZarnSDK::Win::SpawnProcess(found, record.arguments, folder, &error);
    if (record.pid < 0)
        return answer(errno == EACCES ? SE_ERR_ACCESSDENIED : errno == ENOMEM ? SE_ERR_OOM : SE_ERR_FNF);
    return answer(42);
}
