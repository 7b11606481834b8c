#pragma once
// Scroll bar controls (SB_CTL) of the headless windows: a range, a page and a position that stays
// within them.

#include "platform/win/services/windows.h"

inline constexpr int SB_CTL = 2;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};

// Answers the new position; 0 for a bar other than SB_CTL or a handle that is no window.
WINSERVICES_EXPORT int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
WINSERVICES_EXPORT BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
WINSERVICES_EXPORT BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
WINSERVICES_EXPORT BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
// Answers the previous position.
WINSERVICES_EXPORT int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
WINSERVICES_EXPORT int GetScrollPos(HWND hwnd, int bar);
// For SB_CTL: shows or hides the bar's window.
WINSERVICES_EXPORT BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
