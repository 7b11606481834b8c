#include "platform/zbitmaps/bitmap.h"

#include "platform/zarnutil/ini.h"
#include "platform/zassets/fileresolution.h"
#include "platform/zkernel/classdir.h"

#include <stb_image.h>

namespace {
HostClassDesc g_bitmapTexDesc(u"Bitmap", u"Bitmaptexture", u"Maps", TEXMAP_CLASS_ID, BMTEX_CLASS_ID,
                              [] { return static_cast<void*>(NewDefaultBitmapTex()); });
}

std::unique_ptr<Bitmap> LoadBitmapFile(const BitmapInfo& info) {
    WStr path = info.Name();
    IFileResolutionManager::GetInstance()->GetFullFilePath(path, ZarnSDK::AssetManagement::kBitmapAsset);
    const std::string file = ZarnSDK::Util::ToFsPath(path.str()).string();
    int width = 0, height = 0, channels = 0;
    if (file.empty() || !stbi_info(file.c_str(), &width, &height, &channels) || width <= 0 || height <= 0)
        return nullptr;
    BitmapInfo loaded = info;
    loaded.SetWidth(width);
    loaded.SetHeight(height);
    return std::make_unique<Bitmap>(loaded, file);
}

BitmapTex::BitmapTex() : uvGen_(new StdUVGen) {}
BitmapTex::~BitmapTex() = default;

ReferenceTarget* BitmapTex::Clone() {
    BitmapTex* copy = NewDefaultBitmapTex();
    copy->SetName(GetName());
    copy->info_ = info_;
    copy->uvGen_ = static_cast<StdUVGen*>(uvGen_->Clone());
    return copy;
}

void BitmapTex::SetMapName(const MCHAR* name) {
    info_.SetName(name);
    bitmap_.reset();
    loaded_ = false;
}

void BitmapTex::SetBitmapInfo(const BitmapInfo& info) {
    info_ = info;
    bitmap_.reset();
    loaded_ = false;
}

Bitmap* BitmapTex::GetBitmap(TimeValue) {
    if (!loaded_) {
        bitmap_ = LoadBitmapFile(info_);
        loaded_ = true;
    }
    return bitmap_.get();
}

BitmapTex* NewDefaultBitmapTex() {
    return new BitmapTex;
}
