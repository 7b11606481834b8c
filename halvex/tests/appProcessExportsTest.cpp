/*
 * Drives the C exports that start an application and report on the local process, with a fake hub
 * behind them. Tests add an application to the fake directory, choose how the fake process layer
 * answers, call an export, and compare the return code with the trace, the log and the hub's call
 * list. The call list tells a start that was refused early from one that reached the process layer
 * and failed there. Applications are numbered from 0 in the order they are added, so the first one
 * added is started with id 0.
 */
#include "halvex/tests/fakeHubLayers.h"
#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace halvex_test;
using Corvane::ChildIdHolderView;

namespace {

class AppProcessExports : public ::testing::Test {
protected:
    // The stream is a temporary, closed at the end of its statement, so the content is on disk
    // before the path is returned. No execute permission is set: whether a start succeeds depends
    // on the fake's startable flag, not on the mode of this file.
    std::string file(const std::string& name) {
        std::ofstream(dir / name) << "#!/bin/sh\n";
        return (dir / name).string();
    }

    FakeHub hub;
    TempDir dir;
};

TEST_F(AppProcessExports, UnknownApplication) {
    TraceCapture trace;
    EXPECT_EQ(Halvex_AppProcess_start(-1, nullptr, 0, nullptr, 0), -1);
    // The directory is still empty, so id 0 is as unknown as -1.
    EXPECT_EQ(Halvex_AppProcess_start(0, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(trace.printLines(), (std::vector<std::string>{"Unknown application.", "Unknown application."}));
}

struct StartCase {
    const char* name;
    const char* wrapper;    // "" none, "missing", "file", "dir"
    const char* executable; // "missing", "file", "dir"
    bool startable;
    ChildIdHolderView::Status status;
    int64_t result;        // 1 stands for "a new link id"
    // PATH inside the text stands for the executable's path, which is not known until the test has
    // built it.
    const char* lastTrace; // "" when the path trace is the only line
};

// gtest finds this by argument-dependent lookup and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class StartChecks : public AppProcessExports, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartChecks, RunBeforeAnythingStarts) {
    const StartCase& c = GetParam();
    // "missing" returns a path that nothing creates, "dir" creates a folder there, an empty kind
    // gives an empty path, and what remains writes a small file.
    auto pathFor = [&](const std::string& kind, const std::string& name) {
        if (kind == "missing")
            return (dir / name).string();
        if (kind == "dir") {
            std::filesystem::create_directory(dir / name);
            return (dir / name).string();
        }
        return kind.empty() ? std::string() : file(name);
    };
    FakeAppInfo& info = hub.directory.add("Viewer");
    info.wrapper = pathFor(c.wrapper, "wrapper");
    info.executable = pathFor(c.executable, "viewer");
    hub.processes.startable = c.startable;
    hub.processes.startStatus = c.status;
    TraceCapture trace;
    const HalvexLinkId result = Halvex_AppProcess_start(0, nullptr, 0, nullptr, 0);
    if (c.result == 1)
        EXPECT_GT(result, 0);
    else
        EXPECT_EQ(result, c.result);
    const std::vector<std::string> lines = trace.printLines();
    ASSERT_FALSE(lines.empty());
    // The wrapper path is traced before the checks, even when it is empty, so this line comes
    // first in failing cases too.
    EXPECT_EQ(lines.front(), "wrapperPath: \"" + info.wrapper + "\"");
    // An empty lastTrace makes the first line the expected last line as well, so a further message
    // after the path trace fails the comparison.
    std::string last = *c.lastTrace ? c.lastTrace : lines.front();
    if (last.find("PATH") != std::string::npos)
        last.replace(last.find("PATH"), 4, info.executable);
    EXPECT_EQ(lines.back(), last);
    const std::vector<std::string> calls = hub.log.calls();
    const bool started = std::find(calls.begin(), calls.end(), "process start Viewer") != calls.end();
    // A result of -4 still counts as started, because the process layer was called and then
    // reported Failed. Results -2 and -3 must come back before that call is made.
    EXPECT_EQ(started, c.result == 1 || c.result == -4);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, StartChecks,
    ::testing::Values(StartCase{"no_wrapper", "", "file", true, ChildIdHolderView::Available, 1, ""},
                      StartCase{"wrapper", "file", "file", true, ChildIdHolderView::Pending, 1, ""},
                      StartCase{"missing_wrapper", "missing", "file", true, ChildIdHolderView::Pending, -2,
                                "Application start wrapper not found."},
                      StartCase{"missing_executable", "file", "missing", true, ChildIdHolderView::Pending, -2,
                                "Application executable not found: PATH"},
                      StartCase{"wrapper_is_a_directory", "dir", "file", true, ChildIdHolderView::Pending, 1,
                                ""},
                      StartCase{"not_startable", "", "file", false, ChildIdHolderView::Pending, -3,
                                "Application not executable."},
                      StartCase{"start_failed", "", "file", true, ChildIdHolderView::Failed, -4, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppProcessExports, ArgumentsAndEnvironmentAreCopied) {
    FakeAppInfo& info = hub.directory.add("Viewer");
    info.executable = file("viewer");
    const char* args[] = {"--scene", "a b.scn", "x"};
    const char* env[] = {"A=1", "B=2"};

    struct Case {
        const char* const* args;
        int32_t argCount;
        const char* const* env;
        int32_t envCount;
        std::vector<std::string> expectedArgs;
        std::optional<std::vector<std::string>> expectedEnv;
    };
    // The count limits what is taken: 2 of the three arguments leaves "x" out. A null array is
    // ignored whatever its count, giving no arguments and no environment list, and a negative
    // count on a present array acts like 0.
    const Case cases[] = {
        {args, 2, env, 2, {"--scene", "a b.scn"}, std::vector<std::string>{"A=1", "B=2"}},
        {nullptr, 3, nullptr, 2, {}, std::nullopt},
        {args, 0, env, 0, {}, std::vector<std::string>{}}, // a present array is a list, even empty
        {args, -4, env, 1, {}, std::vector<std::string>{"A=1"}},
    };
    std::set<HalvexLinkId> links;
    for (const Case& c : cases) {
        const HalvexLinkId link = Halvex_AppProcess_start(0, c.args, c.argCount, c.env, c.envCount);
        EXPECT_GT(link, 0);
        links.insert(link);
        EXPECT_EQ(hub.processes.lastArgs, c.expectedArgs);
        EXPECT_EQ(hub.processes.lastEnv, c.expectedEnv);
    }
    EXPECT_EQ(links.size(), std::size(cases)); // every start has its own link
}

TEST_F(AppProcessExports, FailuresInsideTheStartAreLoggedAsMinusFour) {
    FakeAppInfo& info = hub.directory.add("Viewer");
    info.executable = file("viewer");
    LogCapture log;
    const char* withNull[] = {"a", nullptr};
    // Positions count from 0, so the null after "a" is position 1. The failure comes back as a
    // return code and a log line, and no exception crosses the C interface.
    EXPECT_EQ(Halvex_AppProcess_start(0, withNull, 2, nullptr, 0), -4);
    EXPECT_EQ(log.texts().back(), "Halvex_AppProcess_start received exception: null text at position 1\n");

    // A file-status error other than "not found" (here a loop of links) is not a missing file.
    std::filesystem::create_symlink(dir / "loop2", dir / "loop1");
    std::filesystem::create_symlink(dir / "loop1", dir / "loop2");
    info.executable = (dir / "loop1").string();
    EXPECT_EQ(Halvex_AppProcess_start(0, nullptr, 0, nullptr, 0), -4);
    EXPECT_NE(log.texts().back().find("Halvex_AppProcess_start received exception: "), std::string::npos);
    const std::vector<std::string> calls = hub.log.calls();
    // Covers both calls above: neither the null argument nor the link loop got as far as the
    // process layer.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "process start Viewer"), 0);
}

TEST_F(AppProcessExports, LocalIdentity) {
    const char* const environment[] = {"A=1", nullptr};
    hub.processes.environment = environment;
    // Compares addresses, so the export must hand on the process layer's own array rather than a
    // copy.
    EXPECT_EQ(Halvex_AppProcess_getEnvironment(), environment);
    EXPECT_EQ(Halvex_AppProcess_getLocalAppInfo(), -1);
    EXPECT_STREQ(Halvex_AppProcess_getLocalAppName(), "Painter");
    // A missing name is reported as empty text, so C callers get a string they can read.
    hub.processes.localName = nullptr;
    EXPECT_STREQ(Halvex_AppProcess_getLocalAppName(), "");
    EXPECT_EQ(Halvex_AppProcess_getLocalAppProcessId(), 4711);
    hub.directory.add("Other");
    // "Other" has taken id 0, which makes this entry 1.
    hub.processes.localInfo = &hub.directory.add("Painter");
    EXPECT_EQ(Halvex_AppProcess_getLocalAppInfo(), 1);
}

} // namespace
