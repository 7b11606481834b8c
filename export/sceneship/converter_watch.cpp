/*
 * Watches the converter process from outside and identifies the files of its run.
 * ConverterActivity adds up processor time and I/O counters from /proc and reports a stall once
 * the sum has stood still for the limit. It samples only when asked, so its owner must keep
 * calling Stalled().
 */
#include "export/sceneship/converter_watch.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace sceneship {

namespace {

constexpr std::chrono::seconds kDefaultStallLimit{60};

// A process that is gone gives empty text, which Sample() counts as 0.
std::string ReadProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::chrono::milliseconds ConverterStallLimit() {
    const char* text = std::getenv("SCENESHIP_CONVERTER_STALL_LIMIT");
    double seconds = 0;
    if (text) {
        const char* end = text + std::char_traits<char>::length(text);
        if (std::from_chars(text, end, seconds).ptr != end)
            seconds = 0;
    }
    // Put this way round, the test also turns NaN away: "0.5" gives 500 ms, while "60s", "nan" and
    // "2e6" give the default.
    if (!(seconds > 0) || seconds > 1e6)
        return kDefaultStallLimit;
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

ConverterActivity::ConverterActivity(pid_t pid, std::chrono::milliseconds limit)
    : pid_(pid), limit_(limit), last_(Sample()), since_(std::chrono::steady_clock::now()) {}

std::uint64_t ConverterActivity::Sample() const {
    std::uint64_t sum = 0;
    // Processor time: the 14th and 15th fields, counted after the name's closing parenthesis.
    const std::string stat = ReadProcFile(pid_, "stat");
    // The name may hold spaces or a ')' itself, so counting starts after the last one, at field 3.
    if (const auto close = stat.rfind(')'); close != std::string::npos) {
        std::istringstream fields(stat.substr(close + 1));
        std::string field;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                sum += std::strtoull(field.c_str(), nullptr, 10);
    }
    // Bytes read and written, pipes and files alike.
    std::istringstream io(ReadProcFile(pid_, "io"));
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:" || key == "wchar:")
            sum += value;
    return sum;
}

// Any change of the sum restarts the clock.
bool ConverterActivity::Stalled() {
    const auto now = std::chrono::steady_clock::now();
    if (const std::uint64_t sample = Sample(); sample != last_) {
        last_ = sample;
        since_ = now;
        return false;
    }
    return now - since_ >= limit_;
}

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino),
                        std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// For /out/a.glb and process 42 this is /out/.a.glb.42.partial.
std::filesystem::path ConverterStagingFolder(const std::filesystem::path& output, std::int64_t pid) {
    return output.parent_path() / ("." + output.filename().string() + "." + std::to_string(pid) + ".partial");
}

} // namespace sceneship
