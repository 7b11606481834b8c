/*
 * Turns a pending Python error into text or a script exception, and a C++ exception into a Python
 * error. RaisePythonError serves calls from the engine and builds on PythonExceptionTraceback;
 * SetErrorForException goes the other way and builds on FailWith, which keeps an error that is
 * already set. The functions work on Python's error indicator, so the caller must hold the
 * interpreter lock.
 */
#include "scripting/scriptlink/python_errors.h"

#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/text.h"

namespace scriptlink {

WStr PythonExceptionTraceback(bool clear) {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    // Fetching also clears the indicator, so the import and the calls below start with no error
    // pending. The three references are ours until released or restored.
    PyErr_Fetch(&type, &value, &traceback);
    if (!type)
        return WStr(u"PythonExceptionTraceback called, but no exception set");
    // Formatting reads the exception's own type from its value: an unnormalised error would print
    // as the wrong one.
    PyErr_NormalizeException(&type, &value, &traceback);
    WStr text;
    PyObject* module = PyImport_ImportModule("traceback");
    PyObject* lines = nullptr;
    PyObject* separator = nullptr;
    PyObject* joined = nullptr;
    // The chain stops at the first failing step; the later pointers stay null for Py_XDECREF.
    if (!module) {
        text = WStr(u"Unable to load the traceback module, can't get exception text");
    } else if (!(lines = PyObject_CallMethod(module, "format_exception", "OOO", type, value ? value : Py_None,
                                             traceback ? traceback : Py_None))) {
        text = WStr(u"Failure calling traceback.format_exception");
    } else if (!(separator = PyUnicode_FromString(""))) {
        text = WStr(u"PyUnicode_FromString failed");
    } else if (!(joined = PyUnicode_Join(separator, lines))) {
        text = WStr(u"PyUnicode_Join failed");
    } else if (!Utf16FromPyString(joined, text)) {
        text = WStr(u"PyUnicode_Join failed");
    }
    PyErr_Clear(); // whatever formatting itself raised
    Py_XDECREF(joined);
    Py_XDECREF(separator);
    Py_XDECREF(lines);
    Py_XDECREF(module);
    if (clear) {
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
    } else {
        // PyErr_Restore takes over the three references, so they are not released on this path.
        PyErr_Restore(type, value, traceback);
    }
    return text;
}

void RaisePythonError() {
    // The error must stay pending here, because PyErr_Print prints the indicator and clears it.
    const WStr text = PythonExceptionTraceback(false);
    if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
        // Printing it the usual way would end the host.
        PySys_FormatStderr("%s", text.ToUTF8().c_str());
        PyErr_Clear();
    } else {
        PyErr_Print();
    }
    throw PyRuntimeErrorException(text);
}

// A pending error survives these handlers: FailWith and the bad_alloc test set their own error
// only when there is none.
void SetErrorForException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (PythonErrorAlreadySet&) {
        FailWith(PyExc_RuntimeError, "a ZarnScript value could not be converted");
    } catch (ZarnScriptException& error) {
        FailWith(PyExc_RuntimeError, error.Description().ToUTF8().c_str());
    } catch (const std::bad_alloc&) {
        if (!PyErr_Occurred())
            PyErr_NoMemory();
    } catch (const std::exception& error) {
        FailWith(PyExc_RuntimeError, error.what());
    } catch (...) {
        FailWith(PyExc_RuntimeError, "an unknown failure in pyzrs.scriptlink");
    }
}

PyObject* FailWith(PyObject* type, const char* message) {
    if (!PyErr_Occurred())
        PyErr_SetString(type, message);
    return nullptr;
}

} // namespace scriptlink
