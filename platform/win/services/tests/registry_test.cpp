/*
 * Tests the registry calls against JSON hive files in a scratch folder. The fixture points the
 * registry at that folder; tests then either write a hive and read it through the API, or change
 * keys through the API and inspect the file. They cover lookup and enumeration, buffer sizes, type
 * filters, access rights, deleted keys and the split between machine and user folders. A malformed
 * hive must be refused as a whole and stay unchanged on disk.
 */
#include "platform/win/services/winreg.h"
#include "platform/zarnutil/fileutil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty registry folder of its own. The registry's folder setting is global, so
// SetUp sets it anew before every test.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs and neighbouring tests out of each
        // other's files.
        folder_ =
            fs::temp_directory_path() / ("win_registry_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ZarnSDK::Win::SetRegistryFolder(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The file that holds HKEY_LOCAL_MACHINE, named after the root key; the tests that write a
    // hive by hand all use this root.
    fs::path Hive() const { return folder_ / "HKEY_LOCAL_MACHINE.json"; }
    // Replaces the whole hive from outside the API, as an editor would. Handles opened earlier see
    // the new content on their next use.
    void Write(const std::string& text) {
        std::ofstream(Hive(), std::ios::trunc) << text;
        // The registry notices edits by their time and size; make sure the stamp moves.
        fs::last_write_time(Hive(), fs::last_write_time(Hive()) + std::chrono::seconds(++edits_));
    }
    // Parses the file itself, bypassing the registry, so it shows what really reached the disk.
    // Text that is not JSON makes it throw.
    nlohmann::json ReadBack() const {
        std::ifstream in(Hive());
        return nlohmann::json::parse(in);
    }

    fs::path folder_;
    // Starts at 0 for each test, since the framework builds a new fixture object every time.
    int edits_ = 0;
};

// Turns value data into text. The size is in bytes, two per character, and trailing zeros go: 8
// bytes holding "abc" and its terminator give 4 units, then 3.
std::u16string Text(const BYTE* data, DWORD size) {
    std::u16string s(reinterpret_cast<const char16_t*>(data), size / 2);
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

// The two entries stand in reverse name order so that the enumeration test can prove sorting. The
// trailing blanks and the quotes inside the values must come through unchanged.
const char* kUninstall = R"({"keys": {"SOFTWARE": {"keys": {"Microsoft": {"keys": {"Windows": {"keys": {
  "CurrentVersion": {"keys": {"Uninstall": {"keys": {
    "{B2}": {"values": {"DisplayName": "Other Tool  "}},
    "{A1}": {"values": {"DisplayName": "Korvell KVX Review 2.0   ",
                        "InstallLocation": "\"C:\\Program Files\\KVX\\\""}}
  }}}}}}}}}}}})";

// The uninstall search of the viewer launch: enumerate, open, read two values.
TEST_F(Registry, EnumeratesAndReadsWhatAFileHolds) {
    Write(kUninstall);
    HKEY uninstall = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                            KEY_READ, &uninstall),
              ERROR_SUCCESS);
    std::vector<std::u16string> names;
    // Enumeration has no count up front: the index rises until ERROR_NO_MORE_ITEMS. The length
    // must be reset each round because the call overwrites it with the name's length.
    for (DWORD i = 0;; ++i) {
        char16_t name[1024];
        DWORD length = 1024;
        const LSTATUS status = RegEnumKeyExW(uninstall, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        // The length that comes back leaves out the terminator, although the one passed in has to
        // make room for it.
        EXPECT_EQ(length, std::u16string(name).size());
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"{A1}", u"{B2}"})); // in name order
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(uninstall, u"{a1}", 0, KEY_READ, &entry), ERROR_SUCCESS); // any case
    BYTE data[2048];
    DWORD size = sizeof data, type = 0;
    ASSERT_EQ(RegQueryValueExW(entry, u"displayname", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The name has 25 characters with its three trailing blanks, so the size is (25 + 1) * 2 = 52
    // bytes.
    EXPECT_EQ(size, (std::u16string(u"Korvell KVX Review 2.0   ").size() + 1) * 2); // with its terminator
    EXPECT_EQ(Text(data, size), u"Korvell KVX Review 2.0   ");
    size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(entry, u"InstallLocation", nullptr, nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(Text(data, size), u"\"C:\\Program Files\\KVX\\\"");
    EXPECT_EQ(RegQueryValueExW(entry, u"Missing", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(entry), ERROR_SUCCESS);
    // A closed handle is dead at once, so closing it again is an error rather than a silent
    // success.
    EXPECT_EQ(RegCloseKey(entry), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(uninstall), ERROR_SUCCESS);
    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WOW6432Node\\Microsoft", 0, KEY_READ, &none),
              ERROR_FILE_NOT_FOUND);
    // A failed open leaves no handle to close.
    EXPECT_EQ(none, nullptr);
}

TEST_F(Registry, BufferSizesFollowTheWindowsConventions) {
    Write(R"({"values": {"Name": "abc", "Count": 7}})");
    HKEY root = HKEY_LOCAL_MACHINE;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(root, u"Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // "abc" takes (3 + 1) * 2 = 8 bytes; a null buffer asks only for this size.
    EXPECT_EQ(size, 8u);
    BYTE small[4];
    size = sizeof small;
    // When the buffer is too small the call fails but still reports the 8 bytes needed, so a
    // caller can retry.
    EXPECT_EQ(RegQueryValueExW(root, u"Name", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    // A buffer without a size is refused, as the call could not know how much it may write.
    EXPECT_EQ(RegQueryValueExW(root, u"Name", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
    char16_t name[4];
    // Here the unit is characters, not bytes: "abc" needs 4 with its terminator, so 3 fails and 4
    // succeeds.
    DWORD length = 3; // no room for the terminator
    Write(R"({"keys": {"abc": {}}})");
    EXPECT_EQ(RegEnumKeyExW(root, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(length, 3u);
    length = 4;
    EXPECT_EQ(RegEnumKeyExW(root, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(RegEnumKeyExW(root, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(Registry, GetValueChecksTypesAndExpands) {
    ::setenv("ZARN_REG_TEST", "/opt/kvx", 1);
    // One key with a value of each kind. ZARN_REG_TEST is set just above, and NOPE is expected to
    // be undefined so that its reference stays as written.
    Write(R"({"keys": {"Policies": {"values": {
        "Flag": 1, "Text": "on", "Path": {"type": "REG_EXPAND_SZ", "data": "%ZARN_REG_TEST%/bin %NOPE%"},
        "Raw": {"type": "REG_BINARY", "data": "01020304"}, "Big": {"type": "REG_QWORD", "data": 4294967296},
        "List": {"type": "REG_MULTI_SZ", "data": ["a", "b"]}}}}})");
    DWORD value = 0, size = sizeof value, type = 0;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Flag", RRF_RT_REG_DWORD, &type, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(type, REG_DWORD);
    // The size is both input and output, so it is set again before every call that follows.
    size = sizeof value;
    EXPECT_EQ(
        RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Text", RRF_RT_REG_DWORD, nullptr, &value, &size),
        ERROR_UNSUPPORTED_TYPE);
    size = sizeof value;
    // RRF_RT_DWORD also admits binary data of four bytes, unlike RRF_RT_REG_DWORD. The bytes 01 02
    // 03 04 read little-endian as 0x04030201.
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Raw", RRF_RT_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0x04030201u);
    std::uint64_t big = 0;
    size = sizeof big;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Big", RRF_RT_QWORD, nullptr, &big, &size),
              ERROR_SUCCESS);
    // The value is 2^32, one more than 32 bits can hold, so a cut to DWORD would show as 0.
    EXPECT_EQ(big, 4294967296ull);
    char16_t text[64];
    size = sizeof text;
    // An expandable text satisfies a request for REG_SZ: its variables are replaced and the type
    // is reported as REG_SZ, no longer as REG_EXPAND_SZ.
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Path", RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"/opt/kvx/bin %NOPE%");
    EXPECT_EQ(type, REG_SZ);
    size = sizeof text;
    // With RRF_NOEXPAND the stored text comes back untouched, percent signs included.
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Path", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                           &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"%ZARN_REG_TEST%/bin %NOPE%");
    // Asking for the expandable type without RRF_NOEXPAND contradicts itself, since expansion
    // would change the type, and is refused.
    EXPECT_EQ(
        RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Path", RRF_RT_REG_EXPAND_SZ, &type, text, &size),
        ERROR_INVALID_PARAMETER);
    size = sizeof text;
    ASSERT_EQ(
        RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"List", RRF_RT_REG_MULTI_SZ, nullptr, text, &size),
        ERROR_SUCCESS);
    // Each string ends in a zero and one more zero ends the list: a, 0, b, 0, 0 makes 5
    // characters.
    EXPECT_EQ(std::u16string(text, size / 2), std::u16string(u"a\0b\0\0", 5));
    // All bits start set so that zeroing can be seen. "on" needs 6 bytes and only 2 are offered;
    // just those 2 may be cleared, hence the mask.
    DWORD tiny = 0xFFFFFFFF;
    size = 2;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Text", RRF_RT_REG_SZ | RRF_ZEROONFAILURE,
                           nullptr, &tiny, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(tiny & 0xFFFF, 0u);
    EXPECT_EQ(size, 6u);
    // Flags without any type bit accept nothing, so the request is invalid even for a value that
    // exists.
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"Policies", u"Flag", 0, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, WritesGoToTheFileAndAreReadBack) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Creates the missing parent keys as well; none of the three levels exists yet.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvell\\Viewer", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Text arrives as data: quotes, backslashes and braces stay what they are.
    const std::u16string tricky = u"C:\\a \"b\"; {\"keys\": 1}";
    // The size is in bytes and takes in the terminator.
    ASSERT_EQ(RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(tricky.c_str()),
                             static_cast<DWORD>((tricky.size() + 1) * 2)),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    // A REG_DWORD must be exactly four bytes; two are refused.
    EXPECT_EQ(RegSetValueExW(key, u"Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 2),
              ERROR_INVALID_PARAMETER);
    // The key is still open here, so both values must reach the file without waiting for
    // RegCloseKey.
    const nlohmann::json file = ReadBack();
    EXPECT_EQ(file["keys"]["SOFTWARE"]["keys"]["Korvell"]["keys"]["Viewer"]["values"]["Path"],
              "C:\\a \"b\"; {\"keys\": 1}");
    EXPECT_EQ(file["keys"]["SOFTWARE"]["keys"]["Korvell"]["keys"]["Viewer"]["values"]["Enabled"], 1);

    // A person edits the file; the next read sees the edit.
    auto edited = file;
    edited["keys"]["SOFTWARE"]["keys"]["Korvell"]["keys"]["Viewer"]["values"]["Path"] = "/usr/bin/kvxreview";
    Write(edited.dump());
    char16_t text[64];
    DWORD size = sizeof text;
    // A null subkey means the key itself. The handle opened before the edit still works, and value
    // names match in any case.
    ASSERT_EQ(RegGetValueW(key, nullptr, u"path", RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"/usr/bin/kvxreview");

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvell\\Viewer", 0, KEY_READ, &readOnly),
              ERROR_SUCCESS);
    // Rights belong to the handle: the same key can be written through the other one, opened with
    // KEY_ALL_ACCESS.
    EXPECT_EQ(RegSetValueExW(readOnly, u"Path", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(key, u"Enabled"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Enabled"), ERROR_FILE_NOT_FOUND);
    // The tree goes away although two handles into it are open. They turn stale, so a later read
    // answers ERROR_KEY_DELETED, yet both still have to be closed.
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvell"), ERROR_SUCCESS);
    size = sizeof text;
    EXPECT_EQ(RegGetValueW(readOnly, nullptr, u"Path", RRF_RT_ANY, nullptr, text, &size), ERROR_KEY_DELETED);
    RegCloseKey(readOnly);
    RegCloseKey(key);
}

// As on Windows, the machine's root keys are not kept with the user's: each set of files has its folder.
TEST_F(Registry, TheMachinesRootKeysLieApartFromTheUsers) {
    ::unsetenv("ZARN_MACHINE_ROOT");
    // Without the variable the default applies; with it set, its path wins, which is checked next.
    EXPECT_EQ(ZarnSDK::Util::DefaultMachineRoot(), fs::path("/etc/zarnhost"));
    ::setenv("ZARN_MACHINE_ROOT", (folder_ / "machine").c_str(), 1);
    EXPECT_EQ(ZarnSDK::Util::DefaultMachineRoot(), folder_ / "machine");
    ::unsetenv("ZARN_MACHINE_ROOT");

    // Replaces the single folder from SetUp with two below it, so TearDown still removes
    // everything.
    ZarnSDK::Win::SetMachineRegistryFolder(folder_ / "machine");
    ZarnSDK::Win::SetUserRegistryFolder(folder_ / "user");
    EXPECT_EQ(ZarnSDK::Win::MachineRegistryFolder(), folder_ / "machine");
    EXPECT_EQ(ZarnSDK::Win::UserRegistryFolder(), folder_ / "user");
    const DWORD one = 1;
    // Writing one value under each root makes a hive file for each, which shows which folder a
    // root belongs to.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS, HKEY_CLASSES_ROOT}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, u"SOFTWARE\\Korvell", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, u"On", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    std::vector<std::string> machine, user;
    for (const auto& entry : fs::directory_iterator(folder_ / "machine"))
        machine.push_back(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(folder_ / "user"))
        user.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the comparison; the
    // user's list has a single entry.
    std::sort(machine.begin(), machine.end());
    EXPECT_EQ(machine, (std::vector<std::string>{"HKEY_CLASSES_ROOT.json", "HKEY_LOCAL_MACHINE.json",
                                                 "HKEY_USERS.json"}));
    EXPECT_EQ(user, std::vector<std::string>{"HKEY_CURRENT_USER.json"});
    // Moving the user's folder leaves the machine's keys where they are.
    ZarnSDK::Win::SetUserRegistryFolder(folder_ / "other user");
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvell", u"On", RRF_RT_REG_DWORD, nullptr, &value,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    // The new user folder has no hive yet, so the key is simply absent there, not an error in the
    // file.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"SOFTWARE\\Korvell", u"On", RRF_RT_REG_DWORD, nullptr, &value,
                           &size),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AFileThatIsNotSoundIsReportedAndKept) {
    // Each text breaks one rule: JSON syntax, negative or fractional numbers, names that differ
    // only in case, a backslash in a name, an unknown type, a digit that is not hexadecimal, an
    // empty string inside a list, a DWORD of 2^32, a misspelt member, and a top level that is no
    // object.
    const char* bad[] = {
        "{not json",
        R"({"keys": {"A": {"values": {"V": -1}}}})",
        R"({"keys": {"A": {"values": {"V": 1.5}}}})",
        R"({"keys": {"A": {}, "a": {}}})",
        R"({"keys": {"A\\B": {}}})",
        R"({"keys": {"A": {"values": {"V": {"type": "REG_FANCY", "data": 1}}}}})",
        R"({"keys": {"A": {"values": {"V": {"type": "REG_BINARY", "data": "0g"}}}}})",
        R"({"keys": {"A": {"values": {"V": {"type": "REG_MULTI_SZ", "data": ["", "x"]}}}}})",
        R"({"keys": {"A": {"values": {"V": {"type": "REG_DWORD", "data": 4294967296}}}}})",
        R"({"key": {}})",
        R"([1, 2])",
    };
    for (const char* text : bad) {
        Write(text);
        HKEY key = nullptr;
        // The whole hive is refused, even where key A itself is well formed and only a value below
        // it is bad.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, KEY_READ, &key), ERROR_BADDB) << text;
        EXPECT_NE(ZarnSDK::Win::RegistryError().find("HKEY_LOCAL_MACHINE.json: "), std::string::npos);
        const DWORD one = 1;
        // Writes fail too: saving over a file that could not be read would lose what a person
        // might still repair.
        EXPECT_EQ(
            RegSetValueExW(HKEY_LOCAL_MACHINE, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_BADDB);
        std::ifstream in(Hive());
        std::stringstream kept;
        kept << in.rdbuf();
        EXPECT_EQ(kept.str(), text); // never overwritten
    }
    // The message must lead to the spot, so it gives the path of members down to the bad one.
    Write(R"({"keys": {"A": {"values": {"V": {"type": "REG_DWORD", "data": 4294967296}}}}})");
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, KEY_READ, &key);
    EXPECT_NE(ZarnSDK::Win::RegistryError().find("keys.A.values.V.data: REG_DWORD needs"), std::string::npos)
        << ZarnSDK::Win::RegistryError();
}

TEST_F(Registry, PathsAndHandlesAreChecked) {
    Write(R"({"keys": {"A": {"keys": {"B": {}}}}})");
    HKEY key = nullptr;
    // A leading separator or an empty name between two separators makes a bad path, while a single
    // trailing one is accepted.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\A", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\\\B", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\B\\", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // A number that was never handed out as a handle is rejected.
    EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(std::uintptr_t{0x1234}), u"A", 0, KEY_READ, &key),
              ERROR_INVALID_HANDLE);
    // Windows limits a key name to 255 characters, so 300 is an invalid argument rather than a key
    // not found.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(300, u'x').c_str(), 0, KEY_READ, &key),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

} // namespace
