#pragma once
// Postage stamps: the small square sample images of a material or map, of three size codes. An image is
// rows of blue-green-red bytes, each row padded to 4 bytes, the last row first. Rendering a stamp here
// shows the material's diffuse colour (a map's stamp is mid grey); without rendering it is black.

#include "platform/win/wintypes.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

class MtlBase;

inline constexpr int PS_SMALL = 0;
inline constexpr int PS_LARGE = 1;
inline constexpr int PS_TINY = 2;
inline constexpr int PS_SMALL_SIZE = 32;
inline constexpr int PS_LARGE_SIZE = 88;
inline constexpr int PS_TINY_SIZE = 24;

// The bytes of one image row of `width` pixels.
constexpr int ByteWidth(int width) {
    return (width * 3 + 3) & ~3;
}

class ZKERNEL_EXPORT PStamp {
public:
    // A size code outside the three reads as PS_SMALL.
    PStamp(MtlBase* owner, int sz, bool render);
    int Width() const { return size_; }
    int Height() const { return size_; }
    int SizeCode() const { return code_; }
    // Copies Height() rows of ByteWidth(Width()) bytes.
    void GetImage(BYTE* image) const;
    const std::vector<BYTE>& Image() const { return image_; }

private:
    int code_;
    int size_;
    std::vector<BYTE> image_;
};

// The side of a stamp of the size code (PS_SMALL for one outside the three).
ZKERNEL_EXPORT int PStampSize(int sz);
