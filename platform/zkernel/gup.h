#pragma once
// Global utility plug-ins: the host makes one object of each global-utility class as it starts and
// calls its Start, and calls Stop as it shuts down, before the modules unload.

#include "platform/win/wintypes.h"
#include "platform/zkernel/zkernel_export.h"

// What Start answers.
inline constexpr DWORD GUPRESULT_KEEP = 0x00;
inline constexpr DWORD GUPRESULT_NOKEEP = 0x01;
inline constexpr DWORD GUPRESULT_ABORT = 0x03;

class ZKERNEL_EXPORT GUP {
public:
    virtual ~GUP();
    virtual DWORD Start() = 0;
    virtual void Stop() = 0;
    virtual void DeleteThis() { delete this; }
};

namespace ZarnSDK {

// Registers the action tables of every class, then makes and starts the global utilities; one whose
// Start answers other than GUPRESULT_KEEP is deleted at once, without Stop.
ZKERNEL_EXPORT void StartGlobalUtilities();
// Stops and deletes the running global utilities, last started first.
ZKERNEL_EXPORT void StopGlobalUtilities();
ZKERNEL_EXPORT int RunningGlobalUtilities();

} // namespace ZarnSDK
