#pragma once
// Rectangles, visibility, focus and messages of the headless windows. A window's rectangle lies in its
// parent's client coordinates; its client area is its rectangle moved to (0, 0). Messages go to the
// window's procedure (GWLP_WNDPROC), else to its dialog procedure (DWLP_DLGPROC), else answer 0.

#include "platform/win/services/windows.h"

struct POINT {
    std::int32_t x, y;
};

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;

WINSERVICES_EXPORT BOOL GetClientRect(HWND hwnd, RECT* rect);
// In screen coordinates: the parents' positions added up.
WINSERVICES_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
WINSERVICES_EXPORT BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Only the position and size (SWP_NOMOVE, SWP_NOSIZE); the order of windows is not kept.
WINSERVICES_EXPORT BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Points from one window's client coordinates to another's (null: the screen).
WINSERVICES_EXPORT int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
WINSERVICES_EXPORT BOOL ScreenToClient(HWND hwnd, POINT* point);
// Answers whether the window was visible before.
WINSERVICES_EXPORT BOOL ShowWindow(HWND hwnd, int command);
// The window and every parent have WS_VISIBLE.
WINSERVICES_EXPORT BOOL IsWindowVisible(HWND hwnd);

// The window that takes keyboard input; WM_KILLFOCUS goes to the old one, WM_SETFOCUS to the new one.
WINSERVICES_EXPORT HWND SetFocus(HWND hwnd);
WINSERVICES_EXPORT HWND GetFocus();

WINSERVICES_EXPORT LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINSERVICES_EXPORT LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                               LPARAM lParam);
// The procedure a subclassing procedure replaced (null: the default one).
WINSERVICES_EXPORT LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam);
// Answers 0: nothing is drawn for a window without a procedure of its own.
WINSERVICES_EXPORT LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Marks the window to be painted (the rectangle and erase flag are not kept apart).
WINSERVICES_EXPORT BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Sends WM_PAINT to a window marked since its last paint.
WINSERVICES_EXPORT BOOL UpdateWindow(HWND hwnd);
