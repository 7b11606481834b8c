#pragma once
// The engine lock: one thread at a time works in the script engine (runs script, makes or reads values,
// collects). It is recursive. A thread that leaves the engine to run other code that may wait for
// another thread (a Python call) gives it up for that time, so that the other thread can enter.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"

class ZARNSCRPT_EXPORT ZarnScriptEngineLock {
public:
    static void Lock();
    static bool TryLock();
    static void Unlock();
    static bool HeldByThisThread();
    // Gives the lock up entirely; returns how often this thread held it (0 when not at all).
    static int ReleaseAll();
    // Takes the lock `count` times.
    static void Reacquire(int count);
};

class ScopedEngineLock {
public:
    ScopedEngineLock() { ZarnScriptEngineLock::Lock(); }
    ~ScopedEngineLock() { ZarnScriptEngineLock::Unlock(); }
    ScopedEngineLock(const ScopedEngineLock&) = delete;
    ScopedEngineLock& operator=(const ScopedEngineLock&) = delete;
};

// Leaves the engine for the scope and enters it again at the end.
class ScopedEngineRelease {
public:
    ScopedEngineRelease() : held_(ZarnScriptEngineLock::ReleaseAll()) {}
    ~ScopedEngineRelease() { ZarnScriptEngineLock::Reacquire(held_); }
    ScopedEngineRelease(const ScopedEngineRelease&) = delete;
    ScopedEngineRelease& operator=(const ScopedEngineRelease&) = delete;

private:
    int held_;
};
