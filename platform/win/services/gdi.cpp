/*
 * Draws in software into a pixel surface kept with each window. Contexts, brushes and bitmaps are
 * small heap objects whose addresses are registered while they live; a handle is looked up under
 * the registry's lock before it is dereferenced. Drawing calls pass through one helper that checks
 * the context, finds its window and fits the surface to the window's size before any pixel is
 * touched. Stock and kept brushes stand outside the registered set and outlive DeleteObject.
 */
#include "platform/win/services/gdi.h"
#include "platform/win/services/window_record.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using namespace ZarnSDK::Win::Detail;

// Keeps the handle, not the window itself: the window is looked up at each drawing call, so a
// context that outlasts it draws nothing.
struct HDC__ {
    HWND window;
};

struct HBRUSH__ {
    COLORREF colour;
};

struct HBITMAP__ {
    int width;
    int height;
    std::vector<COLORREF> pixels;
};

namespace {

// Contexts and brushes by address, looked up before use so that a released one finds nothing.
struct Objects {
    std::set<HDC> contexts;
    std::set<HBRUSH> brushes;
    std::set<HBITMAP> bitmaps;
};

// Callers hold the registry's lock while they use these sets and the objects found in them.
Objects& Live() {
    static Objects objects;
    return objects;
}

HBRUSH__ g_white{RGB(255, 255, 255)};
HBRUSH__ g_black{RGB(0, 0, 0)};

// One brush per colour. Entries are not removed, so a brush handed out by KeptBrush stays valid as
// long as the map.
std::map<COLORREF, std::unique_ptr<HBRUSH__>>& Kept() {
    static std::map<COLORREF, std::unique_ptr<HBRUSH__>> kept;
    return kept;
}

bool IsStock(HBRUSH b) {
    if (b == &g_white || b == &g_black)
        return true;
    // By address only: what is asked about may be a brush deleted since.
    return std::any_of(Kept().begin(), Kept().end(),
                       [&](const auto& kept) { return kept.second.get() == b; });
}

// Runs `f` on the pixels of the context's window, sized to its client area, under the registry's lock.
template <class R, class F>
R OnPixels(HDC dc, R fallback, F&& f) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    if (!Live().contexts.count(dc))
        return fallback;
    Window* w = r.Find(dc->window);
    if (!w)
        return fallback;
    Surface& s = w->surface;
    const int width = w->rect.right - w->rect.left;
    const int height = w->rect.bottom - w->rect.top;
    // A window far larger than any screen keeps no pixels: drawing in it does nothing.
    if (static_cast<long long>(width) * height > (1LL << 26))
        return fallback;
    // A change of size discards everything drawn so far and starts again from the button face
    // colour; the first drawing in a window does the same.
    if (s.width != width || s.height != height) {
        s.width = width;
        s.height = height;
        s.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), GetSysColor(COLOR_BTNFACE));
    }
    return f(s);
}

// Points outside the surface are dropped, so callers may pass edges that lie partly off the
// window.
void Put(Surface& s, int x, int y, COLORREF c) {
    if (x >= 0 && y >= 0 && x < s.width && y < s.height)
        s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] = c;
}

bool KnownBrush(HBRUSH b) {
    return b && (IsStock(b) || Live().brushes.count(b));
}

} // namespace

COLORREF GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    default:
        return RGB(0, 0, 0);
    }
}

HDC GetDC(HWND hwnd) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    if (!r.Find(hwnd))
        return nullptr;
    // Each call makes a new context, even for the same window, and each needs its own ReleaseDC.
    HDC dc = new HDC__{hwnd};
    Live().contexts.insert(dc);
    return dc;
}

// The window argument is ignored, as the context alone identifies what to free. A context already
// released answers 0.
int ReleaseDC(HWND, HDC dc) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    if (!Live().contexts.erase(dc))
        return 0;
    delete dc;
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!paint)
        return nullptr;
    HDC dc = GetDC(hwnd);
    if (!dc)
        return nullptr;
    // Clears the dirty mark and reports the whole client area as the part to paint, not just a
    // changed region. For a 200 by 100 window, rcPaint is 0, 0, 200, 100.
    OnWindow(hwnd, 0, [&](Window& w) {
        w.dirty = false;
        paint->rcPaint = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
        return 0;
    });
    paint->hdc = dc;
    paint->fErase = FALSE;
    return dc;
}

// Frees the context made by BeginPaint, so each successful BeginPaint needs one EndPaint.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    return paint && ReleaseDC(hwnd, paint->hdc) ? TRUE : FALSE;
}

HWND WindowFromDC(HDC dc) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    return Live().contexts.count(dc) ? dc->window : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    // The top byte is dropped, which keeps a brush's colour distinct from CLR_INVALID, the answer
    // BrushColour gives for an unknown brush.
    HBRUSH b = new HBRUSH__{colour & 0xFFFFFF};
    Live().brushes.insert(b);
    return b;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    // A bitmap of more pixels than a screen's worth many times over is refused, as memory would refuse it.
    constexpr long long kMostPixels = 1LL << 26;
    // The product is taken in long long so that large sides cannot overflow int. 8192 by 8192 is
    // exactly the limit and still passes.
    if (width <= 0 || height <= 0 || planes != 1 || bitCount != 32 ||
        static_cast<long long>(width) * height > kMostPixels)
        return nullptr;
    auto* b = new HBITMAP__{width, height,
                            std::vector<COLORREF>(static_cast<size_t>(width) * static_cast<size_t>(height))};
    // Source pixels are four bytes in the order blue, green, red and one ignored: 10, 20, 30, 255
    // becomes RGB(30, 20, 10). Without bits the bitmap stays black.
    if (const auto* bytes = static_cast<const BYTE*>(bits))
        for (size_t i = 0; i < b->pixels.size(); ++i)
            b->pixels[i] = RGB(bytes[i * 4 + 2], bytes[i * 4 + 1], bytes[i * 4]);
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Live().bitmaps.insert(b);
    return b;
}

// Hands out a copy, so the caller can work on it without the lock and after the bitmap is deleted.
// On failure the outputs are left alone.
bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<COLORREF>& pixels) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    if (!Live().bitmaps.count(bitmap))
        return false;
    width = bitmap->width;
    height = bitmap->height;
    pixels = bitmap->pixels;
    return true;
}

HBRUSH ZarnSDK::Win::Detail::KeptBrush(COLORREF colour) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    // The lookup inserts an empty slot for a new colour, which is filled just below.
    auto& brush = Kept()[colour & 0xFFFFFF];
    if (!brush)
        brush = std::make_unique<HBRUSH__>(HBRUSH__{colour & 0xFFFFFF});
    return brush.get();
}

HGDIOBJ GetStockObject(int object) {
    switch (object) {
    case WHITE_BRUSH:
        return &g_white;
    case BLACK_BRUSH:
        return &g_black;
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    // The type is not yet known here. The cast pointer is only compared by address until one of
    // the sets claims it.
    auto* b = static_cast<HBRUSH>(object);
    // Shared brushes report success but stay, because others may still hold them.
    if (IsStock(b))
        return TRUE;
    if (auto* bitmap = static_cast<HBITMAP>(object); Live().bitmaps.erase(bitmap)) {
        delete bitmap;
        return TRUE;
    }
    if (!Live().brushes.erase(b))
        return FALSE;
    delete b;
    return TRUE;
}

COLORREF BrushColour(HBRUSH brush) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    return KnownBrush(brush) ? brush->colour : CLR_INVALID;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect)
        return 0;
    return OnPixels(dc, 0, [&](Surface& s) {
        if (!KnownBrush(brush))
            return 0;
        // Clipping before the loops bounds the work for a huge rectangle. Right and bottom are
        // exclusive, and a rectangle wholly outside still answers 1.
        const int left = std::max(rect->left, 0), right = std::min(rect->right, s.width);
        const int top = std::max(rect->top, 0), bottom = std::min(rect->bottom, s.height);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                Put(s, x, y, brush->colour);
        return 1;
    });
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect)
        return 0;
    return OnPixels(dc, 0, [&](Surface& s) {
        if (!KnownBrush(brush) || rect->right <= rect->left || rect->bottom <= rect->top)
            return 0;
        // Only the part of each edge inside the client area is walked.
        const int left = std::max(rect->left, 0), right = std::min(rect->right, s.width);
        const int top = std::max(rect->top, 0), bottom = std::min(rect->bottom, s.height);
        // The frame is one pixel thick and lies inside the rectangle: for 0, 0, 10, 5 it covers
        // rows 0 and 4 and columns 0 and 9. An edge outside the window is dropped by Put, not
        // moved to the border.
        for (int x = left; x < right; ++x) {
            Put(s, x, rect->top, brush->colour);
            Put(s, x, rect->bottom - 1, brush->colour);
        }
        for (int y = top; y < bottom; ++y) {
            Put(s, rect->left, y, brush->colour);
            Put(s, rect->right - 1, y, brush->colour);
        }
        return 1;
    });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    return OnPixels(dc, CLR_INVALID, [&](Surface& s) {
        if (x < 0 || y < 0 || x >= s.width || y >= s.height)
            return CLR_INVALID;
        // Stores and returns the colour without its top byte, so a successful call cannot be
        // mistaken for CLR_INVALID.
        Put(s, x, y, colour & 0xFFFFFF);
        return colour & 0xFFFFFF;
    });
}

COLORREF GetPixel(HDC dc, int x, int y) {
    return OnPixels(dc, CLR_INVALID, [&](Surface& s) {
        if (x < 0 || y < 0 || x >= s.width || y >= s.height)
            return CLR_INVALID;
        return s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
    });
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    if (!bits || !info || usage != DIB_RGB_COLORS)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0)
        return 0;
    // A negative height marks an image stored from the top row down; a positive one is stored from
    // the bottom row up.
    const long imageHeight = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t stride = (static_cast<size_t>(h.biWidth) * 3 + 3) & ~size_t{3};
    const auto* bytes = static_cast<const BYTE*>(bits);
    return OnPixels(dc, 0, [&](Surface& s) {
        int drawn = 0;
        // No further than the image reaches.
        height = std::min<DWORD>(height, static_cast<DWORD>(imageHeight));
        width = std::min<DWORD>(width, static_cast<DWORD>(h.biWidth));
        for (DWORD dy = 0; dy < height; ++dy) {
            // Rows from the top of the source image; the bits hold rows startScan to startScan + lines.
            const long row = static_cast<long>(ySrc) + static_cast<long>(dy);
            // In a bottom-up image of height 4, the top row 0 is stored row 3.
            const long stored = h.biHeight > 0 ? imageHeight - 1 - row : row;
            if (row < 0 || row >= imageHeight || stored < static_cast<long>(startScan) ||
                stored >= static_cast<long>(startScan + lines))
                continue;
            // The bits begin with row startScan, so the offset counts from there: stored row 3
            // with startScan 2 is the second row supplied.
            const BYTE* line = bytes + static_cast<size_t>(stored - static_cast<long>(startScan)) * stride;
            for (DWORD dx = 0; dx < width; ++dx) {
                const long col = static_cast<long>(xSrc) + static_cast<long>(dx);
                if (col < 0 || col >= h.biWidth)
                    continue;
                const BYTE* p = line + static_cast<size_t>(col) * 3;
                Put(s, xDest + static_cast<int>(dx), yDest + static_cast<int>(dy), RGB(p[2], p[1], p[0]));
            }
            // Counts the source rows that were available, including those whose pixels all fell
            // outside the window.
            ++drawn;
        }
        return drawn;
    });
}
