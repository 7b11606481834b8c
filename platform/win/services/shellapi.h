#pragma once
// Starting programs. ShellExecuteW runs a program file with posix_spawn and an argument array: the
// parameter text is split into arguments by the Windows command-line rules (blanks separate, double
// quotes group, backslashes escape quotes) and is never seen by a shell. A file that is not a program
// (a document, a folder, an address) has no program to open it here: SE_ERR_NOASSOC. Every call is
// recorded. Started programs are not waited for; their ends are collected on later calls.

#include "platform/win/services/winservices_export.h"
#include "platform/win/wintypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// ShowWindow states, accepted and ignored: the host has no windows of its own to place.
inline constexpr INT SW_HIDE = 0;
inline constexpr INT SW_SHOWNORMAL = 1;
inline constexpr INT SW_SHOW = 5;

// ShellExecuteW answers above 32 mean success; these are its failures.
inline constexpr std::intptr_t SE_ERR_FNF = 2;
inline constexpr std::intptr_t SE_ERR_PNF = 3;
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr std::intptr_t SE_ERR_OOM = 8;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;

// `operation` null, "open" or "runas" starts the file; other verbs have no handler here. A file name
// without '/' is looked up in `directory`, then along PATH; one with '/' is taken relative to
// `directory` (or the current folder). The program starts in `directory` when given.
WINSERVICES_EXPORT HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                           LPCWSTR directory, INT show);

namespace ZarnSDK::Win {

// The arguments of a command-line text, as a program started with it receives them.
WINSERVICES_EXPORT std::vector<std::u16string> SplitCommandLine(std::u16string_view text);
// One argument written so that SplitCommandLine gives it back unchanged (quoted when needed).
WINSERVICES_EXPORT std::u16string QuoteCommandLineArgument(std::u16string_view argument);

// The program file ShellExecuteW would start for `file` (looked up as it does), or empty when there is
// none.
WINSERVICES_EXPORT std::filesystem::path FindProgram(std::u16string_view file,
                                                     const std::filesystem::path& directory = {});

// Starts the program with exactly these arguments (after its own name) in `folder` (empty: the current
// folder), through posix_spawn. The process id, or -1 with the reason in `error`.
WINSERVICES_EXPORT int SpawnProcess(const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments,
                                    const std::filesystem::path& folder = {}, std::string* error = nullptr);
// Waits up to `timeoutMs` for a process started here to end: its exit code, 128 + the signal that ended
// it, or nothing when it still runs (or was not started here).
WINSERVICES_EXPORT std::optional<int> WaitForProcess(int pid, int timeoutMs);

struct ShellExecuteRecord {
    std::u16string operation, file, parameters, directory;
    std::filesystem::path program; // the program file found, empty when none
    std::vector<std::string> arguments;
    int pid = -1;
    std::intptr_t result = 0; // what ShellExecuteW answered
};
WINSERVICES_EXPORT std::vector<ShellExecuteRecord> ShellExecuteHistory();
WINSERVICES_EXPORT void ClearShellExecuteHistory();

} // namespace ZarnSDK::Win
