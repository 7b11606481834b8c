#pragma once
// Running Blender, the anchor of the UV benchmarks, as a program: from PATH, or the one the
// environment variable ZARN_BLENDER names.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline std::string Blender() {
    const char* env = std::getenv("ZARN_BLENDER");
    return env && *env ? env : "blender";
}

inline std::string Quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// Runs a command; its output, and whether it ended well.
inline bool RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    return pclose(pipe) == 0;
}

} // namespace bench
