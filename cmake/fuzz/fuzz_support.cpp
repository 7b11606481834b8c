/*
 * Gives fuzz targets a scratch folder, file reading and writing, a failure report and a splitter
 * for inputs that hold several files. When the kernel is linked in, the host core is started
 * before main, with its root inside the scratch folder unless the environment names one.
 */
#include "cmake/fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// The host's core starts before anything else when the target links the kernel, as in the host.
extern "C" __attribute__((weak)) void ZarnStartCOREInterface();

namespace zarn_fuzz {

namespace {

struct ScratchFolder {
    // The process id keeps targets that run side by side out of each other's folders.
    ScratchFolder() : path(Base() / ("zarn_fuzz_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    // Memory-backed unless TMPDIR says otherwise: targets that go through files run many times faster.
    static std::filesystem::path Base() {
        std::error_code ec;
        if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec) &&
            ::access("/dev/shm", W_OK) == 0)
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }
    // Runs at a normal exit; the abort in Fail skips it, so a failed run leaves its folder behind.
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// The host keeps its folders in the scratch folder, not in the user's own.
__attribute__((constructor(101))) void StartHost() {
    // The symbol is weak: its address is null when the target does not link the kernel.
    if (!ZarnStartCOREInterface)
        return;
    if (!std::getenv("ZARN_HOST_ROOT"))
        ::setenv("ZARN_HOST_ROOT", (Scratch() / "host").c_str(), 1);
    ZarnStartCOREInterface();
}

bool PlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

void Fail(const char* condition, const std::string& what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: oracle failed: %s\n  %s\n", file, line, condition, what.c_str());
    std::fflush(stderr);
    std::abort();
}

const std::filesystem::path& Scratch() {
    // Built on the first call, which lets StartHost use it before the ordinary static objects
    // exist.
    static const ScratchFolder folder;
    return folder.path;
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // Opened at the end, so tellg gives the size. A file that cannot be opened yields an empty
    // string.
    std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// The parts are views into input, which must outlive them. With firstName "main", "ab\n--- x\ncd"
// gives main "ab\n" and x "cd". A marker whose name is not plain stays as content of the current
// part.
std::vector<Part> SplitParts(std::string_view input, std::string_view firstName) {
    std::vector<Part> parts{{std::string(firstName), {}}};
    size_t start = 0;
    size_t at = 0;
    while (at <= input.size()) {
        const size_t end = std::min(input.find('\n', at), input.size());
        const std::string_view line = input.substr(at, end - at);
        if (line.starts_with("--- ") && PlainName(line.substr(4))) {
            parts.back().bytes = input.substr(start, at - start);
            parts.push_back({std::string(line.substr(4)), {}});
            // Clamped for a marker on the last line without a newline, where end + 1 would lie
            // past the input and the final substr would throw.
            start = std::min(end + 1, input.size());
        }
        at = end + 1;
    }
    parts.back().bytes = input.substr(start);
    return parts;
}

} // namespace zarn_fuzz
