#pragma once
// Time-change callbacks: told whenever the host's current time changes.

#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

class ZKERNEL_EXPORT TimeChangeCallback {
public:
    virtual ~TimeChangeCallback();
    virtual void TimeChanged(TimeValue t) = 0;
};

namespace ZarnSDK {
// A callback registered twice is told once; one that unregisters itself while told is safe.
ZKERNEL_EXPORT void RegisterTimeChangeCallback(TimeChangeCallback* tc);
ZKERNEL_EXPORT void UnRegisterTimeChangeCallback(TimeChangeCallback* tc);
// Tells every registered callback, in the order they were registered.
ZKERNEL_EXPORT void NotifyTimeChange(TimeValue t);
} // namespace ZarnSDK
