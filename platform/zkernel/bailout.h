#pragma once
// Whether a long operation should stop: the host asks every operation running at that moment to bail
// out (when the user breaks a run); an operation made after the request runs on.

#include "platform/zkernel/zkernel_export.h"

namespace ZarnSDK::Util {

class ZKERNEL_EXPORT BailOutManager {
public:
    BailOutManager();
    ~BailOutManager();
    BailOutManager(const BailOutManager&) = delete;
    BailOutManager& operator=(const BailOutManager&) = delete;

    // True once the host asked for a bail-out after this manager was made; safe from any thread.
    bool ShouldBail() const;

    // The host's request to every running operation; whether one was running. Safe in a signal handler.
    static bool RequestBailOut();

private:
    unsigned long long since_;
};

} // namespace ZarnSDK::Util
