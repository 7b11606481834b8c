/*
 * Wraps a C++ sequence container in a Python type whose methods work on the container itself, not
 * on a copy. createType builds the type from static tables, and each instance points to a private
 * object with the container, its ownership flag and the number of buffers handed out. Views show
 * the container's own memory, so operations that may move it go through change(), which refuses
 * while that number is not zero. Elements pass through ContainerValue in both directions, so an
 * element type needs a specialisation before the template can be used with it.
 */
#pragma once
// Opaque containers: a Python type over a C++ sequence container that Python code changes in place
// (QIntList over QList<int>). An instance made in Python owns a new empty container. Its methods are
// the container's: push_back/append, push_front/prepend, pop_back/removeLast, pop_front/removeFirst,
// clear, reserve, capacity, and data/constData, writable and read-only memory views of the elements;
// len(), [i] and [i] = v as for a list. While a memory view exists the container cannot change size.

#include "platform/pyside6/shiboken6/sbkpython.h"

#include <limits>
#include <new>
#include <string>

namespace Shiboken {

// Conversions of container elements; specialised per element type.
template <typename T>
struct ContainerValue;

template <>
struct ContainerValue<int> {
    // The buffer format code for a C int. It has to agree with the element type, since memory
    // views use it to decode the raw bytes.
    static constexpr const char* kFormat = "i";
    static PyObject* toPython(int value) { return PyLong_FromLong(value); }
    // False with a Python error (TypeError, OverflowError) when the object is no such value.
    static bool toCpp(PyObject* pyIn, int& out) {
        // Floats are refused, not truncated. A bool passes because it is a subclass of int, so
        // True is stored as 1.
        if (!PyLong_Check(pyIn)) {
            PyErr_Format(PyExc_TypeError, "an integer is required, not '%s'", Py_TYPE(pyIn)->tp_name);
            return false;
        }
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(pyIn, &overflow);
        // Two limits are tested: 2**70 does not even fit long long and sets overflow, while 2**31
        // fits there but exceeds the largest 32-bit int, 2147483647. Both raise OverflowError and
        // leave out untouched.
        if (overflow || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
            return false;
        }
        out = static_cast<int>(value);
        return true;
    }
};

template <typename SequenceContainer>
class ShibokenSequenceContainerPrivate {
public:
    using value_type = typename SequenceContainer::value_type;

    // The memory Python allocates for an instance. It arrives zeroed, so d is null until tpNew has
    // succeeded, and tpDealloc relies on that.
    struct Object {
        PyObject_HEAD ShibokenSequenceContainerPrivate* d;
    };

    SequenceContainer* m_list = nullptr;
    // Decides whether tpDealloc deletes the container. tpNew sets it for the container it creates.
    bool m_ownsList = false;
    // Buffers handed out by getBuffer and not yet released. Any value above zero blocks changes of
    // size.
    Py_ssize_t m_exports = 0;
    // A view's shape and stride; the size cannot change while one exists.
    Py_ssize_t m_shape = 0;
    // Elements lie next to each other, so the step is one element size. Shape and stride are kept
    // here because a Py_buffer only points to them and they must outlive the getBuffer call.
    Py_ssize_t m_stride = sizeof(value_type);

    // The type, named in full ("widgetglue.QIntList"); null with a Python error.
    static PyTypeObject* createType(const char* fullName) {
        // Static because the finished type goes on pointing to this table.
        static PyMethodDef methods[] = {
            {"push_back", reinterpret_cast<PyCFunction>(push<false>), METH_O, "Appends a value."},
            {"append", reinterpret_cast<PyCFunction>(push<false>), METH_O, "Appends a value."},
            {"push_front", reinterpret_cast<PyCFunction>(push<true>), METH_O, "Prepends a value."},
            {"prepend", reinterpret_cast<PyCFunction>(push<true>), METH_O, "Prepends a value."},
            {"pop_back", reinterpret_cast<PyCFunction>(popBack), METH_NOARGS, "Removes the last value."},
            {"removeLast", reinterpret_cast<PyCFunction>(popBack), METH_NOARGS, "Removes the last value."},
            {"pop_front", reinterpret_cast<PyCFunction>(popFront), METH_NOARGS, "Removes the first value."},
            {"removeFirst", reinterpret_cast<PyCFunction>(popFront), METH_NOARGS, "Removes the first value."},
            {"clear", reinterpret_cast<PyCFunction>(clear), METH_NOARGS, "Removes every value."},
            {"reserve", reinterpret_cast<PyCFunction>(reserve), METH_O, "Makes room for that many values."},
            {"capacity", reinterpret_cast<PyCFunction>(capacity), METH_NOARGS, "The room there is."},
            {"data", reinterpret_cast<PyCFunction>(data), METH_NOARGS, "A writable view of the values."},
            {"constData", reinterpret_cast<PyCFunction>(constData), METH_NOARGS,
             "A read-only view of the values."},
            {nullptr, nullptr, 0, nullptr},
        };
        static PyType_Slot slots[] = {
            {Py_tp_new, reinterpret_cast<void*>(tpNew)},
            {Py_tp_dealloc, reinterpret_cast<void*>(tpDealloc)},
            {Py_tp_methods, methods},
            {Py_sq_length, reinterpret_cast<void*>(sqLen)},
            {Py_sq_item, reinterpret_cast<void*>(sqGetItem)},
            {Py_sq_ass_item, reinterpret_cast<void*>(sqSetItem)},
            {Py_bf_getbuffer, reinterpret_cast<void*>(getBuffer)},
            {Py_bf_releasebuffer, reinterpret_cast<void*>(releaseBuffer)},
            {0, nullptr},
        };
        // The spec keeps a pointer into this string, so it has to outlive the call.
        static std::string name;
        name = fullName;
        // Without the base type flag, Python code cannot derive from this type.
        static PyType_Spec spec = {name.c_str(), sizeof(Object), 0, Py_TPFLAGS_DEFAULT, slots};
        return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
    }

private:
    // An unchecked cast: self must be an instance of the type made by createType.
    static ShibokenSequenceContainerPrivate* get(PyObject* self) {
        return reinterpret_cast<Object*>(self)->d;
    }

    static PyObject* tpNew(PyTypeObject* type, PyObject* args, PyObject* kwds) {
        if (PyTuple_GET_SIZE(args) > 0 || (kwds && PyDict_GET_SIZE(kwds) > 0)) {
            PyErr_Format(PyExc_TypeError, "%s() takes no arguments", type->tp_name);
            return nullptr;
        }
        PyObject* self = type->tp_alloc(type, 0);
        if (!self)
            return nullptr;
        auto* d = new (std::nothrow) ShibokenSequenceContainerPrivate;
        if (d) {
            d->m_list = new (std::nothrow) SequenceContainer;
            d->m_ownsList = true;
        }
        // d is not yet stored in self, so the decrement runs tpDealloc with a null d and nothing
        // is deleted twice.
        if (!d || !d->m_list) {
            delete d;
            Py_DECREF(self);
            return PyErr_NoMemory();
        }
        reinterpret_cast<Object*>(self)->d = d;
        return self;
    }

    static void tpDealloc(PyObject* self) {
        // Read before the instance is freed, because the type is still needed afterwards.
        PyTypeObject* type = Py_TYPE(self);
        if (auto* d = get(self)) {
            if (d->m_ownsList)
                delete d->m_list;
            delete d;
        }
        type->tp_free(self);
        // An instance of a type made from a spec holds a reference to that type. It is given back
        // last, as this may free the type.
        Py_DECREF(type);
    }

    static Py_ssize_t sqLen(PyObject* self) { return static_cast<Py_ssize_t>(get(self)->m_list->size()); }

    static PyObject* sqGetItem(PyObject* self, Py_ssize_t i) {
        auto* d = get(self);
        // Python has already added the length to a negative index: with 3 elements, [-1] arrives
        // as 2 and [-4] as -1, which fails here. The IndexError also ends a for loop over the
        // container.
        if (i < 0 || i >= static_cast<Py_ssize_t>(d->m_list->size())) {
            PyErr_SetString(PyExc_IndexError, "index out of bounds");
            return nullptr;
        }
        return ContainerValue<value_type>::toPython(d->m_list->at(i));
    }

    static int sqSetItem(PyObject* self, Py_ssize_t i, PyObject* value) {
        auto* d = get(self);
        if (i < 0 || i >= static_cast<Py_ssize_t>(d->m_list->size())) {
            PyErr_SetString(PyExc_IndexError, "index out of bounds");
            return -1;
        }
        // Python passes a null value for del c[i].
        if (!value) {
            PyErr_SetString(PyExc_TypeError, "items cannot be deleted; use the container's methods");
            return -1;
        }
        // Converting into a local first leaves the old element in place when the conversion fails.
        value_type v{};
        if (!ContainerValue<value_type>::toCpp(value, v))
            return -1;
        (*d->m_list)[i] = v;
        return 0;
    }

    // Size changes would move the memory a view shows.
    static bool resizable(ShibokenSequenceContainerPrivate* d) {
        if (d->m_exports == 0)
            return true;
        PyErr_SetString(PyExc_BufferError, "Existing exports of data: object cannot be re-sized");
        return false;
    }

    // The common path of the size-changing methods: check for views, run the change, return None.
    // A change that returns false must have set a Python error itself.
    template <typename Change>
    static PyObject* change(PyObject* self, Change change) {
        auto* d = get(self);
        if (!resizable(d))
            return nullptr;
        // Growing may run out of memory. The exception is turned into a MemoryError here because
        // it must not unwind through the interpreter's C frames.
        try {
            if (!change(*d->m_list))
                return nullptr;
        } catch (const std::bad_alloc&) {
            return PyErr_NoMemory();
        }
        Py_RETURN_NONE;
    }

    // The value is converted before change() looks for views, so a wrong type gives TypeError even
    // while a view exists.
    template <bool Front>
    static PyObject* push(PyObject* self, PyObject* value) {
        value_type v{};
        if (!ContainerValue<value_type>::toCpp(value, v))
            return nullptr;
        return change(self, [v](SequenceContainer& list) {
            Front ? list.push_front(v) : list.push_back(v);
            return true;
        });
    }
    // Popping from an empty container is undefined in C++, so the pops ask here first.
    static bool notEmpty(const SequenceContainer& list) {
        if (!list.empty())
            return true;
        PyErr_SetString(PyExc_IndexError, "the container is empty");
        return false;
    }
    static PyObject* popBack(PyObject* self, PyObject*) {
        // The comma turns the void pop into true, and && skips it when the container is empty.
        return change(self,
                      [](SequenceContainer& list) { return notEmpty(list) && (list.pop_back(), true); });
    }
    static PyObject* popFront(PyObject* self, PyObject*) {
        return change(self,
                      [](SequenceContainer& list) { return notEmpty(list) && (list.pop_front(), true); });
    }
    static PyObject* clear(PyObject* self, PyObject*) {
        return change(self, [](SequenceContainer& list) { return list.clear(), true; });
    }
    static PyObject* reserve(PyObject* self, PyObject* size) {
        if (!PyLong_Check(size)) {
            PyErr_Format(PyExc_TypeError, "reserve() takes an integer, not '%s'", Py_TYPE(size)->tp_name);
            return nullptr;
        }
        const Py_ssize_t n = PyLong_AsSsize_t(size);
        // -1 is also a valid argument, so only a pending error tells a failed conversion from
        // reserve(-1).
        if (n == -1 && PyErr_Occurred())
            return nullptr;
        // Keeps the size in bytes well inside Py_ssize_t. With 64-bit sizes and 4-byte elements,
        // 2**60 - 1 still passes and 2**60 raises MemoryError.
        if (n > static_cast<Py_ssize_t>(std::numeric_limits<Py_ssize_t>::max() / 2 / sizeof(value_type)))
            return PyErr_NoMemory();
        return change(self, [n](SequenceContainer& list) {
            // Zero and negative sizes change nothing and still return None.
            if (n > 0)
                list.reserve(n);
            return true;
        });
    }
    static PyObject* capacity(PyObject* self, PyObject*) {
        return PyLong_FromSsize_t(static_cast<Py_ssize_t>(get(self)->m_list->capacity()));
    }

    // Creating the view calls getBuffer, so the container's size is locked until the view is
    // released.
    static PyObject* data(PyObject* self, PyObject*) { return PyMemoryView_FromObject(self); }
    static PyObject* constData(PyObject* self, PyObject*) {
        PyObject* view = PyMemoryView_FromObject(self);
        if (!view)
            return nullptr;
        // The read-only view shares the first view's buffer, so dropping the first one does not
        // end the export.
        PyObject* readOnly = PyObject_CallMethod(view, "toreadonly", nullptr);
        Py_DECREF(view);
        return readOnly;
    }

    static int getBuffer(PyObject* self, Py_buffer* view, int flags) {
        auto* d = get(self);
        // Rewriting the shared shape cannot upset an older view, because the size has not changed
        // while that view exists. Three 4-byte ints give a shape of 3 and a len of 12.
        d->m_shape = static_cast<Py_ssize_t>(d->m_list->size());
        // For an implicitly shared container such as QList, non-const data() detaches first, so
        // writes through the view do not reach other copies.
        view->buf = d->m_list->data();
        // The view holds a reference to the instance, which keeps the memory alive after Python
        // drops its own.
        view->obj = Py_NewRef(self);
        view->len = d->m_shape * static_cast<Py_ssize_t>(sizeof(value_type));
        view->readonly = 0;
        view->itemsize = sizeof(value_type);
        view->format =
            (flags & PyBUF_FORMAT) ? const_cast<char*>(ContainerValue<value_type>::kFormat) : nullptr;
        view->ndim = 1;
        // PyBUF_STRIDES contains the PyBUF_ND bit, so the whole mask is compared. A plain bit test
        // would take a request for the shape alone as one for strides.
        view->shape = (flags & PyBUF_ND) == PyBUF_ND ? &d->m_shape : nullptr;
        view->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? &d->m_stride : nullptr;
        view->suboffsets = nullptr;
        view->internal = nullptr;
        ++d->m_exports;
        return 0;
    }
    // Balances one getBuffer. When the count is back at zero, the container may change size again.
    static void releaseBuffer(PyObject* self, Py_buffer*) { --get(self)->m_exports; }
};

} // namespace Shiboken
