#pragma once
// Drawing into the headless windows: every window keeps its client area as pixels that a device context
// draws into and reads back, so that what a window painted can be checked. A window's pixels are sized to
// its client area when it is drawn on; a size change starts them over in the face colour. Drawing in a
// window draws in its own pixels, not in its children's.

#include "platform/win/services/windows.h"

#include <vector>

using HDC = struct HDC__*;
using HGDIOBJ = void*;
using HBRUSH = struct HBRUSH__*;
using HBITMAP = struct HBITMAP__*;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// System colours.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_BTNFACE = 15;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: the last row first
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
};

WINSERVICES_EXPORT COLORREF GetSysColor(int index);

// Null for a handle that is no window. Each context is released once.
WINSERVICES_EXPORT HDC GetDC(HWND hwnd);
WINSERVICES_EXPORT int ReleaseDC(HWND hwnd, HDC dc);
// A context for the whole client area, which the paint ends valid.
WINSERVICES_EXPORT HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
WINSERVICES_EXPORT BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
WINSERVICES_EXPORT HWND WindowFromDC(HDC dc);

WINSERVICES_EXPORT HBRUSH CreateSolidBrush(COLORREF colour);
// A bitmap of 32-bit pixels (blue, green, red, unused), rows from the top; null bits: black.
WINSERVICES_EXPORT HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// The bitmap's size and pixels (COLORREF); false for what is no bitmap.
WINSERVICES_EXPORT bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<COLORREF>& pixels);
// Stock objects live as long as the process; deleting one does nothing.
WINSERVICES_EXPORT HGDIOBJ GetStockObject(int object);
WINSERVICES_EXPORT BOOL DeleteObject(HGDIOBJ object);
// The brush's colour, CLR_INVALID for what is no brush.
WINSERVICES_EXPORT COLORREF BrushColour(HBRUSH brush);

// The rectangle's left and top edges are inside, its right and bottom edges outside; drawing outside the
// client area is clipped.
WINSERVICES_EXPORT int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A one-pixel frame along the inside of the rectangle.
WINSERVICES_EXPORT int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
WINSERVICES_EXPORT COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// CLR_INVALID outside the client area.
WINSERVICES_EXPORT COLORREF GetPixel(HDC dc, int x, int y);
// Draws rows of 24-bit blue-green-red pixels (each row padded to 4 bytes) at the destination; answers the
// rows drawn, 0 for another format.
WINSERVICES_EXPORT int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                                         int ySrc, UINT startScan, UINT lines, const void* bits,
                                         const BITMAPINFO* info, UINT usage);
