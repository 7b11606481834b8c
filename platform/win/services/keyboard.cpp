/*
 * Simulates a keyboard and the question of which window is in front. The Keyboard methods set
 * shared atomic flags that the query functions read, so both sides can run on different threads
 * without a lock. Two static integers serve as window handles, and only their addresses matter.
 */
#include "platform/win/services/keyboard.h"

#include <array>
#include <atomic>
#include <unistd.h>

namespace {

struct KeyState {
    std::atomic<bool> down{false};
    std::atomic<bool> pressed{false};
};

std::array<KeyState, 256>& Keys() {
    static std::array<KeyState, 256> keys;
    return keys;
}

std::atomic<bool> g_hostInFront{true};

// Window handles of the stand-in: one for the host's windows, one for another application's.
int g_hostWindow;
int g_foreignWindow;
constexpr DWORD kForeignProcess = 0xFFFFFFF0;

} // namespace

short GetAsyncKeyState(int vKey) {
    if (vKey < 0 || vKey > 255)
        return 0;
    KeyState& k = Keys()[static_cast<size_t>(vKey)];
    // Reading and clearing are one step, so a press is reported to one query only. A key tapped
    // and released between two queries still answers 1.
    const bool pressed = k.pressed.exchange(false);
    return static_cast<short>((k.down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

HWND GetForegroundWindow() {
    return g_hostInFront ? static_cast<HWND>(&g_hostWindow) : static_cast<HWND>(&g_foreignWindow);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    DWORD owner = 0;
    // A handle that is neither null nor the foreign window counts as this process's own.
    if (hwnd == &g_foreignWindow)
        owner = kForeignProcess;
    else if (hwnd)
        owner = GetCurrentProcessId();
    if (processId)
        *processId = owner;
    return owner ? 1 : 0;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

namespace ZarnSDK {

void Keyboard::Press(int vKey) {
    if (vKey < 0 || vKey > 255)
        return;
    KeyState& k = Keys()[static_cast<size_t>(vKey)];
    k.down = true;
    k.pressed = true;
}

void Keyboard::Release(int vKey) {
    if (vKey >= 0 && vKey <= 255)
        Keys()[static_cast<size_t>(vKey)].down = false;
}

void Keyboard::SetHostInFront(bool inFront) {
    g_hostInFront = inFront;
}

void Keyboard::Reset() {
    for (KeyState& k : Keys()) {
        k.down = false;
        k.pressed = false;
    }
    g_hostInFront = true;
}

} // namespace ZarnSDK
