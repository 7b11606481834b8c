/*
 * Copies images to a device context through GDI and keeps the process-wide interface scale.
 */
#include "platform/zkernel/gport.h"

#include "platform/zkernel/pstamp.h"

#include <cmath>

void GPort::DisplayMap(HDC hdc, const RECT& dest, int xsrc, int ysrc, const BYTE* map, int ymap) {
    const int width = dest.right - dest.left;
    const int height = dest.bottom - dest.top;
    if (!map || width <= 0 || height <= 0 || ymap <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height tells GDI that the rows run from the bottom up. With BI_RGB at 24 bits,
    // rows are padded to four bytes: a width of 5 takes 16 bytes, not 15.
    info.bmiHeader.biHeight = ymap;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(hdc, dest.left, dest.top, static_cast<DWORD>(width), static_cast<DWORD>(height), xsrc,
                      ysrc, 0, static_cast<UINT>(ymap), map, &info, DIB_RGB_COLORS);
}

GPort* GetGPort() {
    // One shared object, which callers must not delete.
    static GPort port;
    return &port;
}

namespace {
float g_scale = 1.0f;
}

float GetUIScaleFactor() {
    return g_scale;
}

void SetUIScaleFactor(float scale) {
    g_scale = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}
