#pragma once
// For tests of saves on a full disk: runs a body in a child process whose files may not grow past a
// size, as a full file system would stop them. The child ignores SIGXFSZ as the programs that link the
// writers do (ZarnSDK::Util::IgnoreFileSizeSignal), so writes beyond it fail with EFBIG. The test
// process itself keeps its limits. What the programs themselves do is shown by write_limits.h.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace zarn_testing {

// The body's result as the child's exit code, or -1 when the child did not end normally.
template <class Body>
int ExitCodeUnderFileSizeLimit(rlim_t bytes, Body&& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        int code = 125;
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            try {
                code = body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "unexpected exception: %s\n", e.what());
                code = 126;
            }
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace zarn_testing
