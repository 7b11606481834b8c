#pragma once
// Small helpers of the mesh file tests: files in a folder of the test's own, and their text.

#include "ormundlib/meshio/CMeshIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace NOMD::test {

// A fresh folder below the test temporary folder, removed with its contents at the end.
class CTempFolder {
public:
    explicit CTempFolder(const std::string& name)
        : path(std::filesystem::path(::testing::TempDir()) /
               ("uvsolve_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~CTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string operator/(const std::string& leaf) const { return (path / leaf).string(); }

    std::filesystem::path path;
};

inline std::vector<unsigned> IDsOf(const CMeshIO::IDs& ids) {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < ids.size(); ++i)
        out.push_back(ids[i]);
    return out;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Starts the program (argv[0] a path) with its standard output and error into the file; the process
// id, or -1 for a failed start.
inline pid_t SpawnProgram(std::vector<std::string> args, const std::string& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// The exit code of the process, -1 for a signal.
inline int WaitProgram(pid_t pid) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program with its standard output and error into one text; returns the exit code.
inline int RunProgram(std::vector<std::string> args, std::string& output, const std::string& outputFile) {
    const int code = WaitProgram(SpawnProgram(std::move(args), outputFile));
    output = ReadFile(outputFile);
    return code;
}

} // namespace NOMD::test
