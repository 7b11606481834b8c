#pragma once
// Headless windows: records with a window class name, a parent, a control id, a text and user data,
// behind handles that stay safe to pass after the window is gone (calls on them fail). Dialogs, rollup
// pages among them, are of the dialog class "#32770"; their controls are child windows carrying the
// template's ids. Nothing is drawn; messages are the owners' business.

#include "platform/win/services/winservices_export.h"
#include "platform/win/winuser.h"
#include "platform/win/wintypes.h"

#include <vector>

// The class name of dialog windows.
inline constexpr const WCHAR* WC_DIALOG = u"#32770";

inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWL_STYLE = -16;
// A dialog's procedure (the slot after the message result).
inline constexpr int DWLP_DLGPROC = 8;

// Window styles: a window shows only with WS_VISIBLE, and only while its parents show.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;

inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_CHILD = 5;

using HMENU = void*;
using LONG_PTR = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// A new window of the class, a child of `parent` (null: a top-level window); for a child, `menu` is its
// control id (as an integer cast to the handle type). The rectangle is in the parent's client coordinates. Null with ERROR_INVALID_HANDLE for a parent that is
// no window, ERROR_INVALID_PARAMETER for an empty class name.
WINSERVICES_EXPORT HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                        int x, int y, int width, int height, HWND parent, HMENU menu,
                                        HINSTANCE instance, void* param);
// Destroys the window and its children (children first). FALSE for a handle that is no window.
WINSERVICES_EXPORT BOOL DestroyWindow(HWND hwnd);
WINSERVICES_EXPORT BOOL IsWindow(HWND hwnd);
// Null for a top-level window or a handle that is no window.
WINSERVICES_EXPORT HWND GetParent(HWND hwnd);
WINSERVICES_EXPORT BOOL IsChild(HWND parent, HWND hwnd);
// Copies at most `maxCount` - 1 characters of the class name and a terminating null; answers the number
// of characters copied, 0 when the handle is no window or the buffer holds nothing.
WINSERVICES_EXPORT int GetClassNameW(HWND hwnd, LPWSTR className, int maxCount);
WINSERVICES_EXPORT int GetDlgCtrlID(HWND hwnd);
// The first child of the dialog with that id, or null.
WINSERVICES_EXPORT HWND GetDlgItem(HWND dialog, int id);
// GW_CHILD: the first child; GW_HWNDNEXT: the next sibling; null when there is none.
WINSERVICES_EXPORT HWND GetWindow(HWND hwnd, UINT command);
WINSERVICES_EXPORT BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
// As GetClassNameW, for the window's text.
WINSERVICES_EXPORT int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount);
WINSERVICES_EXPORT int GetWindowTextLengthW(HWND hwnd);
// GWLP_USERDATA, GWLP_ID, GWLP_WNDPROC, GWL_STYLE and DWLP_DLGPROC; the previous value is answered (0 for
// a handle that is no window).
WINSERVICES_EXPORT LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
WINSERVICES_EXPORT LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);

namespace ZarnSDK::Win {
// The windows that exist now, in creation order (for tests and for the host's clean-up).
WINSERVICES_EXPORT std::vector<HWND> LiveWindows();
} // namespace ZarnSDK::Win
