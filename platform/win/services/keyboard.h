#pragma once
// The keyboard and window queries a long operation asks to see whether the user wants it cancelled:
// the state of a key, the window in front and the process that owns a window. The host's own windows
// belong to this process; the stand-in's keyboard is pressed by the host (Escape when the user breaks a
// run) and by tests, and another application can be put in front.

#include "platform/win/services/winservices_export.h"
#include "platform/win/wintypes.h"

inline constexpr int VK_ESCAPE = 0x1B;

// Bit 0x8000: the key is down; bit 1: it was pressed since the last query (which clears that mark).
WINSERVICES_EXPORT short GetAsyncKeyState(int vKey);
WINSERVICES_EXPORT HWND GetForegroundWindow();
// The process that owns the window (to *processId) and its thread's number; 0 for no window.
WINSERVICES_EXPORT DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
WINSERVICES_EXPORT DWORD GetCurrentProcessId();

namespace ZarnSDK {

class WINSERVICES_EXPORT Keyboard {
public:
    // A press of the key: down, and marked as pressed since the last query.
    static void Press(int vKey);
    static void Release(int vKey);
    // Puts the host's main window (true) or another application's window (false) in front.
    static void SetHostInFront(bool inFront);
    // Every key up, no marks, the host in front.
    static void Reset();
};

} // namespace ZarnSDK
