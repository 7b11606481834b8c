#pragma once
// Host notifications: callbacks registered per code and called when the host broadcasts that code.

#include "platform/win/wintypes.h"
#include "platform/zkernel/zkernel_export.h"

// Codes the stand-in host broadcasts itself.
inline constexpr int NOTIFY_SYSTEM_POST_RESET = 5; // the scene was emptied
// A scene file is about to load: a new scene begins (6), and the old one is closed for good (8); what
// shows the old scene closes. Then NOTIFY_FILE_PRE_OPEN, the loading, and NOTIFY_FILE_POST_OPEN or, when
// the file could not be loaded, NOTIFY_FILE_OPEN_FAILED.
inline constexpr int NOTIFY_SYSTEM_POST_NEW = 6;
inline constexpr int NOTIFY_SCENE_CLOSED = 8;
// The parameter of the file notifications points to the kind of file, an int: 0 for a scene file.
inline constexpr int NOTIFY_FILE_PRE_OPEN = 9;
inline constexpr int NOTIFY_FILE_POST_OPEN = 10;
inline constexpr int NOTIFY_FILE_OPEN_FAILED = 15;
inline constexpr int NOTIFY_SELECTIONSET_CHANGED = 18; // the node selection changed
inline constexpr int NOTIFY_SYSTEM_SHUTDOWN = 73;      // the host is about to end
inline constexpr int NOTIFY_SYSTEM_STARTUP = 80;       // the host has started (sent once)
// One of the host's configured folders was set anew; the parameter points to the folder's id, an int.
inline constexpr int NOTIFY_APP_FOLDER_CHANGED = 138;
inline constexpr int NOTIFY_SYSTEM_POST_START = 156; // the host's modules are loaded and started
inline constexpr int NOTIFY_PYTHON_SHUTDOWN = 167;   // the host's Python is about to end
// A deferred module was loaded: its class replaces the placeholder that stood for it. The parameter
// points to a ClassDescReplaced; sent once per class.
inline constexpr int NOTIFY_CLASSDESC_REPLACED = 172;

struct NotifyInfo {
    int intcode = 0;
    void* callParam = nullptr; // what the broadcaster passed
};

class ClassDesc;
struct ClassDescReplaced {
    const ClassDesc* oldClassDesc = nullptr;
    const ClassDesc* newClassDesc = nullptr;
};

using NOTIFYPROC = void (*)(void* param, NotifyInfo* info);

// Registering the same callback, parameter and code again keeps one registration. Both return 1 when
// something was registered or removed, else 0.
ZKERNEL_EXPORT int RegisterNotification(NOTIFYPROC proc, void* param, int code);
ZKERNEL_EXPORT int UnRegisterNotification(NOTIFYPROC proc, void* param, int code);
// Removes the callback with this parameter for every code.
ZKERNEL_EXPORT int UnRegisterNotification(NOTIFYPROC proc, void* param);

// Removes every callback whose code lies in the module (about to be unloaded); returns how many.
ZKERNEL_EXPORT int UnRegisterNotificationsOf(HINSTANCE module);

// Calls every callback of the code in registration order. A callback removed during the broadcast is
// not called any more; one added during it is called from the next broadcast on.
ZKERNEL_EXPORT void BroadcastNotification(int code, void* callParam = nullptr);
