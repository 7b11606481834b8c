// Starting applications from their descriptions: an argument vector and an environment, never a
// command line for a shell.

#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/childIdHolder.h"
#include "halvex/hub/src/registry/fileStatus.h"
#include "halvex/hub/src/registry/spawnedChildren.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>

namespace Corvane {

namespace {

const LgTraceLevel* const kProcessLevel = registerTraceLevel("AppProcess", __FILE__);

// The mutex guards both the set of ids and the time of the last sweep.
struct SpawnedChildren {
    std::mutex mutex;
    std::set<pid_t> pids;
    std::chrono::steady_clock::time_point lastSweep;
};

// Between sweeps, only the child asked about is waited for.
constexpr std::chrono::milliseconds kSweepInterval{100};

// True when the child has ended and is reaped now, or was reaped by someone else.
bool reaped(pid_t pid) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    // waitpid gives 0 while the child still runs, its id when it is reaped now, and -1 when there
    // is no such child. An interrupted call settles nothing, so the child stays in the set.
    return result != 0 && !(result < 0 && errno == EINTR);
}

SpawnedChildren& spawnedChildren() {
    static SpawnedChildren children;
    return children;
}

// An existing regular file that this process may execute.
bool isRunnableFile(const std::string& path) {
    const std::optional<struct stat> status = statIfExists(path, "status");
    // Directories are excluded because execute permission on them only means they may be searched.
    // Failures of stat other than absence throw, and canStart passes the exception on to its
    // caller.
    return status && S_ISREG(status->st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// For the trace only: arguments with blanks or quotes in double quotes.
std::string displayArguments(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        if (!text.empty())
            text += ' ';
        text += arg.find_first_of(" \t\"") == std::string::npos ? arg : quotedPath(arg);
    }
    return text;
}

// Holds the settings for one posix_spawn call. It must live until that call returns, and it cannot
// be copied because its destructor releases the structures.
class SpawnSettings {
public:
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        // Only the standard streams reach the child; every other descriptor stays here.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // A blocked signal mask and ignored signals would otherwise carry over into the new
        // program. The child starts with nothing blocked and with default handling.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // Its own session: the child lives on apart from this process's terminal and job control.
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    }
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The pointers lead into the given strings, so texts must stay alive and unchanged for as long as
// they are used. Two strings give three pointers, because the array must end with a null.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// Without this entry reapEndedChildren would not know the child, and it would remain a zombie
// after its end.
void rememberSpawnedChild(pid_t pid) {
    SpawnedChildren& children = spawnedChildren();
    std::lock_guard lock(children.mutex);
    children.pids.insert(pid);
}

// The child asked about is checked on each call, the whole set at most once per kSweepInterval.
// With a call every 10 ms, the other children are checked at about every tenth one.
void reapEndedChildren(pid_t pid) {
    SpawnedChildren& children = spawnedChildren();
    std::lock_guard lock(children.mutex);
    // Only recorded children are waited for. The id is erased in the same step, since the system
    // may give it to a new process once it is reaped.
    if (pid > 0 && children.pids.count(pid) && reaped(pid))
        children.pids.erase(pid);
    const auto now = std::chrono::steady_clock::now();
    if (now - children.lastSweep < kSweepInterval)
        return;
    children.lastSweep = now;
    std::erase_if(children.pids, reaped);
}

// The executable is checked even when a wrapper is set, although performStart then launches only
// the wrapper.
bool AppProcess::canStart(const AppInfo& info) {
    TraceScope scope(kProcessLevel, "Corvane::AppProcess::canStart");
    const std::string& wrapper = info.startWrapperPath();
    traceLine(kProcessLevel, "startWrapperPath: ", quotedPath(wrapper));
    if (!wrapper.empty() && !isRunnableFile(wrapper))
        return false;
    traceLine(kProcessLevel, "appPath: ", quotedPath(info.executablePath()));
    return isRunnableFile(info.executablePath());
}

// Without a wrapper, the spawned process is the application, so its id is known at once and -1
// makes the holder Failed. With a wrapper, the spawned id belongs to the wrapper; it is not handed
// out, and the holder waits for the application to report its own.
std::shared_ptr<AppProcess::ChildIdHolder>
AppProcess::start(const AppInfo& info, const std::vector<std::string>& args, const EnvironmentList& env) {
    TraceScope scope(kProcessLevel, "Corvane::AppProcess::start");
    const bool usesStartWrapper = !info.startWrapperPath().empty();
    traceLine(kProcessLevel, "usesStartWrapper: ", usesStartWrapper ? 1 : 0);
    if (!usesStartWrapper)
        return std::make_shared<ChildIdHolder>(performStart(info, args, env));
    std::vector<std::string> childEnv;
    auto holder = std::make_shared<ChildIdHolder>(env, childEnv);
    // Without the hand-over the started application could never be linked: start nothing.
    if (holder->getStatus() == ChildIdHolder::Failed)
        return holder;
    // No process exists that could report, so the holder would stay pending for ever without
    // markFailed.
    if (performStart(info, args, childEnv) == -1)
        holder->markFailed();
    return holder;
}

// An absent env passes on this process's environment, whereas one that is present but empty gives
// the child an empty environment. The executable's path is used as it stands, with no search
// through PATH.
int32_t AppProcess::performStart(const AppInfo& info, const std::vector<std::string>& args,
                                 const EnvironmentList& env) {
    TraceScope scope(kProcessLevel, "Corvane::AppProcess::performStart");
    const std::string& executable =
        info.startWrapperPath().empty() ? info.executablePath() : info.startWrapperPath();
    // By convention the first argument is the program itself; the caller's arguments follow it.
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), args.begin(), args.end());
    traceLine(kProcessLevel, "Executable: ", executable);
    traceLine(kProcessLevel, "Arguments:  ", displayArguments(args));

    // The environment's values may be secrets: only their number is traced.
    std::vector<std::string> block;
    if (env) {
        TraceScope custom(kProcessLevel, "Using customized environment");
        traceLine(kProcessLevel, "environment->size(): ", env->size());
        for (const std::string& entry : *env) {
            // An entry without "=" is logged and left out, and the start goes on with the others.
            if (entry.find('=') == std::string::npos)
                LgLog::log(LgLog::Error, "Missing \"=\" in environment string: " + entry);
            else
                block.push_back(entry);
        }
    } else {
        traceLine(kProcessLevel, "No custom environment supplied.");
    }
    std::vector<char*> argPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(block);
    // The cast only satisfies the parameter type; posix_spawn does not change the strings.
    char* const* envp = env ? envPointers.data() : const_cast<char* const*>(getEnvironment());

    SpawnSettings settings;
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, executable.c_str(), &settings.actions, &settings.attributes,
                                    argPointers.data(), envp);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (error != 0) {
        traceLine(kProcessLevel, "Process startup failed.  Error: ", error);
        return -1;
    }
    rememberSpawnedChild(pid);
    return static_cast<int32_t>(pid);
}

} // namespace Corvane
