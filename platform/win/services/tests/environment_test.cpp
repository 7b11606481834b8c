/*
 * Checks the Windows-style environment, long-name and current-directory calls against real process
 * state. The first test sets variables through setenv and reads them back as UTF-16, covering size
 * queries, short buffers, empty values and bad names. The second builds a folder with a symbolic
 * link and expects both path calls to answer with the resolved location. Both change process-wide
 * state, so the order of setup and restore matters.
 */
#include "platform/win/services/fileapi.h"
#include "platform/win/services/processenv.h"
#include "platform/win/services/synch.h"

#include "platform/win/winerror.h"
#include "platform/zarnutil/utf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Utf8(const char16_t* s) {
    return ZarnSDK::Util::Utf16ToUtf8(s);
}

} // namespace

TEST(Environment, VariableSizesAndBuffers) {
    ::setenv("ZARN_ENV_TEST", "on", 1);
    ::setenv("ZARN_ENV_EMPTY", "", 1);
    ::unsetenv("ZARN_ENV_NONE");
    // A size query counts the terminator, so "on" needs 2 + 1 = 3, as does the answer for a buffer
    // that is too short. A successful copy returns 2, the length without it.
    EXPECT_EQ(GetEnvironmentVariableW(u"ZARN_ENV_TEST", nullptr, 0), 3u);
    char16_t small[2] = {u'x', u'x'};
    EXPECT_EQ(GetEnvironmentVariableW(u"ZARN_ENV_TEST", small, 2), 3u);
    EXPECT_EQ(small[0], u'x'); // nothing copied
    char16_t buffer[8];
    EXPECT_EQ(GetEnvironmentVariableW(u"ZARN_ENV_TEST", buffer, 8), 2u);
    EXPECT_EQ(Utf8(buffer), "on");
    // Defined as the empty text is defined.
    EXPECT_EQ(GetEnvironmentVariableW(u"ZARN_ENV_EMPTY", nullptr, 0), 1u);
    // Cleared first so that the code checked below can only come from the failed lookup.
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(u"ZARN_ENV_NONE", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_EQ(GetEnvironmentVariableW(u"A=B", buffer, 8), 0u);
    EXPECT_EQ(GetEnvironmentVariableW(nullptr, buffer, 8), 0u);
}

TEST(Environment, CurrentFolderAndLongNames) {
    const auto dir = std::filesystem::temp_directory_path() / ("zarn_long_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "real");
    std::ofstream(dir / "real/f") << "x";
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    // The temporary directory may itself lie behind a link, so expectations are built on the
    // canonical path.
    const auto real = std::filesystem::canonical(dir / "real");

    char16_t buffer[4096];
    // Resolving the link first, link/.. is the parent of real, so the whole path ends at real/f.
    const std::u16string linked = ZarnSDK::Util::Utf8ToUtf16((dir / "link/../link/f").string());
    const DWORD n = GetLongPathNameW(linked.c_str(), buffer, 4096);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(Utf8(buffer), (real / "f").string());
    EXPECT_EQ(GetLongPathNameW(linked.c_str(), nullptr, 0), n + 1);
    const std::u16string missing = ZarnSDK::Util::Utf8ToUtf16((dir / "link/none").string());
    EXPECT_EQ(GetLongPathNameW(missing.c_str(), buffer, 4096), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir / "link");
    ASSERT_GT(GetCurrentDirectoryW(4096, buffer), 0u);
    EXPECT_EQ(Utf8(buffer), real.string());
    // The working directory belongs to the whole process; it is put back before the folder under
    // it is removed.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}
