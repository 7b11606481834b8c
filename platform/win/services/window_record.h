#pragma once
// The record behind a headless window handle, shared by the files of the window services (one per
// concern: the tree, rectangles and visibility, messages, scroll bars, pixels, custom controls). Not part
// of the services' public headers.

#include "platform/win/services/gdi.h"
#include "platform/win/services/windows.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ZarnSDK::Win::Detail {

struct CustomState;

// A scroll bar control's range, page and position.
struct ScrollState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
};

// The window's client pixels, one COLORREF each, row after row; sized to the client area when drawn on.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
};

struct Window {
    std::u16string className;
    std::u16string text;
    Window* parent = nullptr;
    std::vector<Window*> children;
    int id = 0;
    LONG_PTR userData = 0;
    unsigned long long order = 0;
    DWORD style = 0;
    bool dirty = false; // invalidated since it was last painted
    RECT rect{};        // in the parent's client coordinates; the screen's for a top-level window
    WNDPROC proc = nullptr;
    DLGPROC dlgProc = nullptr;
    ScrollState scroll;
    Surface surface;
    std::shared_ptr<CustomState> custom;
};

// Windows by handle; a handle is the record's address, looked up before use so that a stale handle
// finds nothing.
struct Registry {
    std::recursive_mutex lock;
    std::map<HWND, std::unique_ptr<Window>> windows;
    unsigned long long next = 0;
    HWND focus = nullptr;

    Window* Find(HWND hwnd) {
        auto it = windows.find(hwnd);
        return it == windows.end() ? nullptr : it->second.get();
    }
};

Registry& Windows();

// A brush of the colour that lives as long as the process, as the stock brushes do (host colours).
HBRUSH KeptBrush(COLORREF colour);

// Runs `f` on the window under the registry's lock; `fallback` for a handle that is no window.
template <class R, class F>
R OnWindow(HWND hwnd, R fallback, F&& f) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Window* w = r.Find(hwnd);
    return w ? f(*w) : fallback;
}

} // namespace ZarnSDK::Win::Detail
