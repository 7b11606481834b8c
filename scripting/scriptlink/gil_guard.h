#pragma once
// The interpreter-lock guard for code that may run without the lock: entries from the script engine
// into Python, releases of Python references that script values hold, and the value conversions.

#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

class GilGuard {
public:
    // Takes the interpreter lock, whatever the calling thread holds. Entering once Python has ended is
    // a script error (RuntimeError), never a call into a dead interpreter.
    GilGuard();
    // Gives it back, unless the interpreter has ended meanwhile.
    ~GilGuard();
    GilGuard(const GilGuard&) = delete;
    GilGuard& operator=(const GilGuard&) = delete;

private:
    PyGILState_STATE state_;
};

} // namespace scriptlink
