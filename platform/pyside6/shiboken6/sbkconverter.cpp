/*
 * Keeps the conversions between C++ and Python as function pointers, one SbkConverter per type.
 * Callers reach a converter directly, by a registered C++ type name or through the Python type it
 * is attached to. Going to C++ takes two steps: a check picks the function that suits the object,
 * or null, and that function then writes the result. The second step may still fail, which shows
 * only as a pending Python error. The name map and the converters for int, bool and double are
 * created on first use.
 */
#include "platform/pyside6/shiboken6/sbkconverter.h"

#include "platform/pyside6/shiboken6/sbkobject.h"

#include <climits>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A null function pointer means that direction is not supported. The pairs hold the check first
// and the conversion second.
struct SbkConverter {
    PyTypeObject* pythonType = nullptr;
    CppToPythonFunc pointerToPython = nullptr;
    CppToPythonFunc copyToPython = nullptr;
    std::pair<IsConvertibleToCppFunc, PythonToCppFunc> toCppPointerConversion{nullptr, nullptr};
    // Tried in the order they were added, and the first check that accepts wins.
    std::vector<std::pair<IsConvertibleToCppFunc, PythonToCppFunc>> toCppConversions;
};

namespace Shiboken {
namespace Conversions {

namespace {

// Maps names to converters without owning them. Several names may lead to the same converter, such
// as "QMenu*" and "QMenu".
std::unordered_map<std::string, SbkConverter*>& Names() {
    static std::unordered_map<std::string, SbkConverter*> names;
    return names;
}

} // namespace

SbkConverter* createConverter(PyTypeObject* type, PythonToCppFunc toCppPointerConvFunc,
                              IsConvertibleToCppFunc toCppPointerCheckFunc,
                              CppToPythonFunc pointerToPythonFunc, CppToPythonFunc copyToPythonFunc) {
    auto* converter = new SbkConverter;
    converter->pythonType = type;
    converter->pointerToPython = pointerToPythonFunc;
    converter->copyToPython = copyToPythonFunc;
    // The pair has the check first, the reverse of the parameter order.
    converter->toCppPointerConversion = {toCppPointerCheckFunc, toCppPointerConvFunc};
    return converter;
}

// Makes a converter without pointer conversions: pointerToPython raises TypeError for it, and the
// pointer check answers null.
SbkConverter* createConverter(PyTypeObject* type, CppToPythonFunc toPythonFunc) {
    auto* converter = new SbkConverter;
    converter->pythonType = type;
    converter->copyToPython = toPythonFunc;
    return converter;
}

void deleteConverter(SbkConverter* converter) {
    // Every name of the converter has to go before it is deleted, or getConverter would return a
    // dangling pointer.
    std::erase_if(Names(), [converter](const auto& entry) { return entry.second == converter; });
    delete converter;
}

void addPythonToCppValueConversion(SbkConverter* converter, PythonToCppFunc pythonToCppFunc,
                                   IsConvertibleToCppFunc isConvertibleToCppFunc) {
    converter->toCppConversions.emplace_back(isConvertibleToCppFunc, pythonToCppFunc);
}

void registerConverterName(SbkConverter* converter, const char* typeName) {
    // A name registered again silently moves to the newer converter.
    Names()[typeName] = converter;
}

void unregisterConverterName(SbkConverter* converter, const char* typeName) {
    const auto it = Names().find(typeName);
    // Only the present holder can give up a name. If another converter has taken it over since,
    // the entry stays.
    if (it != Names().end() && it->second == converter)
        Names().erase(it);
}

// Names are compared exactly, so "QIcon*" is not found when only "QIcon" was registered. Null
// comes without a Python error.
SbkConverter* getConverter(const char* typeName) {
    const auto it = Names().find(typeName);
    return it == Names().end() ? nullptr : it->second;
}

PyTypeObject* getPythonTypeObject(const SbkConverter* converter) {
    return converter ? converter->pythonType : nullptr;
}

PyObject* pointerToPython(const SbkConverter* converter, const void* cppIn) {
    // Null becomes None before the converter is touched, so the type's own function gets a
    // non-null pointer from here.
    if (!cppIn)
        Py_RETURN_NONE;
    if (!converter->pointerToPython) {
        PyErr_SetString(PyExc_TypeError, "this type has no conversion of pointers to Python");
        return nullptr;
    }
    return converter->pointerToPython(cppIn);
}

// Unlike pointerToPython, there is no null test: cppIn must point to a live value of the
// converter's type.
PyObject* copyToPython(const SbkConverter* converter, const void* cppIn) {
    if (!converter->copyToPython) {
        PyErr_SetString(PyExc_TypeError, "this type has no conversion of values to Python");
        return nullptr;
    }
    return converter->copyToPython(cppIn);
}

namespace {

// Raises the TypeError for a missing converter, so the two overloads below only have to return
// null.
const SbkConverter* TypeConverter(PyTypeObject* type) {
    const SbkConverter* converter = ObjectType::getTypeConverter(type);
    if (!converter)
        PyErr_Format(PyExc_TypeError, "the type %s has no converter", type ? type->tp_name : "(null)");
    return converter;
}

} // namespace

PyObject* pointerToPython(PyTypeObject* type, const void* cppIn) {
    const SbkConverter* converter = TypeConverter(type);
    return converter ? pointerToPython(converter, cppIn) : nullptr;
}

PyObject* copyToPython(PyTypeObject* type, const void* cppIn) {
    const SbkConverter* converter = TypeConverter(type);
    return converter ? copyToPython(converter, cppIn) : nullptr;
}

// Null means that no conversion accepts the object. This function raises nothing itself, so a
// caller can go on to try another type.
PythonToCppFunc isPythonToCppValueConvertible(const SbkConverter* converter, PyObject* pyIn) {
    for (const auto& [check, convert] : converter->toCppConversions) {
        if (PythonToCppFunc f = check(pyIn))
            return f;
    }
    return nullptr;
}

// None gets no special treatment here, unlike in pythonToCppPointer, and goes to the check like
// any other object.
PythonToCppFunc isPythonToCppPointerConvertible(const SbkConverter* converter, PyObject* pyIn) {
    const auto check = converter->toCppPointerConversion.first;
    return check ? check(pyIn) : nullptr;
}

// Call this only for None or after isPythonToCppPointerConvertible has accepted the object, since
// the stored function is called without a null test.
void pythonToCppPointer(const SbkConverter* converter, PyObject* pyIn, void* cppOut) {
    if (pyIn == Py_None) {
        *static_cast<void**>(cppOut) = nullptr;
        return;
    }
    // A wrapper whose object is gone leaves cppOut unwritten with an error pending, so the caller
    // should initialise cppOut and look for the error.
    if (!Object::isValid(pyIn))
        return;
    converter->toCppPointerConversion.second(pyIn, cppOut);
}

// Tests types, not values: for int, [1, "a"] fails at the second item, while [2**40] passes and
// overflows only when converted. An empty list or tuple is accepted.
bool convertibleSequenceTypes(const SbkConverter* converter, PyObject* pyIn) {
    if (!PyList_Check(pyIn) && !PyTuple_Check(pyIn))
        return false;
    const Py_ssize_t size = PySequence_Fast_GET_SIZE(pyIn);
    PyObject** items = PySequence_Fast_ITEMS(pyIn);
    for (Py_ssize_t i = 0; i < size; ++i) {
        if (!isPythonToCppValueConvertible(converter, items[i]))
            return false;
    }
    return true;
}

namespace {

PyObject* IntToPython(const void* cppIn) {
    return PyLong_FromLong(*static_cast<const int*>(cppIn));
}
void PythonToInt(PyObject* pyIn, void* cppOut) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(pyIn, &overflow);
    if (overflow || value < INT_MIN || value > INT_MAX) {
        // Overflow is reported by Python without an exception, so one is raised here unless
        // another error is already pending. cppOut stays unwritten.
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
        return;
    }
    // -1 is both a valid value and the error mark, so the pending error decides.
    if (value == -1 && PyErr_Occurred())
        return;
    *static_cast<int*>(cppOut) = static_cast<int>(value);
}
PythonToCppFunc IsIntConvertible(PyObject* pyIn) {
    return PyLong_Check(pyIn) ? PythonToInt : nullptr;
}

PyObject* BoolToPython(const void* cppIn) {
    return PyBool_FromLong(*static_cast<const bool*>(cppIn));
}
// PyObject_IsTrue gives -1 on failure, and the comparison with 1 turns that into false.
void PythonToBool(PyObject* pyIn, void* cppOut) {
    *static_cast<bool*>(cppOut) = PyObject_IsTrue(pyIn) == 1;
}
// Plain ints count as well: 0 converts to false and 2 to true.
PythonToCppFunc IsBoolConvertible(PyObject* pyIn) {
    return PyBool_Check(pyIn) || PyLong_Check(pyIn) ? PythonToBool : nullptr;
}

PyObject* DoubleToPython(const void* cppIn) {
    return PyFloat_FromDouble(*static_cast<const double*>(cppIn));
}
void PythonToDouble(PyObject* pyIn, void* cppOut) {
    const double value = PyFloat_AsDouble(pyIn);
    // -1.0 alone is a valid number. An int too large for a double, such as 10**400, leaves an
    // error pending and cppOut unwritten.
    if (!(value == -1.0 && PyErr_Occurred()))
        *static_cast<double*>(cppOut) = value;
}
PythonToCppFunc IsDoubleConvertible(PyObject* pyIn) {
    return PyFloat_Check(pyIn) || PyLong_Check(pyIn) ? PythonToDouble : nullptr;
}

SbkConverter* Primitive(PyTypeObject* type, CppToPythonFunc toPython, PythonToCppFunc toCpp,
                        IsConvertibleToCppFunc check) {
    SbkConverter* converter = createConverter(type, toPython);
    addPythonToCppValueConversion(converter, toCpp, check);
    return converter;
}

} // namespace

// The three specialisations each keep one converter for the life of the program. The static
// pointer owns it, so callers must not pass it to deleteConverter.
template <>
SbkConverter* PrimitiveTypeConverter<int>() {
    static const std::unique_ptr<SbkConverter> converter(
        Primitive(&PyLong_Type, IntToPython, PythonToInt, IsIntConvertible));
    return converter.get();
}

template <>
SbkConverter* PrimitiveTypeConverter<bool>() {
    static const std::unique_ptr<SbkConverter> converter(
        Primitive(&PyBool_Type, BoolToPython, PythonToBool, IsBoolConvertible));
    return converter.get();
}

template <>
SbkConverter* PrimitiveTypeConverter<double>() {
    static const std::unique_ptr<SbkConverter> converter(
        Primitive(&PyFloat_Type, DoubleToPython, PythonToDouble, IsDoubleConvertible));
    return converter.get();
}

} // namespace Conversions
} // namespace Shiboken
