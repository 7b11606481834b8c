#pragma once
// Signature texts of bound functions, "module.Type.function(name:Type,...)->Result" with C++ type names
// (QString reads as str in Python): they give each function its __signature__ (an inspect.Signature)
// and the text of the TypeError for arguments that fit none of them.

#include "platform/pyside6/shiboken6/sbkpython.h"

namespace Shiboken {

// The texts of the type's functions, a null pointer after the last. 0, or -1 with a Python error.
LIBSHIBOKEN_API int InitSignatureStrings(PyTypeObject* type, const char* signatures[]);
// The texts of the module's own functions (possibly none), and the functions' texts made available to
// introspection.
LIBSHIBOKEN_API void FinishSignatureInitialization(PyObject* module, const char* signatures[]);
// Sets the TypeError of a call of `funcName` ("module.Type.function") with arguments that fit none of
// its signatures: `args` is the tuple of arguments or the one argument.
LIBSHIBOKEN_API void setErrorAboutWrongArguments(PyObject* args, const char* funcName);

} // namespace Shiboken
