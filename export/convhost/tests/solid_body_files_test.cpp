/*
 * Checks how a shipped body file is loaded and when it is deleted afterwards: the name, the folder
 * and the kind of file decide, not whether the read succeeded. The first test writes a real box at
 * each path of a table, loads it and looks whether the file is still there, then does the same
 * through a symbolic link. The second covers files that give no body. Each test works in its own
 * Folders tree, which is removed when the test ends.
 */
#include "export/convhost/solid_body_files.h"

#include "platform/solidkit/iw_occt.h"

#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>

#include <fstream>

namespace fs = std::filesystem;
using namespace Convhost;

namespace {

struct Folders {
    fs::path root = fs::temp_directory_path() / ("convhost_bodies_" + std::to_string(getpid()));
    fs::path exportFolder = root / "export";
    fs::path elsewhere = root / "elsewhere";
    Folders() {
        fs::create_directories(exportFolder);
        fs::create_directories(elsewhere);
    }
    ~Folders() { fs::remove_all(root); }
};

std::u16string Wide(const fs::path& p) {
    const std::string s = p.string();
    return std::u16string(s.begin(), s.end());
}

void WriteBox(const fs::path& path) {
    IwContext context(IwMemPool::CreateMemPool(0, 0, 0), 3000, 500, 500, 100);
    IwBrep box(context);
    box.Shape().shape = BRepPrimAPI_MakeBox(1, 2, 3).Shape();
    // A fatal failure here only leaves this function; the calling test goes on and then fails at
    // its own load.
    ASSERT_EQ(box.WriteToFile(Wide(path), 0, 0), IW_SUCCESS);
}

} // namespace

TEST(SolidBodyFiles, OnlyTheSendersTemporaryFilesAreDeleted) {
    Folders f;
    struct Case {
        const char* name;
        fs::path file;
        fs::path exportFolder;
        bool deleted;
    };
    // Only files directly in the export folder count, after dot-dot steps are resolved, and the
    // name needs its number. With an empty export folder even a fitting name is kept.
    const Case cases[] = {
        {"temporary file", f.exportFolder / "QVX_interm_0.iwbrep", f.exportFolder, true},
        {"later number", f.exportFolder / "QVX_interm_17.iwbrep", f.exportFolder, true},
        {"through dot-dot", f.exportFolder / ".." / "export" / "QVX_interm_3.iwbrep", f.exportFolder, true},
        {"other folder", f.elsewhere / "QVX_interm_1.iwbrep", f.exportFolder, false},
        {"below the folder", f.exportFolder / "sub" / "QVX_interm_1.iwbrep", f.exportFolder, false},
        {"other name", f.exportFolder / "keep.iwbrep", f.exportFolder, false},
        {"no number", f.exportFolder / "QVX_interm_.iwbrep", f.exportFolder, false},
        {"other extension", f.exportFolder / "QVX_interm_2.brep", f.exportFolder, false},
        {"no export folder", f.exportFolder / "QVX_interm_4.iwbrep", fs::path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "sub" folder isn't among those that Folders creates.
        fs::create_directories(c.file.parent_path());
        WriteBox(c.file);
        std::string problem;
        const auto body = LoadShippedBodyFile(Wide(c.file), Wide(c.exportFolder), problem);
        ASSERT_NE(body, nullptr) << problem;
        EXPECT_TRUE(body->IsManifoldSolid()) << "the body is read whole";
        EXPECT_EQ(fs::exists(c.file), !c.deleted);
    }
    // A link named like a temporary file goes, the file it points to stays.
    const fs::path target = f.elsewhere / "precious.iwbrep";
    WriteBox(target);
    const fs::path link = f.exportFolder / "QVX_interm_9.iwbrep";
    fs::create_symlink(target, link);
    // Name and folder both fit, so it is being a link that makes the answer no.
    EXPECT_FALSE(IsSenderTemporaryBodyFile(link, f.exportFolder));
    std::string problem;
    EXPECT_NE(LoadShippedBodyFile(Wide(link), Wide(f.exportFolder), problem), nullptr);
    EXPECT_TRUE(fs::exists(target));
}

TEST(SolidBodyFiles, AnUnreadableFileGivesNoBodyAndIsStillCleanedUp) {
    Folders f;
    const fs::path broken = f.exportFolder / "QVX_interm_5.iwbrep";
    std::ofstream(broken) << "not a body";
    std::string problem;
    EXPECT_EQ(LoadShippedBodyFile(Wide(broken), Wide(f.exportFolder), problem), nullptr);
    EXPECT_NE(problem.find("QVX_interm_5.iwbrep"), std::string::npos);
    EXPECT_FALSE(fs::exists(broken));

    // Emptied so that the message from the damaged file can't satisfy the last check.
    problem.clear();
    // This file was never written: a missing file also gives no body and a message.
    EXPECT_EQ(
        LoadShippedBodyFile(Wide(f.exportFolder / "QVX_interm_6.iwbrep"), Wide(f.exportFolder), problem),
        nullptr);
    EXPECT_FALSE(problem.empty());
}
