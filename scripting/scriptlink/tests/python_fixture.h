#pragma once
// The test process as a host with Python: the core (started by the test main), the host's Python, and
// pyzrs.scriptlink made from the objects this program links (so that the module's state is this
// program's own). Python code runs on the test's main thread, the module's main thread.

#include "scripting/scriptlink/python_api.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/tests/script_fixture.h"
#include "platform/zarnhost/python_host.h"

#include <gtest/gtest.h>

#include <string>

namespace scriptlink_test {

zarnhost::PythonHost& Python();

// Runs Python source in __main__; the traceback when it fails, else empty.
std::string Exec(const std::string& source);
// repr() of a Python expression evaluated in __main__, or "error: " and the exception's last line.
std::string Repr(const std::string& expression);
// Runs script text quietly; the description of the last value, or "error: " and the error.
inline std::string Script(const std::u16string& text) {
    return zrs_test::Shown(text);
}

// Holds the interpreter lock for the scope.
class Gil {
public:
    Gil() : state_(PyGILState_Ensure()) {}
    ~Gil() { PyGILState_Release(state_); }
    Gil(const Gil&) = delete;
    Gil& operator=(const Gil&) = delete;

private:
    PyGILState_STATE state_;
};

// A new reference to the value of a Python expression in __main__ (null with the error cleared).
PyObject* Eval(const std::string& expression);

} // namespace scriptlink_test
