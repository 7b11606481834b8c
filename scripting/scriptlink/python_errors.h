#pragma once
// How errors cross between Python and the script engine.

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/zarnutil/wstr.h"
#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

// The pending Python error formatted as traceback.format_exception formats it, joined; with `clear`
// the error is dropped, otherwise it stays pending. Fixed texts say what failed instead.
WStr PythonExceptionTraceback(bool clear);

// A script error that carries a Python traceback.
class PyRuntimeErrorException : public RuntimeError {
public:
    explicit PyRuntimeErrorException(const WStr& text) : RuntimeError(text), tracebackText(text) {}
    WStr tracebackText;
};

// A Python error is pending (the conversion of a value failed, in Python's own terms: OverflowError,
// ValueError, RecursionError, MemoryError). Where the call came from Python, the Python caller gets that
// error; where it came from the script engine, RaisePythonError turns it into a script error.
class PythonErrorAlreadySet : public ZarnScriptRuntimeErrorException {
public:
    PythonErrorAlreadySet() : ZarnScriptRuntimeErrorException(u"-- Python error") {}
};

// The pending Python error, for the script engine: its traceback printed to Python's error stream,
// then thrown as PyRuntimeErrorException. SystemExit is printed as well, never acted on.
[[noreturn]] void RaisePythonError();

// A failure that left no Python error set: sets `type` with the message unless one is set already.
// Returns null, for returning from a Python entry.
PyObject* FailWith(PyObject* type, const char* message);

} // namespace scriptlink
