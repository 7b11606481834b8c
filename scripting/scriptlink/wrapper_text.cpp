// The text and the hash of wrapped values.

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/zkernel/inode.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/text.h"
#include "scripting/scriptlink/wrapper_slots.h"
#include "scripting/scriptlink/wrappers.h"

#include <cstdint>

namespace scriptlink {

namespace {

PyObject* PyText(const WStr& text) {
    // The length is passed along instead of being measured up to a terminator. The result is a new
    // reference that the caller owns.
    PyObject* s = PyStringFromUtf16(text.data(), static_cast<std::size_t>(text.Length()));
    // Throwing ends the surrounding work at once, so callers can use the result without testing it
    // for null.
    if (!s)
        throw PythonErrorAlreadySet();
    return s;
}

// The text of the value; None after a script error.
PyObject* TextOf(Value* held) {
    // Declared outside the work because it has to outlast it. The scope has one slot, which
    // RunOnValue fills with the followed value.
    PyObject* result = nullptr;
    EvaluationScope scope(1);
    RunOnValue(scope, held, [&](Value* v) {
        if (v->tag == &Name_class) {
            // Names and strings hand over their characters directly and do not go through sprin1,
            // the printing used for the remaining kinds.
            result = PyText(static_cast<Name*>(v)->text());
        } else if (v->tag == &String_class) {
            result = PyText(static_cast<String*>(v)->text());
        } else if (v->tag == internal_class_tag(STRUCT_DEF_TAG)) {
            // A struct definition gets this fixed text, so its own printing is not run.
            result = PyText(WStr(u"<runtime.StructDef instance>"));
        } else {
            StringStream s;
            v->sprin1(&s);
            result = PyText(s.to_wstr());
        }
    });
    // Null without a Python error means that the script failed or that following the thunks led to
    // no value, in which case the work did not run. A pending Python error skips this and goes
    // back as null.
    if (!result && !PyErr_Occurred())
        Py_RETURN_NONE;
    return result;
}

// The hash of an unsigned 64-bit number, as Python hashes that integer.
Py_hash_t HashOfNumber(std::uint64_t n) {
    // The number is hashed through a real Python integer because Python reduces large integers.
    // PyObject_Hash returns -1 only with an error set, so its answer can be passed on as it is.
    PyObject* number = PyLong_FromUnsignedLongLong(n);
    if (!number)
        return -1;
    const Py_hash_t h = PyObject_Hash(number);
    Py_DECREF(number);
    return h;
}

} // namespace

PyObject* WrapperStr(PyObject* self) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Value* held = EnterWrapper(self);
        return held ? TextOf(held) : nullptr;
    });
}

PyObject* WrapperRepr(PyObject* self) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Value* held = EnterWrapper(self);
        if (!held)
            return nullptr;
        // Kept outside the block because it is needed after the scope has closed. The block ends
        // this scope before TextOf opens its own on the same held value.
        PyObject* classText = nullptr;
        {
            EvaluationScope scope(2);
            RunOnValue(scope, held, [&](Value* v) {
                Value* c = v->classOf_vf(nullptr, 0);
                // Slot 1 holds the class while sprin1 runs, next to the value in slot 0, hence a
                // scope of two.
                scope.slot(1) = c;
                StringStream s;
                c->sprin1(&s);
                classText = PyText(s.to_wstr());
            });
        }
        // The class text has no fallback, so its absence fails the whole repr. A value text lost
        // to a script error comes back from TextOf as None and is printed as such.
        if (!classText)
            return FailWith(PyExc_RuntimeError, "Error inspecting ZarnScript");
        PyObject* text = TextOf(held);
        // Each step runs only if the one before it succeeded, and Py_XDECREF below accepts the
        // nulls of skipped steps. The tuple takes references of its own, so both texts are still
        // released here. A class text A and a value text 7 give <A<7>>.
        PyObject* parts = text ? Py_BuildValue("(OO)", classText, text) : nullptr;
        PyObject* format = parts ? PyUnicode_FromString("<%s<%s>>") : nullptr;
        PyObject* result = format ? PyUnicode_Format(format, parts) : nullptr;
        Py_XDECREF(format);
        Py_XDECREF(parts);
        Py_XDECREF(text);
        Py_DECREF(classText);
        return result;
    });
}

Py_hash_t WrapperHash(PyObject* self) {
    return Guarded<Py_hash_t>(-1, [&]() -> Py_hash_t {
        Value* held = EnterWrapper(self);
        if (!held)
            return -1;
        // Starts as Failed, so work that does not run, or is cut short by a throw, is told apart
        // from a hash that was found.
        enum class Kind { Handle, Identity, Number, NoGlobal, Failed } kind = Kind::Failed;
        std::uint64_t number = 0;
        EvaluationScope scope(3);
        RunOnValue(scope, held, [&](Value* v) {
            // Nodes and other such objects hash by their animatable handle, so two wrappers of one
            // object hash alike without a script function being called.
            if (v->tag == &ZarnNode_class || v->_is_zarnobject()) {
                ReferenceTarget* object = v->tag == &ZarnNode_class ? v->to_node() : v->to_zarnobject();
                number = Animatable::GetHandleByAnim(object);
                kind = Kind::Handle;
                return;
            }
            // Looked up by name on each call, so a later change of the global takes effect. The
            // global may itself be a thunk, hence Dereferenced.
            Value* function = Dereferenced(globals->get(Name::intern(u"getHashValue")));
            if (!function) {
                kind = Kind::NoGlobal;
                return;
            }
            scope.slot(1) = function;
            Value* args[2] = {v, Integer::intern(0)};
            Value* result;
            {
                // The GIL is given up just for the script call and is back when the block ends,
                // before any Python function is used again. Nothing in this block may touch Python
                // objects.
                GilRelease released;
                result = function->apply(args, 2);
            }
            scope.slot(2) = result;
            // An array hashes by its address whatever the function answered, so changing its
            // elements leaves its hash alone. The address also serves when the function gives null
            // or undefined.
            if (v->tag == &Array_class || !result || result == &undefined) {
                number = reinterpret_cast<std::uintptr_t>(v);
                kind = Kind::Identity;
            } else {
                // Widened with its sign first: a result of -1 becomes 18446744073709551615, which
                // a 64-bit Python hashes to 7.
                number = static_cast<std::uint64_t>(static_cast<std::int64_t>(result->to_int()));
                kind = Kind::Number;
            }
        });
        switch (kind) {
        case Kind::NoGlobal:
            PyErr_SetString(PyExc_TypeError, "unable to find 'getHashValue' global zarnscript method");
            return -1;
        case Kind::Failed:
            // Python reads -1 as an error, so it is returned only with one pending. Otherwise the
            // hash is 0.
            return PyErr_Occurred() ? -1 : 0;
        default:
            return HashOfNumber(number);
        }
    });
}

} // namespace scriptlink
