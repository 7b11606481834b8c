/*
 * Takes the interpreter lock on construction and releases it on destruction, checking each time
 * that Python is running.
 */
#include "scripting/scriptlink/gil_guard.h"

#include "platform/ZARNScrpt/exceptions.h"

namespace scriptlink {

GilGuard::GilGuard() {
    if (!Py_IsInitialized())
        throw RuntimeError(u"Python is not running");
    state_ = PyGILState_Ensure();
}

GilGuard::~GilGuard() {
    if (Py_IsInitialized())
        PyGILState_Release(state_);
}

} // namespace scriptlink
