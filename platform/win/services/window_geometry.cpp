/*
 * Implements geometry, visibility, focus and message delivery on the shared window records. State
 * is read and changed under the registry's lock, mostly through OnWindow, while the functions here
 * that call a window's procedure do so after letting go of the lock they took. Positions are
 * stored relative to the parent, so screen positions and visibility are worked out by climbing the
 * parent chain at each call. Painting is a single mark per window: InvalidateRect sets it, and
 * UpdateWindow clears it and sends WM_PAINT.
 */
#include "platform/win/services/window_geometry.h"
#include "platform/win/services/window_record.h"

#include "platform/win/services/synch.h"
#include "platform/win/winerror.h"

#include <algorithm>

using namespace ZarnSDK::Win::Detail;

namespace {

// Adds up the corners from the window to its top-level ancestor. The caller must hold the
// registry's lock, as the parent pointers are followed directly.
POINT ScreenOrigin(const Window& w) {
    POINT p{0, 0};
    for (const Window* at = &w; at; at = at->parent) {
        p.x += at->rect.left;
        p.y += at->rect.top;
    }
    return p;
}

bool Visible(const Window& w) {
    for (const Window* at = &w; at; at = at->parent) {
        if (!(at->style & WS_VISIBLE))
            return false;
    }
    return true;
}

// The procedure that receives the window's messages: its own, else its dialog's.
WNDPROC ProcOf(HWND hwnd, DLGPROC& dialog) {
    dialog = nullptr;
    return OnWindow(hwnd, WNDPROC{}, [&](Window& w) {
        dialog = w.dlgProc;
        return w.proc;
    });
}

} // namespace

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect)
        return FALSE;
    return OnWindow(hwnd, FALSE, [&](Window& w) {
        *rect = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
        return TRUE;
    });
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect)
        return FALSE;
    return OnWindow(hwnd, FALSE, [&](Window& w) {
        const POINT o = ScreenOrigin(w);
        *rect = RECT{o.x, o.y, o.x + w.rect.right - w.rect.left, o.y + w.rect.bottom - w.rect.top};
        return TRUE;
    });
}

// A negative width or height counts as 0, so the right and bottom edges never lie before the left
// and top.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    const BOOL done = OnWindow(hwnd, FALSE, [&](Window& w) {
        w.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        return TRUE;
    });
    // Runs after OnWindow has returned and released its lock, because UpdateWindow may call the
    // window's procedure.
    if (done && repaint) {
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    }
    return done;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    return OnWindow(hwnd, FALSE, [&](Window& w) {
        // The size is measured before the corner moves; afterwards the old right and bottom edges
        // would give a wrong width and height. With SWP_NOSIZE, {5, 6, 45, 36} moved to (1, 2)
        // becomes {1, 2, 41, 32}.
        const int width = w.rect.right - w.rect.left;
        const int height = w.rect.bottom - w.rect.top;
        if (!(flags & SWP_NOMOVE)) {
            w.rect.left = x;
            w.rect.top = y;
        }
        const int newWidth = (flags & SWP_NOSIZE) ? width : std::max(cx, 0);
        const int newHeight = (flags & SWP_NOSIZE) ? height : std::max(cy, 0);
        w.rect.right = w.rect.left + newWidth;
        w.rect.bottom = w.rect.top + newHeight;
        return TRUE;
    });
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    Registry& r = Windows();
    // One lock covers both lookups and both climbs, so neither window can be destroyed in between.
    std::lock_guard guard(r.lock);
    Window* a = from ? r.Find(from) : nullptr;
    Window* b = to ? r.Find(to) : nullptr;
    if ((from && !a) || (to && !b)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const POINT oa = a ? ScreenOrigin(*a) : POINT{0, 0};
    const POINT ob = b ? ScreenOrigin(*b) : POINT{0, 0};
    // From the screen to a window at (100, 50) the shift is (-100, -50), so the point (115, 76)
    // becomes (15, 26). The answer then packs 0xFF9C in the low word and 0xFFCE in the high word.
    const int dx = oa.x - ob.x;
    const int dy = oa.y - ob.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift packed as the call answers it: horizontal in the low word, vertical in the high word.
    return static_cast<int>(static_cast<DWORD>(static_cast<WORD>(dx)) |
                            (static_cast<DWORD>(static_cast<WORD>(dy)) << 16));
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    // The handle is checked first because MapWindowPoints takes null for the screen, and its
    // answer of 0 can also mean a shift of nothing.
    if (!point || !IsWindow(hwnd))
        return FALSE;
    MapWindowPoints(nullptr, hwnd, point, 1);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    return OnWindow(hwnd, FALSE, [&](Window& w) {
        // Only the window's own style bit is answered and changed. A window under a hidden parent
        // can therefore answer TRUE here while IsWindowVisible says FALSE.
        const BOOL was = (w.style & WS_VISIBLE) ? TRUE : FALSE;
        if (command == SW_HIDE)
            w.style &= ~WS_VISIBLE;
        else
            w.style |= WS_VISIBLE;
        return was;
    });
}

BOOL IsWindowVisible(HWND hwnd) {
    return OnWindow(hwnd, FALSE, [](Window& w) { return Visible(w) ? TRUE : FALSE; });
}

HWND SetFocus(HWND hwnd) {
    Registry& r = Windows();
    HWND old = nullptr;
    {
        std::lock_guard guard(r.lock);
        if (hwnd && !r.Find(hwnd)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // The focus is swapped before any message goes out, so a procedure that calls GetFocus
        // while handling WM_KILLFOCUS already sees the new window. A null handle takes the focus
        // away from all windows.
        old = r.focus;
        r.focus = hwnd;
    }
    // Setting the focus where it already is sends no messages.
    if (old == hwnd)
        return old;
    if (old)
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    return r.focus && r.Find(r.focus) ? r.focus : nullptr;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC dialog = nullptr;
    // Called without the registry's lock: a procedure may make, move or destroy windows.
    if (WNDPROC proc = ProcOf(hwnd, dialog))
        return proc(hwnd, message, wParam, lParam);
    if (dialog)
        return dialog(hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    // GetDlgItem looks at direct children only, so a control nested deeper gets no message and the
    // answer is 0.
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
    // The default handling of a paint draws nothing but counts as painting, so the mark is
    // cleared.
    if (message == WM_PAINT)
        OnWindow(hwnd, 0, [](Window& w) {
            w.dirty = false;
            return 0;
        });
    return 0;
}

// Only sets the mark; no message is sent until UpdateWindow is called.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    return OnWindow(hwnd, FALSE, [](Window& w) {
        w.dirty = true;
        return TRUE;
    });
}

BOOL UpdateWindow(HWND hwnd) {
    bool dirty = false;
    const BOOL known = OnWindow(hwnd, FALSE, [&](Window& w) {
        dirty = w.dirty;
        // Cleared before WM_PAINT is sent, so that a procedure which invalidates its window while
        // painting leaves a new mark for the next update.
        w.dirty = false;
        return TRUE;
    });
    if (dirty)
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    return known;
}
