/*
 * Checks file lookup against a small folder tree made on disk, running a table of given paths,
 * asset types and expected results through the shared manager. It sets that manager up first and
 * resets it at the end, since its folders would otherwise leak into later tests in the process.
 */
#include "platform/zassets/fileresolution.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace ZarnSDK::AssetManagement;

TEST(FileResolution, FindsFilesByPathSceneFolderAndSearchFolders) {
    // The process id keeps runs at the same time out of each other's folders.
    const auto root = std::filesystem::temp_directory_path() / ("zarn_assets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "scene" / "maps");
    std::filesystem::create_directories(root / "library");
    // The temporary stream closes at the end of the statement, so the file exists before any
    // lookup.
    std::ofstream(root / "scene" / "maps" / "wood.png") << "x";
    std::ofstream(root / "scene" / "local.png") << "x";
    std::ofstream(root / "library" / "stone.png") << "x";
    const auto u = [](const std::filesystem::path& p) { return WStr::FromUTF8(p.string()); };

    IFileResolutionManager* files = IFileResolutionManager::GetInstance();
    files->SetSceneFolder(u(root / "scene"));
    files->AddSearchFolder(kBitmapAsset, u(root / "library"));
    struct Case {
        WStr given;
        AssetType type;
        WStr expected; // empty: unresolved
    };
    const Case cases[] = {
        {u(root / "scene" / "maps" / "wood.png"), kBitmapAsset, u(root / "scene" / "maps" / "wood.png")},
        {u"maps/wood.png", kBitmapAsset, u(root / "scene" / "maps" / "wood.png")},
        {u"/elsewhere/local.png", kBitmapAsset, u(root / "scene" / "local.png")}, // moved: found by name
        {u"/elsewhere/stone.png", kBitmapAsset, u(root / "library" / "stone.png")},
        {u"/elsewhere/stone.png", kOtherAsset, WStr()}, // search folders are per asset type
        {u"missing.png", kBitmapAsset, WStr()},
        {WStr(), kBitmapAsset, WStr()},
    };
    for (const auto& c : cases) {
        WStr path = c.given;
        const bool found = files->GetFullFilePath(path, c.type);
        EXPECT_EQ(found, !c.expected.isNull()) << c.given.ToUTF8();
        // An unresolved path must also come back unchanged.
        EXPECT_EQ(path, found ? c.expected : c.given) << c.given.ToUTF8();
    }
    // The EXPECT checks do not end the test, so this cleanup runs after a mismatch too.
    files->ClearSearchFolders();
    files->SetSceneFolder(WStr());
    std::filesystem::remove_all(root);
}
