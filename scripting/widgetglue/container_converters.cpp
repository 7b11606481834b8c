// The container conversions the bindings need, by name, and the opaque container QIntList.

#include "platform/pyside6/QtCore/pyside6_qtcore_python.h"
#include "platform/pyside6/shiboken6/sbkcontainer.h"
#include "scripting/widgetglue/widgetglue_python.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace widgetglue {

namespace {

// The element converters are reached through functions because a template argument must be a
// constant, while these pointers are known only at run time. They are fetched anew at each use.
SbkConverter* IntConverter() {
    return Shiboken::Conversions::PrimitiveTypeConverter<int>();
}
SbkConverter* QStringConverter() {
    return SbkPySide6_QtCoreTypeConverters[SBK_QSTRING_IDX];
}
SbkConverter* QVariantConverter() {
    return SbkPySide6_QtCoreTypeConverters[SBK_QVARIANT_IDX];
}

// One value by the converter; false with a Python error.
bool Convert(SbkConverter* converter, PyObject* pyIn, void* cppOut) {
    // Picks the conversion that fits this object, or null if there is none. cppOut must point to a
    // constructed object of the converter's type.
    PythonToCppFunc toCpp = Shiboken::Conversions::isPythonToCppValueConvertible(converter, pyIn);
    if (!toCpp) {
        PyErr_Format(PyExc_TypeError, "'%s' does not convert here", Py_TYPE(pyIn)->tp_name);
        return false;
    }
    toCpp(pyIn, cppOut);
    // The conversion returns nothing, so Python's error indicator is the only sign of failure. An
    // error already pending on entry would therefore count as a failure of this value.
    return !PyErr_Occurred();
}

// QList<T> and Python lists, each element by the element type's converter.
template <typename T, SbkConverter* (*Element)()>
struct ListConversion {
    static PyObject* toPython(const void* cppIn) {
        const auto& list = *static_cast<const QList<T>*>(cppIn);
        PyObject* result = PyList_New(list.size());
        for (qsizetype i = 0; result && i < list.size(); ++i) {
            PyObject* item = Shiboken::Conversions::copyToPython(Element(), &list[i]);
            if (!item) {
                // Frees the partly filled list along with the items placed so far; the slots not
                // yet filled are null, which a list accepts when it is freed.
                Py_CLEAR(result);
                break;
            }
            // The list takes over the reference to the item, so it is not released here.
            PyList_SET_ITEM(result, i, item);
        }
        return result;
    }
    // An element that fails to convert (an int out of range) leaves its error; the list stops there.
    static void toCpp(PyObject* pyIn, void* cppOut) {
        auto& list = *static_cast<QList<T>*>(cppOut);
        // The target may hold earlier elements, and they must not mix with the new ones.
        list.clear();
        const Py_ssize_t size = PySequence_Fast_GET_SIZE(pyIn);
        list.reserve(size);
        for (Py_ssize_t i = 0; i < size; ++i) {
            PyObject* item = PySequence_Fast_ITEMS(pyIn)[i];
            T value{};
            // For [1, 2, 2**40, 4] into QList<int> the third element fails, leaving 1 and 2 in the
            // list and the error set. Callers have to check the error, not the length.
            if (!Convert(Element(), item, &value))
                return;
            list.append(value);
        }
    }
    static PythonToCppFunc isConvertible(PyObject* pyIn) {
        // Tests without converting and returns the function to run later. A number of the right
        // type but out of range passes here and fails in toCpp.
        return Shiboken::Conversions::convertibleSequenceTypes(Element(), pyIn) ? toCpp : nullptr;
    }
};

// QMap<QString, QVariant> and Python dicts.
struct MapConversion {
    static PyObject* toPython(const void* cppIn) {
        const auto& map = *static_cast<const QMap<QString, QVariant>*>(cppIn);
        PyObject* result = PyDict_New();
        for (auto it = map.cbegin(); result && it != map.cend(); ++it) {
            PyObject* key = Shiboken::Conversions::copyToPython(QStringConverter(), &it.key());
            PyObject* value =
                key ? Shiboken::Conversions::copyToPython(QVariantConverter(), &it.value()) : nullptr;
            // A null value stands for a failed key as well, since the value is not tried without
            // one. Clearing the result also ends the loop.
            if (!value || PyDict_SetItem(result, key, value) < 0)
                Py_CLEAR(result);
            // Unlike the list's slots, a dict takes references of its own, so both are released
            // whether or not the insertion worked.
            Py_XDECREF(value);
            Py_XDECREF(key);
        }
        return result;
    }
    static void toCpp(PyObject* pyIn, void* cppOut) {
        auto& map = *static_cast<QMap<QString, QVariant>*>(cppOut);
        map.clear();
        PyObject *key, *value;
        Py_ssize_t pos = 0;
        // The key and value are borrowed from the dict and are not released here.
        while (PyDict_Next(pyIn, &pos, &key, &value)) {
            QString name;
            QVariant item;
            // As with lists, a failure stops at once: the entries before it stay in the map and
            // the error stays set.
            if (!Convert(QStringConverter(), key, &name) || !Convert(QVariantConverter(), value, &item))
                return;
            // QMap orders by key, so the dict's insertion order is lost: {"b": 1, "a": 2} comes
            // back with a before b.
            map.insert(name, item);
        }
    }
    static PythonToCppFunc isConvertible(PyObject* pyIn) {
        if (!PyDict_Check(pyIn))
            return nullptr;
        PyObject *key, *value;
        Py_ssize_t pos = 0;
        while (PyDict_Next(pyIn, &pos, &key, &value)) {
            // One unsuitable entry refuses the whole dict, while an empty dict is accepted. Keys
            // must be str or a subclass of it, whatever else the QString converter might take.
            if (!PyUnicode_Check(key) ||
                !Shiboken::Conversions::isPythonToCppValueConvertible(QVariantConverter(), value))
                return nullptr;
        }
        return toCpp;
    }
};

// Indexed by the same constants as the converter table, so the order must follow them. A new
// converter needs its name at its own index.
const char* const kNames[SBK_widgetglue_CONVERTERS_IDX_COUNT] = {"QList<int>", "QList<QVariant>",
                                                                 "QList<QString>", "QMap<QString,QVariant>"};

// Builds one two-way converter: toPython is given at creation, and toCpp is added with the test
// that decides whether it applies. The one index selects both the registered name and the table
// entry, so a wrong index would misplace both.
template <typename Conversion>
SbkConverter* Create(PyTypeObject* pythonType, int index) {
    SbkConverter* converter = Shiboken::Conversions::createConverter(pythonType, Conversion::toPython);
    Shiboken::Conversions::addPythonToCppValueConversion(converter, Conversion::toCpp,
                                                         Conversion::isConvertible);
    Shiboken::Conversions::registerConverterName(converter, kNames[index]);
    SbkwidgetglueTypeConverters[index] = converter;
    return converter;
}

} // namespace

void CreateContainerConverters() {
    // Three converters share the Python list type, so the element type is told by index and name,
    // not by the Python type. The element converters are not fetched here but at the first
    // conversion or test.
    Create<ListConversion<int, IntConverter>>(&PyList_Type, SBK_WIDGETGLUE_QLIST_INT_IDX);
    Create<ListConversion<QVariant, QVariantConverter>>(&PyList_Type, SBK_WIDGETGLUE_QLIST_QVARIANT_IDX);
    Create<ListConversion<QString, QStringConverter>>(&PyList_Type, SBK_WIDGETGLUE_QLIST_QSTRING_IDX);
    Create<MapConversion>(&PyDict_Type, SBK_WIDGETGLUE_QMAP_QSTRING_QVARIANT_IDX);
}

void DeleteContainerConverters() {
    // Taken by reference so that the table entry itself is nulled. Entries never created are
    // skipped, and a second call finds nothing left to delete.
    for (SbkConverter*& converter : SbkwidgetglueTypeConverters) {
        if (converter)
            Shiboken::Conversions::deleteConverter(converter);
        converter = nullptr;
    }
}

PyTypeObject* IntroduceQIntList(PyObject* module) {
    PyTypeObject* type =
        Shiboken::ShibokenSequenceContainerPrivate<QList<int>>::createType("widgetglue.QIntList");
    if (!type)
        return nullptr;
    // PyModule_AddObject takes over a reference on success, so the module gets one of its own and
    // the returned pointer stays valid.
    Py_INCREF(type);
    if (PyModule_AddObject(module, "QIntList", reinterpret_cast<PyObject*>(type)) < 0) {
        // On failure the module has taken nothing, so the reference added above and the one from
        // createType are both given back.
        Py_DECREF(type);
        Py_DECREF(type);
        return nullptr;
    }
    return type;
}

} // namespace widgetglue
