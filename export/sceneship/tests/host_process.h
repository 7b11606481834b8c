#pragma once
// The stand-in host run as a program, as a user runs it, and what its exports wrote.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sceneship_test {

struct ProgramRun {
    int exitCode = -1;  // or 128 + the signal number
    std::string output; // standard output and error together
};

// Runs the program to its end with this process's environment, in `folder` when one is given.
inline ProgramRun RunProgram(std::vector<std::string> args, const std::string& folder = {}) {
    ProgramRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buf[4096];
    for (ssize_t n; started && ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0)
            run.output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    if (!started)
        return run;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// The JSON of a .gltf, or of the JSON chunk of a .glb.
inline nlohmann::json ReadGltfJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.extension() != ".glb")
        return nlohmann::json::parse(bytes, nullptr, false);
    std::uint32_t length = 0;
    if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0)
        return nlohmann::json();
    std::memcpy(&length, bytes.data() + 12, 4);
    if (length > bytes.size() - 20)
        return nlohmann::json();
    return nlohmann::json::parse(bytes.substr(20, length), nullptr, false);
}

struct ValidatorVerdict {
    int errors = -1;
    int warnings = -1;
    std::string messages;
};

// The Khronos glTF validator's verdict on the file.
inline ValidatorVerdict Validate(const std::filesystem::path& file) {
    ValidatorVerdict verdict;
    const ProgramRun run =
        RunProgram({"/usr/bin/node", ZARN_SOURCE_DIR "/scripts/validate-gltf.js", "--json", file.string()});
    const nlohmann::json report = nlohmann::json::parse(run.output, nullptr, false);
    if (!report.is_object()) {
        ADD_FAILURE() << "the validator did not answer (run scripts/setup): " << run.output;
        return verdict;
    }
    verdict.errors = report.value("errors", -1);
    verdict.warnings = report.value("warnings", -1);
    for (const auto& m : report.value("messages", nlohmann::json::array()))
        verdict.messages += m.get<std::string>() + "\n";
    return verdict;
}

} // namespace sceneship_test
