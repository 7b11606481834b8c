#pragma once
// Text between Python strings and the engine's UTF-16 text. Code points beyond the BMP become
// surrogate pairs and back; a lone surrogate stays itself both ways.

#include "platform/zarnutil/wstr.h"
#include "scripting/scriptlink/python_api.h"

#include <cstddef>

namespace scriptlink {

// The text of a str. False with ValueError set when it holds a NUL (host text ends at one), or with
// the error of a failed read.
bool Utf16FromPyString(PyObject* str, WStr& out);

// A new str of the UTF-16 text, or null with a Python error set.
PyObject* PyStringFromUtf16(const char16_t* text, std::size_t length);

// A new str of the text, for messages and names: when it cannot be made, the traceback goes to the
// thread's script output and the text is "<error converting to Python string>". Takes the interpreter
// lock itself.
PyObject* ToPythonString(const WStr& text);

} // namespace scriptlink
