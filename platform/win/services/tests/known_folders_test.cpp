/*
 * Checks two answers about the machine that a test can steer. The program folder is read from a
 * registry hive written into a scratch folder, and must fall back to /opt when the hive is absent
 * or its value unusable. The internet state starts as connected and afterwards follows what the
 * setter was given.
 */
#include "platform/win/services/known_folders.h"
#include "platform/win/services/wininet.h"
#include "platform/win/services/winreg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(KnownFolders, ProgramFilesFolderFromTheRegistryElseOpt) {
    const fs::path folder = fs::temp_directory_path() / ("win_known_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ZarnSDK::Win::SetRegistryFolder(folder);
    // The value is raw JSON, so a text must bring its own quotes, while 7 gives a number. The
    // stamp pushes the file time ahead by a different amount on each call, so that quick rewrites
    // still look like edits.
    const auto write = [&](const std::string& value, int stamp) {
        const fs::path hive = folder / "HKEY_LOCAL_MACHINE.json";
        std::ofstream(hive, std::ios::trunc)
            << R"({"keys": {"SOFTWARE": {"keys": {"Microsoft": {"keys": {"Windows": {"keys": {"CurrentVersion": )"
            << R"({"values": {"ProgramFilesDir": )" << value << "}}}}}}}}}}";
        fs::last_write_time(hive, fs::last_write_time(hive) + std::chrono::seconds(stamp));
    };
    EXPECT_EQ(ZarnSDK::Win::ProgramFilesFolder(), fs::path("/opt")); // no hive
    write(R"("/srv/programs")", 1);
    EXPECT_EQ(ZarnSDK::Win::ProgramFilesFolder(), fs::path("/srv/programs"));
    // A relative path, an empty one or another type does not move the folder.
    write(R"("programs")", 2);
    EXPECT_EQ(ZarnSDK::Win::ProgramFilesFolder(), fs::path("/opt"));
    write(R"("")", 3);
    EXPECT_EQ(ZarnSDK::Win::ProgramFilesFolder(), fs::path("/opt"));
    write("7", 4);
    EXPECT_EQ(ZarnSDK::Win::ProgramFilesFolder(), fs::path("/opt"));
    fs::remove_all(folder);
}

TEST(InternetConnectedState, AnswersWhatWasSet) {
    DWORD flags = 0;
    EXPECT_TRUE(InternetGetConnectedState(&flags, 0));
    EXPECT_EQ(flags, INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED);
    EXPECT_FALSE(InternetGetConnectedState(&flags, 1)); // reserved must be 0
    ZarnSDK::Win::SetInternetConnectedState(false, INTERNET_CONNECTION_OFFLINE);
    EXPECT_FALSE(InternetGetConnectedState(&flags, 0));
    EXPECT_EQ(flags, INTERNET_CONNECTION_OFFLINE);
    // The flags pointer is optional; without it only the yes or no is returned.
    EXPECT_FALSE(InternetGetConnectedState(nullptr, 0));
    // Puts back the state the test found at its start, because the setting outlives this test.
    ZarnSDK::Win::SetInternetConnectedState(true, INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED);
}

} // namespace
