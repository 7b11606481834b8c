/*
 * Checks which files IsTrustedFile accepts, judging by owner, mode and the folders that lead to
 * them. The fixture builds a small tree with fixed modes under the working folder, and each test
 * changes the tree and asks about dir/lib.so or a link to it. Acceptance also yields the resolved
 * path, while a refusal must name the problem and leave that path alone.
 */
#include "platform/zarnutil/trusted_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Below the test's working folder (the build tree), whose folders above it are the user's own.
class TrustedFile : public ::testing::Test {
protected:
    // Modes are set by chmod after creation, because the umask would otherwise decide them and a
    // loose one could make the starting tree fail.
    void SetUp() override {
        root_ = fs::current_path() / ("trusted_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "dir");
        ::chmod(root_.c_str(), 0755);
        ::chmod((root_ / "dir").c_str(), 0755);
        std::ofstream(root_ / "dir/lib.so") << "code";
        ::chmod((root_ / "dir/lib.so").c_str(), 0644);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(TrustedFile, AcceptsOwnFilesAndResolvesLinks) {
    std::string why;
    fs::path resolved;
    EXPECT_TRUE(ZarnSDK::Util::IsTrustedFile(root_ / "dir/lib.so", &why, &resolved)) << why;
    EXPECT_EQ(resolved, root_ / "dir/lib.so");
    // The link's path differs from its target's, so the resolved path shows which of the two was
    // judged.
    fs::create_symlink(root_ / "dir/lib.so", root_ / "link.so");
    EXPECT_TRUE(ZarnSDK::Util::IsTrustedFile(root_ / "link.so", &why, &resolved)) << why;
    EXPECT_EQ(resolved, root_ / "dir/lib.so");
}

// Others may write a sticky folder (/tmp) but not rename or remove what they do not own in it.
TEST_F(TrustedFile, AcceptsOwnFilesInStickyFoldersOthersMayWrite) {
    std::string why;
    ::chmod((root_ / "dir").c_str(), 01777);
    EXPECT_TRUE(ZarnSDK::Util::IsTrustedFile(root_ / "dir/lib.so", &why)) << why;
    // A folder below the sticky one must pass as well, so the sticky rule has to hold for folders
    // further up the path, not just the one that holds the file.
    fs::create_directory(root_ / "dir/sub");
    std::ofstream(root_ / "dir/sub/lib.so") << "code";
    EXPECT_TRUE(ZarnSDK::Util::IsTrustedFile(root_ / "dir/sub/lib.so", &why)) << why;

    const fs::path temp = fs::temp_directory_path();
    struct stat info {};
    // The rest needs a real system folder with the sticky bit. Where the temporary folder has
    // none, the test is skipped from here on, after the checks above have run.
    if (::stat(temp.c_str(), &info) != 0 || !(info.st_mode & S_ISVTX))
        GTEST_SKIP() << temp << " is not a sticky folder";
    const fs::path mine = temp / ("trusted_" + std::to_string(::getpid()));
    fs::create_directory(mine);
    ::chmod(mine.c_str(), 0755);
    std::ofstream(mine / "lib.so") << "code";
    ::chmod((mine / "lib.so").c_str(), 0644);
    EXPECT_TRUE(ZarnSDK::Util::IsTrustedFile(mine / "lib.so", &why)) << why;
    // This folder lies outside root_, so TearDown would not remove it.
    fs::remove_all(mine);
}

TEST_F(TrustedFile, RefusesWhatAnotherUserCouldChange) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make; // spoils the tree
        // Part of the expected message. It names the file or folder at fault where that matters,
        // so a refusal for some other reason does not pass.
        const char* problem;
        bool needsRoot;
    };
    const Case cases[] = {
        {"missing file", [](const fs::path& r) { fs::remove(r / "dir/lib.so"); }, "No such file", false},
        {"folder",
         [](const fs::path& r) { fs::remove(r / "dir/lib.so"), fs::create_directory(r / "dir/lib.so"); },
         "not a regular file", false},
        {"fifo",
         [](const fs::path& r) { fs::remove(r / "dir/lib.so"), ::mkfifo((r / "dir/lib.so").c_str(), 0644); },
         "not a regular file", false},
        {"file writable by others", [](const fs::path& r) { ::chmod((r / "dir/lib.so").c_str(), 0646); },
         "lib.so: writable by others", false},
        {"folder writable by others", [](const fs::path& r) { ::chmod((r / "dir").c_str(), 0777); },
         "dir: writable by others", false},
        {"link into a folder writable by others",
         [](const fs::path& r) {
             // The link's own folder keeps mode 0755 and just the target's folder is open to
             // others, so the refusal shows that the target's path is checked too.
             fs::create_directory(r / "open");
             ::chmod((r / "open").c_str(), 0777);
             fs::rename(r / "dir/lib.so", r / "open/lib.so");
             fs::create_symlink(r / "open/lib.so", r / "dir/lib.so");
         },
         "open: writable by others", false},
        {"file of another user",
         [](const fs::path& r) { (void)::chown((r / "dir/lib.so").c_str(), 4321, 4321); },
         "owned by another user (uid 4321)", true},
        {"folder of another user", [](const fs::path& r) { (void)::chown((r / "dir").c_str(), 4321, 4321); },
         "dir: owned by another user", true},
        {"file of another user in a sticky folder",
         [](const fs::path& r) {
             ::chmod((r / "dir").c_str(), 01777);
             (void)::chown((r / "dir/lib.so").c_str(), 4321, 4321);
         },
         "lib.so: owned by another user", true},
        {"sticky folder of another user",
         [](const fs::path& r) {
             ::chmod((r / "dir").c_str(), 01777);
             (void)::chown((r / "dir").c_str(), 4321, 4321);
         },
         "dir: owned by another user", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a file to another user takes root, so these cases are passed over without it.
        if (c.needsRoot && !root)
            continue;
        // Each case spoils the tree in its own way, so it is built anew before the next one.
        TearDown();
        SetUp();
        c.make(root_);
        std::string why;
        // A marker that no real result would equal, to show that a refusal does not write the
        // path.
        fs::path resolved = "untouched";
        EXPECT_FALSE(ZarnSDK::Util::IsTrustedFile(root_ / "dir/lib.so", &why, &resolved));
        EXPECT_NE(why.find(c.problem), std::string::npos) << why;
        EXPECT_EQ(resolved, fs::path("untouched"));
    }
    EXPECT_FALSE(ZarnSDK::Util::IsTrustedFile(""));
}

} // namespace
