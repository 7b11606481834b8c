/*
 * Keeps the tree of window records and answers questions about it. A process-wide registry owns
 * each record, while parent and child pointers between records are plain links that creation and
 * destruction keep in step. The public calls look the handle up under the registry's lock before
 * touching a record, so a handle whose window is gone yields a failure value. Creating and
 * destroying windows sends no messages.
 */
#include "platform/win/services/windows.h"
#include "platform/win/services/window_record.h"

#include "platform/win/services/synch.h"
#include "platform/win/winerror.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using namespace ZarnSDK::Win::Detail;

// Leaves one place for the terminating null: with room for 5, "SpinnerControl" gives "Spin" and
// the answer 4. With room for 1 only the null is written and the answer is 0.
int CopyOut(const std::u16string& text, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0)
        return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// A null pointer becomes an empty text, as a std::u16string must not be built from null.
std::u16string Text(LPCWSTR text) {
    return text ? std::u16string(text) : std::u16string();
}

void Destroy(Registry& r, Window* w) {
    // Walks a copy of the list, because each child removes itself from the parent's children while
    // it is destroyed.
    for (Window* child : std::vector<Window*>(w->children))
        Destroy(r, child);
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    // Cleared here so the focus cannot stay on a freed address, which a later window might be
    // given.
    if (r.focus == static_cast<HWND>(w))
        r.focus = nullptr;
    // Must come last: erasing the entry frees the record, and w points to nothing after it.
    r.windows.erase(static_cast<HWND>(w));
}

} // namespace

ZarnSDK::Win::Detail::Registry& ZarnSDK::Win::Detail::Windows() {
    // Built on the first call, and C++ guarantees that this happens once even when several threads
    // arrive together.
    static Registry registry;
    return registry;
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent,
                     HMENU menu, HINSTANCE, void*) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    // The class name and parent are checked before anything is made, so a refused call leaves the
    // registry unchanged.
    if (!className || !*className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Window* up = nullptr;
    if (parent && !(up = r.Find(parent))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->className = className;
    w->text = Text(windowName);
    w->parent = up;
    // For a top-level window the menu argument is not an id, so the id stays 0.
    w->id = up ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
    w->order = r.next++;
    w->style = style;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // Taken before the unique_ptr is moved into the map, since the address serves as the handle
    // and as the parent's link.
    Window* raw = w.get();
    if (up)
        up->children.push_back(raw);
    r.windows.emplace(static_cast<HWND>(raw), std::move(w));
    return raw;
}

BOOL DestroyWindow(HWND hwnd) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Window* w = r.Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The lock is held for the whole subtree, so other threads that take it never find a partly
    // removed tree.
    Destroy(r, w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return OnWindow(hwnd, FALSE, [](Window&) { return TRUE; });
}

HWND GetParent(HWND hwnd) {
    return OnWindow(hwnd, HWND{}, [](Window& w) { return static_cast<HWND>(w.parent); });
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Window* w = r.Find(hwnd);
    Window* p = r.Find(parent);
    if (!w || !p)
        return FALSE;
    // The climb starts at the parent, so a window is not its own child, but a descendant at any
    // depth is.
    for (Window* up = w->parent; up; up = up->parent) {
        if (up == p)
            return TRUE;
    }
    return FALSE;
}

int GetClassNameW(HWND hwnd, LPWSTR className, int maxCount) {
    return OnWindow(hwnd, 0, [&](Window& w) { return CopyOut(w.className, className, maxCount); });
}

int GetDlgCtrlID(HWND hwnd) {
    return OnWindow(hwnd, 0, [](Window& w) { return w.id; });
}

HWND GetDlgItem(HWND dialog, int id) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Window* d = r.Find(dialog);
    if (!d)
        return nullptr;
    // Children are kept in creation order, so when ids repeat the earliest one made is found.
    for (Window* child : d->children) {
        if (child->id == id)
            return child;
    }
    return nullptr;
}

HWND GetWindow(HWND hwnd, UINT command) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Window* w = r.Find(hwnd);
    if (!w)
        return nullptr;
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    // Siblings are found through the parent's list, so a top-level window has no next one.
    if (command == GW_HWNDNEXT && w->parent) {
        auto& siblings = w->parent->children;
        auto it = std::find(siblings.begin(), siblings.end(), w);
        // The iterator is first checked and then advanced, so the last child gives null.
        if (it != siblings.end() && ++it != siblings.end())
            return *it;
    }
    return nullptr;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // Only the stored text changes: the window is not marked for painting, and null empties the
    // text.
    return OnWindow(hwnd, FALSE, [&](Window& w) {
        w.text = Text(text);
        return TRUE;
    });
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    return OnWindow(hwnd, 0, [&](Window& w) { return CopyOut(w.text, text, maxCount); });
}

int GetWindowTextLengthW(HWND hwnd) {
    // Counts UTF-16 units without the terminating null, so a buffer for the whole text needs one
    // more.
    return OnWindow(hwnd, 0, [](Window& w) { return static_cast<int>(w.text.size()); });
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Window* w = r.Find(hwnd);
    if (!w)
        return 0;
    // Stays 0 for an index not listed below, which changes nothing. An answer of 0 may therefore
    // also be a true earlier value.
    LONG_PTR old = 0;
    if (index == GWLP_USERDATA) {
        old = w->userData;
        w->userData = value;
    } else if (index == GWLP_ID) {
        old = w->id;
        w->id = static_cast<int>(value);
    } else if (index == GWLP_WNDPROC) {
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
    } else if (index == DWLP_DLGPROC) {
        old = reinterpret_cast<LONG_PTR>(w->dlgProc);
        w->dlgProc = reinterpret_cast<DLGPROC>(value);
    } else if (index == GWL_STYLE) {
        old = static_cast<LONG_PTR>(w->style);
        // Replaces the whole style, so a value without WS_VISIBLE also hides the window.
        w->style = static_cast<DWORD>(value);
    }
    return old;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    // The return type is spelled out because the branches yield different types, which a lambda
    // could not deduce by itself.
    return OnWindow(hwnd, LONG_PTR{0}, [&](Window& w) -> LONG_PTR {
        switch (index) {
        case GWLP_USERDATA:
            return w.userData;
        case GWLP_ID:
            return w.id;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w.proc);
        case DWLP_DLGPROC:
            return reinterpret_cast<LONG_PTR>(w.dlgProc);
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w.style);
        default:
            return 0;
        }
    });
}

std::vector<HWND> ZarnSDK::Win::LiveWindows() {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    std::vector<Window*> all;
    for (auto& [h, w] : r.windows)
        all.push_back(w.get());
    // The map is ordered by address, which says nothing about age, so the creation counter
    // decides. The handles are a snapshot: a window may be destroyed once the lock is released.
    std::sort(all.begin(), all.end(), [](Window* a, Window* b) { return a->order < b->order; });
    return {all.begin(), all.end()};
}
