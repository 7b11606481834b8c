#pragma once
// File resolution of referenced assets (bitmaps and other files a scene names).

#include "platform/zarnutil/wstr.h"
#include "platform/zassets/zassets_export.h"

#include <map>
#include <vector>

namespace ZarnSDK::AssetManagement {
enum AssetType {
    kOtherAsset = 0,
    kBitmapAsset = 1,
    kXRefAsset = 2,
    kPhotometricAsset = 3,
    kAnimationAsset = 4
};
}

class ZASSETS_EXPORT IFileResolutionManager {
public:
    static IFileResolutionManager* GetInstance();

    // Resolves the path in place to a full path of an existing file: the path itself when it exists
    // (relative paths count from the scene folder), else its file name in the scene folder, else in the
    // search folders of the asset type, in the order added. False, leaving the path alone, when none
    // exists. The stand-in keeps no cache, so `forceSearch` changes nothing.
    bool GetFullFilePath(WStr& path, ZarnSDK::AssetManagement::AssetType type,
                         bool forceSearch = false) const;

    // The folder of the scene file; set when a scene is loaded.
    void SetSceneFolder(const WStr& folder) { sceneFolder_ = folder; }
    const WStr& GetSceneFolder() const { return sceneFolder_; }
    void AddSearchFolder(ZarnSDK::AssetManagement::AssetType type, const WStr& folder);
    void ClearSearchFolders() { search_.clear(); }

private:
    WStr sceneFolder_;
    std::map<int, std::vector<WStr>> search_;
};
