// Sampling the bitmap map: its pixels read once, at the first sample.

#include "platform/zbitmaps/bitmap.h"
#include "platform/zbitmaps/bitmap_log.h"
#include "platform/zkernel/shadecontext.h"

#include "platform/zarnutil/image_file.h"

#include <cmath>

AColor Bitmap::GetPixel(int x, int y) {
    if (!pixelsRead_) {
        pixelsRead_ = true;
        ZarnSDK::Util::ImageHeader header;
        std::string why;
        if (!ZarnSDK::Util::DecodeImageRGBA(file_, header, pixels_, why))
            WarnOfBitmap(file_, why);
        else if (header.width != Width() || header.height != Height())
            pixels_.clear(); // the file changed since its size was read
    }
    if (pixels_.empty() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return AColor(0, 0, 0, 0);
    const unsigned char* p = &pixels_[(size_t(y) * size_t(Width()) + size_t(x)) * 4];
    return AColor(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

namespace {

// A coordinate of the tiled image into 0..1; false outside an image that neither wraps nor mirrors.
bool Place(float& u, bool wrap, bool mirror) {
    if (mirror) {
        const float period = u - 2.0f * std::floor(u / 2.0f);
        u = period > 1.0f ? 2.0f - period : period;
        return true;
    }
    if (wrap) {
        u -= std::floor(u);
        return true;
    }
    return u >= 0.0f && u <= 1.0f;
}

} // namespace

AColor BitmapTex::EvalColor(ShadeContext& sc) {
    Bitmap* bitmap = GetBitmap(sc.CurTime());
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return AColor(0, 0, 0, 0);
    StdUVGen& gen = *uvGen_.get();
    const TimeValue t = sc.CurTime();
    const Point3 uvw = sc.UVW(gen.GetMapChannel());
    // About the image's centre: rotate by the W angle, tile, then offset.
    const float cx = uvw.x - 0.5f, cy = uvw.y - 0.5f;
    const float c = std::cos(gen.GetWAng(t)), s = std::sin(gen.GetWAng(t));
    float u = (c * cx - s * cy) * gen.GetUScl(t) + 0.5f - gen.GetUOffs(t);
    float v = (s * cx + c * cy) * gen.GetVScl(t) + 0.5f - gen.GetVOffs(t);
    const int tiling = gen.GetTextureTiling();
    if (!std::isfinite(u) || !std::isfinite(v) || !Place(u, tiling & U_WRAP, tiling & U_MIRROR) ||
        !Place(v, tiling & V_WRAP, tiling & V_MIRROR))
        return AColor(0, 0, 0, 0);
    const int w = bitmap->Width(), h = bitmap->Height();
    const int x = std::min(w - 1, int(u * float(w)));
    const int y = std::min(h - 1, int((1.0f - v) * float(h)));
    return bitmap->GetPixel(x, y);
}
