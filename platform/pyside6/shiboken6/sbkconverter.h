#pragma once
// Converters between Python objects and C++ values, one per bound type, also found by the C++ type's
// name ("QList<int>"). A conversion to C++ is asked first whether it applies (which gives the function
// that does it), then done; a conversion that fails on the way leaves a Python error.

#include "platform/pyside6/shiboken6/sbkpython.h"

extern "C" {
struct SbkConverter;
}

using CppToPythonFunc = PyObject* (*)(const void* cppIn);
using PythonToCppFunc = void (*)(PyObject* pyIn, void* cppOut);
using IsConvertibleToCppFunc = PythonToCppFunc (*)(PyObject* pyIn);

namespace Shiboken {
namespace Conversions {

// A wrapper type's converter: pointers both ways, and copies to Python when the type is a value type.
LIBSHIBOKEN_API SbkConverter* createConverter(PyTypeObject* type, PythonToCppFunc toCppPointerConvFunc,
                                              IsConvertibleToCppFunc toCppPointerCheckFunc,
                                              CppToPythonFunc pointerToPythonFunc,
                                              CppToPythonFunc copyToPythonFunc = nullptr);
// A primitive or container type's converter: copies to Python; conversions to C++ are added.
LIBSHIBOKEN_API SbkConverter* createConverter(PyTypeObject* type, CppToPythonFunc toPythonFunc);
LIBSHIBOKEN_API void deleteConverter(SbkConverter* converter);
LIBSHIBOKEN_API void addPythonToCppValueConversion(SbkConverter* converter, PythonToCppFunc pythonToCppFunc,
                                                   IsConvertibleToCppFunc isConvertibleToCppFunc);

// Names: the last converter registered under a name is found by it.
LIBSHIBOKEN_API void registerConverterName(SbkConverter* converter, const char* typeName);
LIBSHIBOKEN_API void unregisterConverterName(SbkConverter* converter, const char* typeName);
LIBSHIBOKEN_API SbkConverter* getConverter(const char* typeName);
LIBSHIBOKEN_API PyTypeObject* getPythonTypeObject(const SbkConverter* converter);

// C++ to Python. A null pointer gives None.
LIBSHIBOKEN_API PyObject* pointerToPython(const SbkConverter* converter, const void* cppIn);
LIBSHIBOKEN_API PyObject* copyToPython(const SbkConverter* converter, const void* cppIn);
// The same through the converter a wrapper type keeps.
LIBSHIBOKEN_API PyObject* pointerToPython(PyTypeObject* type, const void* cppIn);
LIBSHIBOKEN_API PyObject* copyToPython(PyTypeObject* type, const void* cppIn);

// Python to C++: the function that converts, or null when the object does not convert.
LIBSHIBOKEN_API PythonToCppFunc isPythonToCppValueConvertible(const SbkConverter* converter, PyObject* pyIn);
LIBSHIBOKEN_API PythonToCppFunc isPythonToCppPointerConvertible(const SbkConverter* converter,
                                                                PyObject* pyIn);
LIBSHIBOKEN_API void pythonToCppPointer(const SbkConverter* converter, PyObject* pyIn, void* cppOut);

// True when `pyIn` is a list or tuple whose every item `converter` takes as a value.
LIBSHIBOKEN_API bool convertibleSequenceTypes(const SbkConverter* converter, PyObject* pyIn);

// The converters of the C++ primitive types: int (Python int within 32 bits, else OverflowError),
// bool, double.
template <typename T>
SbkConverter* PrimitiveTypeConverter();
template <>
LIBSHIBOKEN_API SbkConverter* PrimitiveTypeConverter<int>();
template <>
LIBSHIBOKEN_API SbkConverter* PrimitiveTypeConverter<bool>();
template <>
LIBSHIBOKEN_API SbkConverter* PrimitiveTypeConverter<double>();

} // namespace Conversions
} // namespace Shiboken
