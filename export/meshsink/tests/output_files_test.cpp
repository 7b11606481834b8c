// The export's staging: nothing reaches the output folder before every file is complete, and a
// commit that cannot finish puts back what was there.

#include "export/meshsink/output_files.h"
#include "export/meshsink/tests/test_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unistd.h>

using namespace meshsink_test;
using QVX::OutputFiles;

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line looks at it. An existing file is replaced.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Stages new contents for the files, main file first.
void StageAll(OutputFiles& files, const fs::path& folder,
              const std::map<std::string, std::string>& contents) {
    // A std::map hands out its entries sorted by name, whatever order the braces have: a.png, then
    // scene.bin, then scene.gltf.
    for (const auto& [name, text] : contents) {
        std::string error;
        const fs::path staged = files.Stage(folder / name, error);
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
        ASSERT_FALSE(staged.empty()) << error;
        EXPECT_EQ(staged.parent_path().filename(),
                  OutputFiles::StagingFolderName(files.MainFile().filename().string(), long(getpid())));
        Write(staged, text);
    }
}

TEST(OutputFiles, FilesReachTheFolderOnlyWhenCommitted) {
    TempFolder folder("staging_commit");
    Write(folder / "scene.gltf", "old scene");
    Write(folder / "scene.bin", "old buffer");
    // Gives the old file a mode the test can recognise: the committed file must take over the
    // permissions of the one it replaces.
    fs::permissions(folder / "scene.gltf", fs::perms::owner_read | fs::perms::owner_write);
    {
        // The block ends the object's life before the folder is compared, so the final listing
        // must hold the three files and no staging folder.
        OutputFiles files(folder / "scene.gltf");
        StageAll(files, folder.path,
                 {{"scene.gltf", "new scene"}, {"scene.bin", "new buffer"}, {"a.png", "png"}});
        // Until the commit, only the staging folder shows.
        auto before = FolderContents(folder.path);
        EXPECT_EQ(before["scene.gltf"], "old scene");
        EXPECT_EQ(before["scene.bin"], "old buffer");
        // Asked with count, since operator[] would insert the missing name and hide the
        // difference.
        EXPECT_FALSE(before.count("a.png"));
        std::string error;
        ASSERT_TRUE(files.Commit(error)) << error;
    }
    EXPECT_EQ(FolderContents(folder.path),
              (std::map<std::string, std::string>{
                  {"scene.gltf", "new scene"}, {"scene.bin", "new buffer"}, {"a.png", "png"}}));
    EXPECT_EQ(fs::status(folder / "scene.gltf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(OutputFiles, AnAbandonedOrFailedCommitLeavesTheOldFiles) {
    TempFolder folder("staging_failed");
    Write(folder / "scene.bin", "old buffer");
    Write(folder / "b.png", "old image");
    const auto before = FolderContents(folder.path);
    {
        // The block ends without a Commit, so the destructor alone has to clear away the staged
        // files.
        OutputFiles files(folder / "scene.gltf");
        StageAll(files, folder.path, {{"scene.bin", "new buffer"}, {"b.png", "new image"}});
        // Gone before a commit: nothing of it is left.
    }
    EXPECT_EQ(FolderContents(folder.path), before);

    // The main file's place holds a folder: the side files moved before it go back.
    fs::create_directories(folder / "scene.gltf");
    const auto withFolder = FolderContents(folder.path);
    OutputFiles files(folder / "scene.gltf");
    StageAll(files, folder.path,
             {{"scene.gltf", "new scene"}, {"scene.bin", "new buffer"}, {"b.png", "new image"}});
    std::string error;
    EXPECT_FALSE(files.Commit(error));
    EXPECT_NE(error.find("a folder of that name is in the way"), std::string::npos) << error;
    // The object is still alive here, so the old files must be back when Commit returns and not
    // only after the destructor.
    EXPECT_EQ(FolderContents(folder.path), withFolder);
}

TEST(OutputFiles, AStagingFolderThatCannotBeMadeSaysWhy) {
    TempFolder folder("staging_folder");
    Write(folder / "file", "");
    // Stage does not create the output's parent folder. It returns an empty path and gives the
    // reason in the error text, one for a parent that is absent and another for a parent that is a
    // plain file.
    const std::pair<fs::path, const char*> cases[] = {
        {folder / "missing" / "scene.glb", "does not exist"},
        {folder / "file" / "scene.glb", "is not a folder"},
    };
    for (const auto& [output, reason] : cases) {
        OutputFiles files(output);
        std::string error;
        EXPECT_TRUE(files.Stage(output, error).empty());
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

} // namespace
