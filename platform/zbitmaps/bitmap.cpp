/*
 * Finds bitmap files, reads their size and offers them as a texture map. A lookup first resolves
 * the name as a bitmap asset, then reads the image header and builds a Bitmap carrying the size
 * and the file path. BitmapTex does this on the first request and keeps the outcome until its name
 * or info is set again.
 */
#include "platform/zbitmaps/bitmap.h"
#include "platform/zbitmaps/bitmap_log.h"

#include "platform/zarnutil/image_file.h"
#include "platform/zarnutil/ini.h"
#include "platform/zassets/fileresolution.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostlog.h"

#include <filesystem>

namespace {
HostClassDesc g_bitmapTexDesc(u"Bitmap", u"Bitmaptexture", u"Maps", TEXMAP_CLASS_ID, BMTEX_CLASS_ID,
                              [] { return static_cast<void*>(NewDefaultBitmapTex()); });
}

void WarnOfBitmap(const std::string& file, const std::string& why) {
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_WARN, 0, u"Bitmap", u"%s",
                              WStr::FromUTF8("the bitmap " + file + " " + why + "; it is left out").data());
}

std::unique_ptr<Bitmap> LoadBitmapFile(const BitmapInfo& info) {
    WStr path = info.Name();
    IFileResolutionManager::GetInstance()->GetFullFilePath(path, ZarnSDK::AssetManagement::kBitmapAsset);
    const std::string file = ZarnSDK::Util::ToFsPath(path.str()).string();
    ZarnSDK::Util::ImageHeader header;
    std::string why;
    if (file.empty())
        return nullptr;
    if (!ZarnSDK::Util::ReadImageHeader(file, header, why)) {
        // A missing file stays quiet, as the asset search reports it; a refused one is named.
        if (std::filesystem::exists(file))
            WarnOfBitmap(file, why);
        return nullptr;
    }
    // The size in the header replaces the caller's; name, flags and colour space are kept.
    BitmapInfo loaded = info;
    loaded.SetWidth(header.width);
    loaded.SetHeight(header.height);
    return std::make_unique<Bitmap>(loaded, file);
}

BitmapTex::BitmapTex() : uvGen_(new StdUVGen) {}
BitmapTex::~BitmapTex() = default;

// The copy gets its own UV generator but not the loaded image, which it loads itself when first
// asked.
ReferenceTarget* BitmapTex::Clone() {
    BitmapTex* copy = NewDefaultBitmapTex();
    copy->SetName(GetName());
    copy->info_ = info_;
    copy->uvGen_ = static_cast<StdUVGen*>(uvGen_->Clone());
    return copy;
}

// Frees the loaded image, so a pointer obtained earlier from GetBitmap must not be used
// afterwards.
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
        // Set even when loading gave null, so an unreadable file is not tried again on each call.
        loaded_ = true;
    }
    return bitmap_.get();
}

BitmapTex* NewDefaultBitmapTex() {
    return new BitmapTex;
}
