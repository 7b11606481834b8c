#pragma once
// What the host must take back from a plug-in module before it unloads it: the utility it has open,
// its command modes and pick mode, its command-mode callbacks, notification callbacks and rollup pages.
// Code of an unloaded module must never be called again.

#include "platform/win/wintypes.h"
#include "platform/zkernel/zkernel_export.h"

namespace ZarnSDK {

// Closes what the module shows: its open utility (EndEditParams) and its command modes (ExitMode).
// Used when the host shuts down, before the modules' LibShutdown.
ZKERNEL_EXPORT void CloseModuleUI(HINSTANCE module);
// Removes every callback into the module that is still registered (notifications, command-mode
// callbacks, command modes, the pick mode, rollup pages); each one is logged as left behind. Returns how
// many there were.
ZKERNEL_EXPORT int ReleaseModuleHooks(HINSTANCE module);

} // namespace ZarnSDK
