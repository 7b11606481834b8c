#pragma once
// Bitmaps: what a bitmap file is (name, size, requested colour space), the loaded image's size, and the
// bitmap texture map that shows a file through a UV generator.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zbitmaps/zbitmaps_export.h"
#include "platform/zkernel/mtl.h"

#include <memory>
#include <string>
#include <vector>

class ZBITMAPS_EXPORT BitmapInfo {
public:
    BitmapInfo() = default;
    explicit BitmapInfo(const MCHAR* name) : name_(name ? name : u"") {}

    const MCHAR* Name() const { return name_.data(); }
    void SetName(const MCHAR* name) { name_ = WStr(name ? name : u""); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int w) { width_ = w; }
    void SetHeight(int h) { height_ = h; }
    DWORD GetCustomFlags() const { return customFlags_; }
    void SetCustomFlag(DWORD flags) { customFlags_ |= flags; }
    void ResetCustomFlag(DWORD flags) { customFlags_ &= ~flags; }
    // The colour space the image is to be read in, and who chose it.
    void SetRequestedColorSpace(const WStr& name, int source) {
        colorSpace_ = name;
        colorSpaceSource_ = source;
    }
    const WStr& GetRequestedColorSpace() const { return colorSpace_; }
    int GetColorSpaceSource() const { return colorSpaceSource_; }

private:
    WStr name_;
    int width_ = 0;
    int height_ = 0;
    DWORD customFlags_ = 0;
    WStr colorSpace_;
    int colorSpaceSource_ = 0;
};

class ZBITMAPS_EXPORT Bitmap {
public:
    explicit Bitmap(const BitmapInfo& info, std::string file = {}) : info_(info), file_(std::move(file)) {}
    int Width() const { return info_.Width(); }
    int Height() const { return info_.Height(); }
    const BitmapInfo& Info() const { return info_; }
    // The pixel at column x and row y (row 0 at the top), 0 to 1 per channel; the pixels are read from
    // the file at the first call. Outside the image, or when the file no longer reads: transparent black.
    AColor GetPixel(int x, int y);

private:
    BitmapInfo info_;
    std::string file_;
    std::vector<unsigned char> pixels_; // RGBA rows
    bool pixelsRead_ = false;
};

// Reads the image's size; the name is resolved as a bitmap asset first. Null when the file cannot be
// found or is not an image the host reads (PNG, JPEG, BMP, TGA, GIF, PSD, HDR, PIC, PNM), and with a
// warning in the host log naming the file when its header claims more than the host decodes
// (platform/zarnutil/image_file.h: 16384 pixels a side, no more pixels than the file can hold).
ZBITMAPS_EXPORT std::unique_ptr<Bitmap> LoadBitmapFile(const BitmapInfo& info);

class ZBITMAPS_EXPORT BitmapTex : public Texmap {
public:
    BitmapTex();
    ~BitmapTex() override;

    Class_ID ClassID() override { return BMTEX_CLASS_ID; }
    ReferenceTarget* Clone() override;

    // The image file, as given (resolve it with IFileResolutionManager).
    const MCHAR* GetMapName() const { return info_.Name(); }
    void SetMapName(const MCHAR* name);
    const BitmapInfo& GetBitmapInfo() const { return info_; }
    void SetBitmapInfo(const BitmapInfo& info);
    // The loaded image, or null when the file cannot be read; loaded once per file name.
    Bitmap* GetBitmap(TimeValue t);

    StdUVGen* GetUVGen() { return uvGen_.get(); }
    UVGen* GetTheUVGen() override { return uvGen_.get(); }
    // The image at the context's UVW of the generator's channel, placed by the generator (offset,
    // tiling, W angle, wrap or mirror); outside an unwrapped image transparent black. Nearest pixel.
    AColor EvalColor(ShadeContext& sc) override;

private:
    BitmapInfo info_;
    RefHolder<StdUVGen> uvGen_;
    std::unique_ptr<Bitmap> bitmap_;
    bool loaded_ = false;
};

ZBITMAPS_EXPORT BitmapTex* NewDefaultBitmapTex();
