#pragma once
// What the plug-in watches of a running converter: whether it still does anything, the file it is to
// write, and the temporaries it leaves when it is ended before it could remove them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace sceneship {

// How long a converter may go without using processor time and without reading or writing anything
// before the export gives it up: SCENESHIP_CONVERTER_STALL_LIMIT seconds (a positive number), else 60.
std::chrono::milliseconds ConverterStallLimit();

// Samples a process's processor time and bytes read and written (from /proc).
class ConverterActivity {
public:
    ConverterActivity(pid_t pid, std::chrono::milliseconds limit);
    // Looks again; true once the process has done nothing for the whole limit.
    bool Stalled();

private:
    std::uint64_t Sample() const;

    pid_t pid_;
    std::chrono::milliseconds limit_;
    std::uint64_t last_;
    std::chrono::steady_clock::time_point since_;
};

// Which file is at a path: device, inode and modification time; none when nothing is there.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path);

// Where the converter of that process stages the files of an output before it moves them into place:
// ".<file name>.<process id>.partial" beside the output.
std::filesystem::path ConverterStagingFolder(const std::filesystem::path& output, std::int64_t pid);

} // namespace sceneship
