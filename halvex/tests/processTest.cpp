// Processes as the hub sees them, starting applications, and the child id hand-over.

#include <gtest/gtest.h>

#include "halvex/hub/src/registry/childIdHolder.h"
#include "halvex/tests/linkTestSupport.h"
#include "halvex/tests/testSupport.h"

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

using namespace halvex_test;
using Corvane::AppInfo;
using Corvane::AppProcess;
using Holder = Corvane::AppProcess::ChildIdHolder;

namespace {

// Only the executable and the start wrapper differ between these tests; the other fields are fixed
// values. An empty wrapper means that the executable is started directly.
AppInfo described(const std::string& executable, const std::string& wrapper = "") {
    return AppInfo("Test", {1, 0, 0, 0}, "1", wrapper, executable, HVX_ARCH_X86_64, "");
}

// Polls every 5 ms and returns false once the limit has passed. The condition is checked before
// the time, so it is evaluated at least once and a condition that already holds returns without
// sleeping.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A process that has ended keeps its /proc entry until its parent reaps it, so this tells a reaped
// child from one that has merely ended.
bool procEntryExists(int32_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

std::string writeExecutable(const std::filesystem::path& path, const std::string& content,
                            mode_t mode = 0755) {
    // The unnamed stream closes at the end of this statement. The file must be closed before
    // anybody runs it, because Linux refuses to execute a file that is open for writing.
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
    return path.string();
}

// Every part must end in a NUL, and text after the last NUL is dropped. Empty parts are kept: the
// bytes a, NUL, NUL, b, NUL give "a", "" and "b", so an empty argument is not lost.
std::vector<std::string> splitNul(const std::string& bytes) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(bytes.substr(start, end - start));
    return parts;
}

// What the dump mode of the peer wrote: its arguments and its environment.
struct Dump {
    std::vector<std::string> args, env;
};

// The two files are complete only when the peer has ended, so the wait has to come before the
// reading.
Dump readDump(const std::filesystem::path& file, int32_t pid) {
    EXPECT_TRUE(waitUntil([&] { return !AppProcess::isProcessRunning(pid); }));
    return Dump{splitNul(readFile(file.string() + ".args")), splitNul(readFile(file.string() + ".env"))};
}

TEST(ProcessQuery, WhichProcessIdsRun) {
    EXPECT_TRUE(AppProcess::isProcessRunning(::getpid()));
    EXPECT_TRUE(AppProcess::isProcessRunning(::getppid()));
    // To kill() such ids name a process group or many processes instead of a single one, so the
    // query needs an answer of its own for them.
    for (const int32_t id : {0, -1, -2, -3, INT32_MIN})
        EXPECT_FALSE(AppProcess::isProcessRunning(id)) << id;
    EXPECT_EQ(AppProcess::getExecutablePath(::getpid()),
              std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(AppProcess::getExecutablePath(0), "");
    EXPECT_EQ(AppProcess::getExecutablePath(-2), "");
}

TEST(ProcessQuery, StartedChildrenThatEndAreReaped) {
    const int32_t quick = AppProcess::performStart(described("/bin/true"), {}, std::nullopt);
    // Sleeps far longer than the check below needs, so this child ends by the signal while the
    // other one ends by itself.
    const int32_t killed = AppProcess::performStart(described("/bin/sleep"), {"30"}, std::nullopt);
    ASSERT_GT(quick, 0);
    ASSERT_GT(killed, 0);
    EXPECT_TRUE(AppProcess::isProcessRunning(killed));
    killProcess(killed);
    for (const int32_t pid : {quick, killed}) {
        // A child can end between the reap and the state read of one query, so the
        // zombie goes with the next query rather than at once.
        EXPECT_TRUE(waitUntil([&] { return !AppProcess::isProcessRunning(pid) && !procEntryExists(pid); }))
            << "zombie " << pid;
    }
}

TEST(ProcessQuery, PathsThatNameTheSameExecutable) {
    TempDir dir;
    const std::string tool = writeExecutable(dir / "tool", "x");
    // Has the same content as tool but is a separate file, which would expose a comparison by
    // content.
    const std::string copy = writeExecutable(dir / "copy", "x");
    std::filesystem::create_symlink(tool, dir / "link");
    std::filesystem::create_hard_link(tool, dir / "hard");
    const std::pair<std::string, bool> cases[] = {
        {tool, true},
        {(dir / "link").string(), true},
        {(dir / "." / "tool").string(), true},
        {(dir / "hard").string(), true}, // one file: same device and inode
        {copy, false},
        {(dir / "missing").string(), false},
    };
    const AppInfo info = described(tool);
    for (const auto& [path, same] : cases)
        EXPECT_EQ(AppProcess::hasSameExecutablePath(info, path), same) << path;
    // A description whose executable does not exist matches only its own text.
    const AppInfo missing = described((dir / "gone").string());
    EXPECT_TRUE(AppProcess::hasSameExecutablePath(missing, (dir / "gone").string()));
    EXPECT_FALSE(AppProcess::hasSameExecutablePath(missing, (dir / "other").string()));
}

TEST(ProcessQuery, ProcessesRunningAnExecutableAndTheirLinks) {
    RealHub hub;
    TempDir dir;
    const std::filesystem::path sleeper = dir / "hvxSleeper";
    // Running a private copy keeps other sleep processes on the machine out of the result.
    std::filesystem::copy_file("/bin/sleep", sleeper);
    std::filesystem::create_symlink(sleeper, dir / "alias");
    std::vector<int32_t> pids;
    for (int k = 0; k < 3; ++k)
        pids.push_back(AppProcess::performStart(described(sleeper.string()), {"30"}, std::nullopt));
    // Sorting makes the position of each id comparable with that of its link further down. It also
    // brings a failed start to the front, so one check of the smallest id covers all three.
    std::sort(pids.begin(), pids.end());
    ASSERT_GT(pids.front(), 0);
    std::set<int32_t> found{12345678}; // ids already in the set are kept
    // The search uses the symbolic link while the processes were started by the real path, so they
    // are found only if the link is resolved.
    AppProcess::getPids((dir / "alias").string(), found);
    std::set<int32_t> expected(pids.begin(), pids.end());
    expected.insert(12345678);
    EXPECT_EQ(found, expected);

    std::ofstream(dir / "sleeper.hvxcfg")
        << "<HalvexConfig SchemaVersion=\"1\"><Application Name=\"Sleeper\" "
           "StringVersion=\"1\" NumericVersion=\"1\" Architecture=\"x86_64\" "
           "ExecutablePath=\"hvxSleeper\"/></HalvexConfig>";
    ::setenv("HALVEX_CONFIG_PATH", (dir.path().string() + ";NO_DEFAULT").c_str(), 1);
    const HalvexAppInfoId id = Halvex_AppDir_getLatestInfo("sleeper");
    ASSERT_GE(id, 0);
    HalvexLinkId links[4];
    // The array has room for one link more than there are processes, so a result of 3 is the real
    // count and not the capacity.
    ASSERT_EQ(Halvex_AppLink_getExistingAppLinks(id, links, 4), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Halvex_AppLink_getRemoteAppProcessId(links[k]), pids[k]);
    HalvexLinkId again[3];
    ASSERT_EQ(Halvex_AppLink_getExistingAppLinks(id, again, 3), 3);
    // A second query must give the same ids for the same processes, not new links to them.
    EXPECT_TRUE(std::equal(links, links + 3, again));

    killProcess(pids[1]);
    ASSERT_TRUE(waitUntil([&] { return !AppProcess::isProcessRunning(pids[1]); }));
    // A null array with capacity 0 asks for the number of links alone.
    EXPECT_EQ(Halvex_AppLink_getExistingAppLinks(id, nullptr, 0), 2);
    EXPECT_EQ(Halvex_AppLink_getState(links[1]), HALVEX_UNKNOWN_LINK_STATE); // dropped
    for (const int32_t pid : pids)
        if (pid > 0)
            killProcess(pid);
    ::unsetenv("HALVEX_CONFIG_PATH");
}

TEST(AppStart, WhatCanBeStarted) {
    TempDir dir;
    const std::string program = writeExecutable(dir / "program", "#!/bin/sh\n");
    const std::string plain = writeExecutable(dir / "plain", "#!/bin/sh\n", 0644);
    std::filesystem::create_directory(dir / "folder");
    const std::string folder = (dir / "folder").string(), missing = (dir / "missing").string();
    // The executable must be a file that may be executed, and so must the wrapper if one is given.
    // For instance, program with plain as its wrapper cannot be started because plain has mode
    // 0644.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {program, "", true},  {program, program, true}, {plain, "", false},       {folder, "", false},
        {missing, "", false}, {program, plain, false},  {program, folder, false}, {program, missing, false},
    };
    for (const auto& [executable, wrapper, startable] : cases)
        EXPECT_EQ(AppProcess::canStart(described(executable, wrapper)), startable)
            << executable << " " << wrapper;
}

TEST(AppStart, ArgumentsAndEnvironmentArriveAsGiven) {
    TempDir dir;
    // A shell would split, expand or drop most of these, so receiving them unchanged shows that
    // none takes part in the start.
    const std::vector<std::string> args{"plain", "with blank", "quote\"d 'too'", ";&|$(echo x)`y`", "",
                                        "a\\b",  "*"};
    // The peer uses the first two arguments itself, as its mode and as the prefix of its output
    // files. It dumps only what follows them, which is why the result is compared with args and
    // not with argv.
    std::vector<std::string> argv{"dump", (dir / "direct").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ::setenv("HVX_INHERITED_MARK", "1", 1);
    const Dump inherited =
        readDump(dir / "direct", AppProcess::performStart(described(HVX_PEER), argv, std::nullopt));
    EXPECT_EQ(inherited.args, args);
    EXPECT_NE(std::find(inherited.env.begin(), inherited.env.end(), "HVX_INHERITED_MARK=1"),
              inherited.env.end());
    ::unsetenv("HVX_INHERITED_MARK");

    LogCapture log;
    argv[1] = (dir / "custom").string();
    const Dump custom =
        readDump(dir / "custom", AppProcess::performStart(described(HVX_PEER), argv,
                                                          std::vector<std::string>{"A=1", "B", "=odd"}));
    // The entry B has no equals sign, so it is left out and logged. The entry =odd does have one,
    // at its very start, and is passed on.
    EXPECT_EQ(custom.env, (std::vector<std::string>{"A=1", "=odd"}));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Missing \"=\" in environment string: B\n"});

    argv[1] = (dir / "empty").string();
    // An empty list differs from nullopt: nullopt hands on this process's environment, while an
    // empty list starts the child with no variables at all.
    const Dump empty = readDump(
        dir / "empty", AppProcess::performStart(described(HVX_PEER), argv, std::vector<std::string>{}));
    EXPECT_TRUE(empty.env.empty());
}

TEST(AppStart, AStartThatFailsShowsInTheHolder) {
    TempDir dir;
    // The file has execute permission but is neither a binary nor a script with a #! line, so the
    // failure comes only when the system tries to run it.
    const std::string notAProgram = writeExecutable(dir / "data", "not a program\n");
    const std::string program = writeExecutable(dir / "program", "#!/bin/sh\n");
    EXPECT_EQ(AppProcess::start(described(notAProgram), {}, std::nullopt)->getStatus(), Holder::Failed);
    // A start wrapper that cannot run will never report an id.
    const auto throughWrapper = AppProcess::start(described(program, notAProgram), {}, std::nullopt);
    EXPECT_EQ(throughWrapper->getStatus(), Holder::Failed);
    // This program never reports an id, yet the holder has one at once: without a wrapper the
    // started process is itself the child, and its id is known from the start.
    const auto started = AppProcess::start(described("/bin/true"), {}, std::nullopt);
    EXPECT_EQ(started->getStatus(), Holder::Available);
    EXPECT_GT(started->getId(), 0);
}

// Returns the value of the hand-over variable, or an empty string if it is not there. The prefix
// includes the equals sign, so a variable whose longer name merely begins the same way does not
// match.
std::string handOverName(const std::vector<std::string>& env) {
    const std::string prefix = std::string(Holder::kVariableName) + "=";
    for (const std::string& entry : env)
        if (entry.rfind(prefix, 0) == 0)
            return entry.substr(prefix.size());
    return {};
}

// Linux shows shared memory objects as files in /dev/shm, so a test can play the child with
// ordinary writes. Truncating first makes the object exactly as long as the given bytes.
void writeObject(const std::string& name, const std::string& bytes) {
    std::ofstream("/dev/shm/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ChildIdHolder, KnownIdsNeedNoHandOver) {
    Holder known(4242);
    EXPECT_EQ(known.getStatus(), Holder::Available);
    EXPECT_EQ(known.getId(), 4242);
    // An id of -1 says that no process was started, so the holder has failed from the beginning
    // and never becomes Pending.
    Holder none(-1);
    EXPECT_EQ(none.getStatus(), Holder::Failed);
    EXPECT_EQ(none.getId(), -1);
}

TEST(ChildIdHolder, TheParentTakesTheIdOnlyWhenItIsComplete) {
    std::vector<std::string> env, nextEnv;
    // The first argument is the environment to start from. The second receives that environment
    // with the hand-over variable added, ready to be given to the child.
    auto holder = std::make_unique<Holder>(std::vector<std::string>{"X=1"}, env);
    Holder next(std::vector<std::string>{}, nextEnv);
    const std::string name = handOverName(env);
    // The name joins a fixed prefix, the application name, the process id and a counter, which
    // keeps the objects of different processes and of several holders in one process apart.
    ASSERT_EQ(
        name.rfind("halvex-" + AppProcess::getLocalAppName() + "-" + std::to_string(::getpid()) + "-", 0),
        0u);
    // The counter is taken from behind the last dash because the application name may contain
    // dashes too. The next holder gets the following number, so a name ending in -7 is followed by
    // one ending in -8.
    const int counter = std::stoi(name.substr(name.rfind('-') + 1));
    EXPECT_EQ(handOverName(nextEnv), name.substr(0, name.rfind('-') + 1) + std::to_string(counter + 1));
    EXPECT_EQ(env.front(), "X=1");
    struct stat status;
    ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // An empty object means that the child has not written yet, so the holder has to report
    // Pending and not Failed.
    EXPECT_EQ(status.st_size, 0);

    EXPECT_EQ(holder->getStatus(), Holder::Pending);
    // The explicit length is needed because a plain literal would end at its first NUL byte. With
    // five bytes the size is not that of an id, so the content is not taken.
    writeObject(name, std::string("\x39\x30\x00\x00\x00", 5)); // the child is still writing
    EXPECT_EQ(holder->getStatus(), Holder::Pending);
    // Exactly four bytes make a complete id. They are read with the lowest byte first: 0x39 + 0x30
    // * 256 = 57 + 12288 = 12345.
    writeObject(name, std::string("\x39\x30\x00\x00", 4));
    EXPECT_EQ(holder->getStatus(), Holder::Available);
    EXPECT_EQ(holder->getId(), 12345);
    std::filesystem::remove("/dev/shm/" + name);
    EXPECT_EQ(holder->getId(), 12345); // taken once, never read again
    holder.reset();

    const std::string nextName = handOverName(nextEnv);
    // The size is right but the value cannot be a process id. The status becomes Failed, so that
    // nobody goes on waiting for a better one.
    writeObject(nextName, std::string("\x00\x00\x00\x00", 4)); // no process has id 0
    EXPECT_EQ(next.getStatus(), Holder::Failed);
}

TEST(ChildIdHolder, TheObjectGoesWithTheLastHolderAndMissingObjectsFail) {
    std::vector<std::string> env;
    auto holder = std::make_shared<Holder>(std::nullopt, env);
    const std::string name = handOverName(env);
    EXPECT_GT(env.size(), 1u); // this process's environment, plus the variable
    // Copies share one object. The first holder is destroyed before the copy to show that the
    // object stays for as long as a holder is left.
    Holder copy = *holder;
    holder.reset();
    EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + name));
    // Without the object no id can arrive any more, so the copy must turn to Failed instead of
    // staying Pending.
    std::filesystem::remove("/dev/shm/" + name);
    EXPECT_EQ(copy.getStatus(), Holder::Failed);

    std::vector<std::string> replaced;
    {
        // The old value of the variable is replaced, not joined by a second entry: three entries
        // go in and three come out, with B=2 still at index 2. Two entries of one name would leave
        // it open which of them the child reads.
        Holder replacing(std::vector<std::string>{"A=1", std::string(Holder::kVariableName) + "=old", "B=2"},
                         replaced);
        EXPECT_EQ(replaced.size(), 3u);
        EXPECT_EQ(replaced[2], "B=2");
        EXPECT_NE(handOverName(replaced), "old");
        EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + handOverName(replaced)));
    }
    // The only holder ended with the block and took its object along. The list was declared
    // outside so that the name is still known here.
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + handOverName(replaced)));
}

TEST(ChildIdHolder, TheChildWritesOnceAndOnlyIntoAHandOverObject) {
    ::unsetenv(Holder::kVariableName);
    EXPECT_FALSE(Holder::writeIdForParent());
    // In turn: a wrong prefix, nothing behind the prefix, a slash that would make it a path, and
    // 307 characters where a Linux file name may have 255.
    const std::string badNames[] = {"other-name", "halvex-", "halvex-a/b", "halvex-" + std::string(300, 'x')};
    for (const std::string& bad : badNames) {
        ::setenv(Holder::kVariableName, bad.c_str(), 1);
        EXPECT_FALSE(Holder::writeIdForParent()) << bad;
        EXPECT_EQ(std::getenv(Holder::kVariableName), nullptr) << bad; // cleared after use
    }
    std::vector<std::string> env;
    Holder parent(std::vector<std::string>{}, env);
    ::setenv(Holder::kVariableName, handOverName(env).c_str(), 1);
    // This succeeds after four refused names, so a refusal does not use up the single write that a
    // process has.
    EXPECT_TRUE(Holder::writeIdForParent());
    EXPECT_EQ(std::getenv(Holder::kVariableName), nullptr);
    EXPECT_EQ(parent.getStatus(), Holder::Available);
    // Parent and child are the same process in this test, so the id handed over is its own.
    EXPECT_EQ(parent.getId(), ::getpid());
    ::setenv(Holder::kVariableName, handOverName(env).c_str(), 1);
    // The variable names an existing object again, so only the earlier write can be the reason for
    // the refusal.
    EXPECT_FALSE(Holder::writeIdForParent()); // once per process
    ::unsetenv(Holder::kVariableName);
}

} // namespace
