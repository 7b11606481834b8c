#include "platform/win/services/windows.h"

#include "platform/win/services/synch.h"
#include "platform/win/winerror.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct Window {
    std::u16string className;
    std::u16string text;
    Window* parent = nullptr;
    std::vector<Window*> children;
    int id = 0;
    LONG_PTR userData = 0;
    unsigned long long order = 0;
};

// Windows by handle; a handle is the record's address, looked up before use so that a stale handle
// finds nothing.
struct Registry {
    std::recursive_mutex lock;
    std::map<HWND, std::unique_ptr<Window>> windows;
    unsigned long long next = 0;

    Window* Find(HWND hwnd) {
        auto it = windows.find(hwnd);
        return it == windows.end() ? nullptr : it->second.get();
    }
};

Registry& Windows() {
    static Registry registry;
    return registry;
}

// Runs `f` on the window under the registry's lock; `fallback` for a handle that is no window.
template <class R, class F>
R OnWindow(HWND hwnd, R fallback, F&& f) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Window* w = r.Find(hwnd);
    return w ? f(*w) : fallback;
}

int CopyOut(const std::u16string& text, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0)
        return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::u16string Text(LPCWSTR text) {
    return text ? std::u16string(text) : std::u16string();
}

void Destroy(Registry& r, Window* w) {
    for (Window* child : std::vector<Window*>(w->children))
        Destroy(r, child);
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    r.windows.erase(static_cast<HWND>(w));
}

} // namespace

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD, int, int, int, int, HWND parent,
                     HMENU menu, HINSTANCE, void*) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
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
    w->id = up ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
    w->order = r.next++;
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
    if (command == GW_HWNDNEXT && w->parent) {
        auto& siblings = w->parent->children;
        auto it = std::find(siblings.begin(), siblings.end(), w);
        if (it != siblings.end() && ++it != siblings.end())
            return *it;
    }
    return nullptr;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    return OnWindow(hwnd, FALSE, [&](Window& w) {
        w.text = Text(text);
        return TRUE;
    });
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    return OnWindow(hwnd, 0, [&](Window& w) { return CopyOut(w.text, text, maxCount); });
}

int GetWindowTextLengthW(HWND hwnd) {
    return OnWindow(hwnd, 0, [](Window& w) { return static_cast<int>(w.text.size()); });
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    Window* w = r.Find(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    if (index == GWLP_USERDATA) {
        old = w->userData;
        w->userData = value;
    } else if (index == GWLP_ID) {
        old = w->id;
        w->id = static_cast<int>(value);
    }
    return old;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    return OnWindow(hwnd, LONG_PTR{0}, [&](Window& w) -> LONG_PTR {
        return index == GWLP_USERDATA ? w.userData : index == GWLP_ID ? w.id : 0;
    });
}

std::vector<HWND> ZarnSDK::Win::LiveWindows() {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    std::vector<Window*> all;
    for (auto& [h, w] : r.windows)
        all.push_back(w.get());
    std::sort(all.begin(), all.end(), [](Window* a, Window* b) { return a->order < b->order; });
    return {all.begin(), all.end()};
}
