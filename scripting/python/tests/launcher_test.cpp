// The launcher as a program: against Debian's python3.11, with the environments the host's Python
// folder meets, from folders of any depth, and with set-up steps that fail.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the launcher as a child process and compares its output, errors and exit code with those of
// Debian's interpreter or with fixed text. RunProgram does the pipes, the fork and the wait, and
// the tests build the argument and environment lists and judge the Result. DeepFolder supplies
// long paths, and a folder descriptor to start from when the path itself is too long to execute.
// What the launcher did to the environment is read back through kShow, a script that the started
// interpreter runs.
const fs::path kLauncher = PYTHON_LAUNCHER;
const fs::path kDebianPython = "/usr/bin/python3.11";

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Takes over the descriptor and closes it. The end comes only when every copy of the pipe's write
// end is closed, so the caller must close its own copy first; a read error ends the loop in the
// same way.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return text;
}

// Runs the program with exactly these arguments (after its name) and environment, the text on its
// standard input; from the folder `folderFd` when given, as "./NAME".
Result RunProgram(const fs::path& program, const std::vector<std::string>& args, std::vector<std::string> env,
                  const std::string& input = "", std::optional<int> folderFd = std::nullopt) {
    // Under the sanitizers: the interpreter keeps what it allocates, and a preloaded library comes first.
    env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe(in) | ::pipe(out) | ::pipe(err), 0);
    // The relative form is resolved after the child's fchdir, so a path longer than the system
    // accepts is never handed to it.
    const std::string path = folderFd ? "./" + program.filename().string() : program.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child gets exactly this list; nothing is inherited from the test's own environment.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // A child that kept in[1] open would hold the write end of its own standard input, and
        // would never see its end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        if (folderFd && ::fchdir(*folderFd) != 0)
            ::_exit(126);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The whole input is written before any output is read, which relies on inputs short enough
    // for the pipe's buffer.
    [[maybe_unused]] const auto written = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
    Result r;
    // Standard output is read to its end first, so the child's error text has to fit in its pipe
    // meanwhile.
    r.out = ReadAll(out[0]);
    r.err = ReadAll(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A death by signal gives 128 plus its number, for example 139 for signal 11, and so cannot
    // pass for the 0, 1 or 3 the tests expect.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// The text with the program's path written as PROGRAM.
std::string Named(std::string text, const fs::path& program) {
    for (size_t at; (at = text.find(program.string())) != std::string::npos;)
        text.replace(at, program.string().size(), "PROGRAM");
    return text;
}

// Leaves out PYTHONPATH, QTDIR and QT_PLUGIN_PATH, so that a case holds only what it adds itself.
const std::vector<std::string> kPlainEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};

TEST(Launcher, StartsTheInterpreterAsDebiansPythonStarts) {
    // The arguments include a space, an empty string and bytes that are not UTF-8, which ascii()
    // prints as plain escapes. Others feed the script through standard input, or give command
    // lines the interpreter refuses.
    struct Case {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"-c", "import sys; print(sys.version)"}, ""},
        {{"-c", "import sys; print(sys.argv)", "a", "b c", ""}, ""},
        {{"-c", "import sys; print(ascii(sys.argv))", "\xff\xfe", "\xc3\xa9"}, ""},
        {{"-c", "raise SystemExit(3)"}, ""},
        {{"-c", "raise KeyError('k')"}, ""},
        {{"-V"}, ""},
        {{}, "import sys\nprint(sys.argv, 6 * 7)\n"},
        {{"-", "x"}, "import sys\nprint(sys.argv)\n"},
        {{"-c"}, ""},
        {{"--no-such-option"}, ""},
    };
    for (const auto& c : cases) {
        const Result ours = RunProgram(kLauncher, c.args, kPlainEnv, c.input);
        const Result debians = RunProgram(kDebianPython, c.args, kPlainEnv, c.input);
        const std::string what = c.args.empty() ? "(no arguments)" : c.args.front() + " " + c.args.back();
        EXPECT_EQ(ours.out, debians.out) << what;
        // The usage line names the program.
        EXPECT_EQ(Named(ours.err, kLauncher), Named(debians.err, kDebianPython)) << what;
        EXPECT_EQ(ours.exitCode, debians.exitCode) << what;
    }
    // Two programs that both failed to start would agree on 127 above; the fixed 3 shows that the
    // launcher ran the script.
    EXPECT_EQ(RunProgram(kLauncher, {"-c", "raise SystemExit(3)"}, kPlainEnv).exitCode, 3);
}

// What the interpreter's process holds: PYTHONPATH and QT_PLUGIN_PATH, or None.
const std::string kShow =
    "import os; print(os.environb.get(b'PYTHONPATH'), os.environb.get(b'QT_PLUGIN_PATH'))";

// Writes a value as Python prints a bytes object. Nothing is escaped, so expected values must be
// free of quotes and backslashes; an empty text gives b'', which is distinct from an unset
// variable's None.
std::string Bytes(const std::string& text) {
    return text == "None" ? text : "b'" + text + "'";
}

TEST(Launcher, SetsThePythonFolderAndTheQtPlugins) {
    const std::string folder = kLauncher.parent_path().string();
    const std::string root = kLauncher.parent_path().parent_path().string();
    const std::string plugins = root + "/qt/plugins";
    std::string upper = folder;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string overriding =
        "PYTHONPATH is not set to \"" + folder + "\" - overriding setting for the current session\n\n";
    const std::string otherQt =
        "QTDIR is not set to \"" + root +
        "\"\nConsider setting QT_PLUGIN_PATH environment variable to proper directory if "
        "you are using PySide2 in your script.\n\n";
    // The cases spell out the rules: an unset or empty PYTHONPATH is left alone, and any other
    // value that is not the folder byte for byte is replaced with a message. An unset or empty
    // QTDIR, or one equal to the root, gets the plug-in folder; any other QTDIR gets a message and
    // QT_PLUGIN_PATH stays as it was.
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string messages;
        std::string pythonPath;
        std::string qtPluginPath;
    } cases[] = {
        {"nothing set", {}, "", "None", plugins},
        {"PYTHONPATH the folder", {"PYTHONPATH=" + folder}, "", folder, plugins},
        {"PYTHONPATH the folder in other letter case", {"PYTHONPATH=" + upper}, overriding, folder, plugins},
        {"PYTHONPATH with a trailing separator", {"PYTHONPATH=" + folder + "/"}, overriding, folder, plugins},
        {"PYTHONPATH elsewhere", {"PYTHONPATH=/elsewhere:/more"}, overriding, folder, plugins},
        {"PYTHONPATH empty", {"PYTHONPATH="}, "", "", plugins},
        {"PYTHONPATH not UTF-8", {"PYTHONPATH=/\xff\xfe"}, overriding, folder, plugins},
        {"QT_PLUGIN_PATH set, QTDIR not", {"QT_PLUGIN_PATH=/elsewhere"}, "", "None", plugins},
        {"QTDIR the root", {"QTDIR=" + root, "QT_PLUGIN_PATH=/elsewhere"}, "", "None", plugins},
        {"QTDIR empty", {"QTDIR="}, "", "None", plugins},
        {"QTDIR another folder",
         {"QTDIR=/opt/qt", "QT_PLUGIN_PATH=/elsewhere"},
         otherQt,
         "None",
         "/elsewhere"},
        {"QTDIR the root with a trailing separator", {"QTDIR=" + root + "/"}, otherQt, "None", "None"},
        {"both elsewhere", {"PYTHONPATH=/p", "QTDIR=/q"}, overriding + otherQt, folder, "None"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> env = kPlainEnv;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const Result r = RunProgram(kLauncher, {"-c", kShow}, env);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.messages + Bytes(c.pythonPath) + " " + Bytes(c.qtPluginPath) + "\n") << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// A chain of folders below a temporary one, each `length` characters long, made and removed by
// descriptor so that no path grows past what the system takes in one call.
class DeepFolder {
public:
    DeepFolder(int levels, int length) {
        char base[] = "/tmp/launcher-XXXXXX";
        base_ = ::mkdtemp(base);
        fds_.push_back(::open(base_.c_str(), O_DIRECTORY | O_RDONLY));
        path_ = base_;
        for (int i = 0; i < levels; ++i) {
            // A single name may have at most 255 bytes on Linux, so the length must stay below
            // that and depth makes the path long.
            const std::string name(static_cast<size_t>(length), static_cast<char>('a' + i % 26));
            ::mkdirat(fds_.back(), name.c_str(), 0700);
            fds_.push_back(::openat(fds_.back(), name.c_str(), O_DIRECTORY | O_RDONLY));
            names_.push_back(name);
            path_ += "/" + name;
        }
    }
    // Works from the deepest folder up, since a folder must be empty to be removed. Without a
    // copied launcher the first unlink merely fails.
    ~DeepFolder() {
        ::unlinkat(fds_.back(), "python", 0);
        for (size_t i = names_.size(); i > 0; --i) {
            ::close(fds_[i]);
            ::unlinkat(fds_[i - 1], names_[i - 1].c_str(), AT_REMOVEDIR);
        }
        ::close(fds_.front());
        ::rmdir(base_.c_str());
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    // A copy of the launcher in the deepest folder.
    void CopyLauncher() {
        const int from = ::open(kLauncher.c_str(), O_RDONLY);
        // Both descriptors must be closed before the copy is run: Linux refuses to execute a file
        // that is still open for writing.
        const int to = ::openat(fds_.back(), "python", O_WRONLY | O_CREAT | O_TRUNC, 0700);
        char buffer[65536];
        for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0;)
            ASSERT_EQ(::write(to, buffer, static_cast<size_t>(got)), got);
        ::close(from);
        ::close(to);
    }
    int Fd() const { return fds_.back(); }
    const std::string& Path() const { return path_; }

private:
    std::string base_;
    std::string path_;
    // Holds the base folder first, so fds_[i] is the parent of names_[i] and there is one more
    // descriptor than names.
    std::vector<int> fds_;
    std::vector<std::string> names_;
};

TEST(Launcher, TakesItsFolderFromAPathOfAnyLength) {
    DeepFolder deep(4, 100); // past 260 characters
    // The base has 20 characters and each level adds 101 with its separator: 20 + 4 * 101 = 424.
    ASSERT_GT(deep.Path().size(), 400u);
    deep.CopyLauncher();
    std::vector<std::string> env = kPlainEnv;
    env.push_back("PYTHONPATH=/elsewhere");
    const Result r = RunProgram(deep.Path() + "/python", {"-c", kShow}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string root = fs::path(deep.Path()).parent_path().string();
    EXPECT_EQ(r.out, "PYTHONPATH is not set to \"" + deep.Path() +
                         "\" - overriding setting for the current session\n\nb'" + deep.Path() + "' b'" +
                         root + "/qt/plugins'\n");
}

TEST(Launcher, SetUpFailuresEndWithOneAndTheirLine) {
    // 20 + 20 * 251 gives 5040 characters, past Linux's path limit of 4096, so the program is
    // started through the folder's descriptor.
    DeepFolder deep(20, 250); // longer than the system tells a program's path
    deep.CopyLauncher();
    const Result tooDeep = RunProgram("python", {"-c", "print('ran')"}, kPlainEnv, "", deep.Fd());
    EXPECT_EQ(tooDeep.exitCode, 1);
    EXPECT_EQ(tooDeep.out, "");
    // (The address sanitizer, where it runs, says first that it could not read the path either.)
    EXPECT_TRUE(tooDeep.err.ends_with("Unable to find the path of the Python Interpreter program\n"))
        << tooDeep.err;

    struct Case {
        const char* failing;
        std::vector<std::string> env;
        std::string line;
    } cases[] = {
        {"PYTHONPATH",
         {"PYTHONPATH=/elsewhere"},
         "Unable to properly set PYTHONPATH variable to configure Python Interpreter\n"},
        {"QT_PLUGIN_PATH",
         {},
         "Unable to properly set QT_PLUGIN_PATH variable to configure Python Interpreter\n"},
    };
    // Each case must bring the launcher to the call that is to fail: PYTHONPATH is written only
    // when it is set to something else, while QT_PLUGIN_PATH is written already when QTDIR is
    // unset.
    for (const auto& c : cases) {
        std::vector<std::string> env = kPlainEnv;
        env.insert(env.end(), c.env.begin(), c.env.end());
        env.push_back(std::string("FAIL_SETENV=") + c.failing);
        env.push_back("LD_PRELOAD=" FAIL_SETENV_LIBRARY);
        const Result r = RunProgram(kLauncher, {"-c", "print('ran')"}, env);
        EXPECT_EQ(r.exitCode, 1) << c.failing;
        EXPECT_TRUE(r.err.ends_with(c.line)) << c.failing << ": " << r.err;
        // The output need not be empty, as the message about overriding PYTHONPATH may stand in
        // it; only the script's own text must be missing.
        EXPECT_EQ(r.out.find("ran"), std::string::npos) << c.failing;
    }
}

} // namespace
