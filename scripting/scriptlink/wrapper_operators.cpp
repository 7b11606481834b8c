// Operators, comparison, length and items of wrapped values, each carried out by the script engine:
// comparisons and arithmetic by the value's script operators, items by its generics "get", "put" and
// "deleteItem" with indices from 1.

#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/strings.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/wrapper_slots.h"
#include "scripting/scriptlink/wrappers.h"

#include <climits>

namespace scriptlink {

namespace {

constexpr const char* kOutOfRange = "Index out of range";
constexpr const char* kAssignOutOfRange = "__setitem__ index is out of range";

// Both operands as script values, in Python's order; null with a Python error set on failure.
struct Operands {
    Value* a = nullptr;
    Value* b = nullptr;
};

Operands Converted(EvaluationScope& scope, PyObject* left, PyObject* right) {
    Operands o;
    // The right operand goes to slot 1 because callers pass the address of that slot as the
    // one-element argument array of the operator. They leave slot 2 for the result.
    scope.slot(0) = o.a = Dereferenced(FromPython(left, true, true, true));
    scope.slot(1) = o.b = Dereferenced(FromPython(right, true, true, true));
    return o;
}

// A binary script operator applied to the left operand with the right one as its argument.
PyObject* Arithmetic(PyObject* left, PyObject* right, const MCHAR* op, const char* message) {
    // Python calls a number slot when either operand has it, so in "5 - w" the wrapper is on the
    // right. This choice just decides which object EnterWrapper checks; the operands keep their
    // order, and the engine computes 5 - w, not w - 5.
    PyObject* self = PyObject_TypeCheck(left, &ZRSWrapperBase_Type) ||
                             PyObject_TypeCheck(left, &ZRSWrapperObjectSet_Type)
                         ? left
                         : right;
    if (!EnterWrapper(self))
        return nullptr;
    PyObject* result = nullptr;
    EvaluationScope scope(3);
    scope.Run([&] {
        const Operands o = Converted(scope, left, right);
        if (!o.a || !o.b)
            return;
        // Reads one argument, the right operand, from slot 1.
        Value* r = o.a->call_generic(op, &scope.slot(1), 1);
        scope.slot(2) = r;
        if (r)
            result = ToPython(r, false, true);
    });
    // An error already set, for example by a failed conversion, says more than the general message
    // and is kept. Raising here, instead of returning NotImplemented, also means that Python does
    // not go on to try the other operand's method.
    if (!result && !PyErr_Occurred())
        PyErr_SetString(PyExc_ArithmeticError, message);
    return result;
}

// The operator and its message are template arguments, so each instance is a plain function with
// the signature that a Python number slot needs.
template <const MCHAR* Op, const char* Message>
PyObject* BinarySlot(PyObject* left, PyObject* right) {
    return Guarded<PyObject*>(nullptr, [&] { return Arithmetic(left, right, Op, Message); });
}

// Named arrays, because a string literal cannot be used as a template argument.
constexpr MCHAR kPlus[] = u"+";
constexpr MCHAR kMinus[] = u"-";
constexpr MCHAR kTimes[] = u"*";
constexpr MCHAR kDivide[] = u"/";
constexpr MCHAR kPower[] = u"^";
constexpr char kAddError[] = "Error adding ZarnScript values";
constexpr char kSubtractError[] = "Error subtracting ZarnScript values";
constexpr char kMultiplyError[] = "Error multiplying ZarnScript values";
constexpr char kDivideError[] = "Error dividing ZarnScript values";
constexpr char kPowerError[] = "Error calculating ZarnScript power value";

// nb_power takes a third argument, so the two-operand function needs this adapter to fit the slot.
PyObject* Power(PyObject* left, PyObject* right, PyObject*) {
    return BinarySlot<kPower, kPowerError>(left, right);
}

// Computed as the value times -1 by the script operator "*", so a failure carries the
// multiplication message.
PyObject* Negative(PyObject* self) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        PyObject* minusOne = PyLong_FromLong(-1);
        if (!minusOne)
            return nullptr;
        PyObject* result = Arithmetic(self, minusOne, kTimes, kMultiplyError);
        Py_DECREF(minusOne);
        return result;
    });
}

// A script operation of the wrapped value alone; null with `message` as ArithmeticError when it fails.
template <class Work>
PyObject* Unary(PyObject* self, const char* message, Work&& work) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Value* held = EnterWrapper(self);
        if (!held)
            return nullptr;
        PyObject* result = nullptr;
        EvaluationScope scope(2);
        // The callbacks in this file that go through RunOnValue use slots from 1 up and leave slot
        // 0 alone. A new callback that stores more values needs a larger scope.
        RunOnValue(scope, held, [&](Value* v) { result = work(scope, v); });
        if (!result && !PyErr_Occurred())
            PyErr_SetString(PyExc_ArithmeticError, message);
        return result;
    });
}

PyObject* Absolute(PyObject* self) {
    return Unary(self, "Error calcuting ZarnScript absolute value", [](EvaluationScope& scope, Value* v) {
        Value* r = v->call_generic(u"abs", nullptr, 0);
        scope.slot(1) = r;
        return r ? ToPython(r, false, true) : nullptr;
    });
}

// The result is a plain number and not a script value, so no slot is filled; the same goes for
// ToFloat.
PyObject* ToInt(PyObject* self) {
    return Unary(self, "Error converting to int",
                 [](EvaluationScope&, Value* v) { return PyLong_FromLong(v->to_int()); });
}

PyObject* ToFloat(PyObject* self) {
    return Unary(self, "Error converting to float",
                 [](EvaluationScope&, Value* v) { return PyFloat_FromDouble(v->to_double()); });
}

// Without this slot Python would take the truth of a wrapper from its length, and a wrapped empty
// array would be false. With it, "if w:" asks whether there is a wrapper, not whether it has
// items.
int IsTrue(PyObject*) {
    return 1;
}

// The value's "count" as a number of items, or -1 when it has none (or reading it failed).
int CountOf(EvaluationScope& scope, Value* v, int slot) {
    QuietAccessors quiet;
    Value* count = v->_get_property(n_count);
    // The caller names the slot, so that the count does not overwrite another value in its scope.
    scope.slot(slot) = count;
    // Zero is a real, empty collection; -1 means that the size is unknown. Item treats the two
    // differently.
    return count ? count->to_int() : -1;
}

Py_ssize_t Length(PyObject* self) {
    return Guarded<Py_ssize_t>(-1, [&]() -> Py_ssize_t {
        Value* held = EnterWrapper(self);
        if (!held)
            return -1;
        // Starts at 0, so a count that could not be read gives length 0 unless a Python error is
        // set.
        int count = 0;
        EvaluationScope scope(2);
        RunOnValue(scope, held, [&](Value* v) { count = CountOf(scope, v, 1); });
        if (PyErr_Occurred())
            return -1;
        // A value without a count has length 0. Passing its -1 on would tell Python that an
        // exception is set when none is.
        return count > 0 ? count : 0;
    });
}

// The script index of a Python index (from 0) as an Integer from 1; null when it does not fit.
Value* ScriptIndex(Py_ssize_t i) {
    // INT_MAX itself is refused because adding 1 would overflow an int. Index 0 becomes 1, and
    // INT_MAX - 1 becomes INT_MAX, the largest that fits.
    if (i < 0 || i >= INT_MAX)
        return nullptr;
    return Integer::intern(static_cast<int>(i + 1));
}

// Reads one item by a Python index. With a known count the index is checked here before the engine
// is asked; without one, the engine's answer shows whether the item exists.
PyObject* Item(PyObject* self, Py_ssize_t i) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Value* held = EnterWrapper(self);
        if (!held)
            return nullptr;
        PyObject* result = nullptr;
        bool outOfRange = false;
        EvaluationScope scope(4);
        RunOnValue(scope, held, [&](Value* v) {
            int count = -1;
            // A failed read of the count is dealt with here, so that it does not end the whole
            // access. The count stays -1 and the item is still tried.
            try {
                count = CountOf(scope, v, 1);
            } catch (ZarnScriptException& e) {
                EvaluationScope::Process(e);
            }
            Py_ssize_t index = i;
            if (count >= 0) {
                // With a count of 3, index -1 becomes 2 and then script index 3, while -4 becomes
                // -1 and is out of range. With no count, a negative index stays negative and
                // ScriptIndex refuses it.
                if (index < 0)
                    index += count;
                if (index < 0 || index >= count) {
                    outOfRange = true;
                    return;
                }
            }
            scope.slot(2) = ScriptIndex(index);
            if (!scope.slot(2)) {
                outOfRange = true;
                return;
            }
            Value* item = v->get_vf(&scope.slot(2), 1);
            scope.slot(3) = item;
            // With a known count, undefined is a real element and gets converted; without one, it
            // is the sign that the items have ended.
            if (count < 0 && (!item || item == &undefined)) {
                outOfRange = true; // ends Python's walk over a sequence without a count
                return;
            }
            result = ToPython(item, false, true);
        });
        // The lambda just sets a flag, and the IndexError is raised after the evaluation has
        // ended.
        if (outOfRange) {
            PyErr_SetString(PyExc_IndexError, kOutOfRange);
            return nullptr;
        }
        if (!result && !PyErr_Occurred())
            PyErr_SetString(PyExc_IndexError, "Error getting ZarnScript value");
        return result;
    });
}

// Serves both assignment and deletion: Python passes a null x for "del w[i]". Success is 0, and
// failure is -1 with an exception set.
int AssignItem(PyObject* self, Py_ssize_t i, PyObject* x) {
    return Guarded(-1, [&]() -> int {
        Value* held = EnterWrapper(self);
        if (!held)
            return -1;
        bool done = false;
        EvaluationScope scope(4);
        RunOnValue(scope, held, [&](Value* v) {
            int count = 0;
            try {
                count = CountOf(scope, v, 1);
            } catch (ZarnScriptException& e) {
                EvaluationScope::Process(e);
            }
            Py_ssize_t index = i;
            // With a count of 3, index -1 becomes 2. With no count it stays negative and is
            // refused just below. Unlike in Item, the upper end is not compared with the count, so
            // an index past the last item reaches the value's own put.
            if (index < 0)
                index += count > 0 ? count : 0;
            scope.slot(2) = ScriptIndex(index);
            if (!scope.slot(2))
                return;
            Value* r;
            if (x) {
                scope.slot(3) = FromPython(x, true, false, true);
                // Passes two arguments starting at slot 2, the index and the new value, so the
                // value has to be in slot 3. Deletion passes the index alone.
                r = v->put_vf(&scope.slot(2), 2);
            } else {
                r = v->deleteItem_vf(&scope.slot(2), 1);
            }
            done = r != nullptr;
        });
        if (done)
            return 0;
        // Reached for a refused index, a null result and a failed conversion alike. The conversion
        // may have set an error of its own, which is kept.
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_IndexError, kAssignOutOfRange);
        return -1;
    });
}

// A Python int key as an index; false with IndexError `message` set when it does not fit.
bool IndexOf(PyObject* key, Py_ssize_t& index, const char* message) {
    index = PyLong_AsSsize_t(key);
    // -1 is both a valid index and the mark of a failure, so the error state decides which it is.
    if (index == -1 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError))
            return false;
        // An int such as 2**70 is too large for an index. It becomes an IndexError, which is what
        // a Python list raises for it, instead of an OverflowError.
        PyErr_Clear();
        PyErr_SetString(PyExc_IndexError, message);
        return false;
    }
    return true;
}

PyObject* Subscript(PyObject* self, PyObject* key) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        // Plain ints are positions and shift from 0-based to 1-based in Item, which enters the
        // wrapper itself. The exact check leaves out subclasses, so True is not position 1 but a
        // key like a string or a name.
        if (PyLong_CheckExact(key)) {
            Py_ssize_t index;
            return IndexOf(key, index, kOutOfRange) ? Item(self, index) : nullptr;
        }
        Value* held = EnterWrapper(self);
        if (!held)
            return nullptr;
        PyObject* result = nullptr;
        EvaluationScope scope(3);
        RunOnValue(scope, held, [&](Value* v) {
            // The key goes to the value's get as converted, with no shift and no range check.
            scope.slot(1) = FromPython(key, true, true, true);
            Value* item = v->get_vf(&scope.slot(1), 1);
            scope.slot(2) = item;
            if (item)
                result = ToPython(item, false, true);
        });
        if (!result && !PyErr_Occurred())
            PyErr_SetString(PyExc_IndexError, "Error getting ZarnScript value");
        return result;
    });
}

// A script global called with two arguments, in a scope of its own; null when there is no such global
// or the call failed (reported).
Value* CallGlobal(const MCHAR* name, Value* a, Value* b, EvaluationScope& outer, int slot) {
    // The scope is separate so that a failing function ends just this call. The caller's lambda
    // goes on and sees null.
    Value* result = nullptr;
    EvaluationScope scope(3);
    scope.Run([&] {
        Value* function = Dereferenced(globals->get(Name::intern(name)));
        if (!function)
            return;
        scope.slot(0) = function;
        scope.slot(1) = a;
        scope.slot(2) = b;
        // Both arguments are read from slot 1 on, so they have to be in neighbouring slots; the
        // function itself is in slot 0.
        result = function->apply(&scope.slot(1), 2);
        // The inner scope ends when this function returns, so the result is also stored in a slot
        // that belongs to the caller.
        outer.slot(slot) = result;
    });
    return result;
}

// Plain int keys go to AssignItem as positions. For other keys the value's put does the
// assignment, while deletion goes through two script globals that work on dictionaries.
int AssignSubscript(PyObject* self, PyObject* key, PyObject* x) {
    return Guarded(-1, [&]() -> int {
        if (PyLong_CheckExact(key)) {
            Py_ssize_t index;
            return IndexOf(key, index, kAssignOutOfRange) ? AssignItem(self, index, x) : -1;
        }
        Value* held = EnterWrapper(self);
        if (!held)
            return -1;
        bool done = false;
        EvaluationScope scope(4);
        RunOnValue(scope, held, [&](Value* v) {
            scope.slot(1) = FromPython(key, true, true, true);
            if (x) {
                scope.slot(2) = FromPython(x, true, false, true);
                // Takes the key from slot 1 and the new value from slot 2. What put returns is not
                // looked at: the assignment counts as done unless something throws, in which case
                // the next line is not reached.
                v->put_vf(&scope.slot(1), 2);
                done = true;
                return;
            }
            // The key's presence is asked first, so that deleting an absent key raises KeyError.
            // The second test is needed because CallGlobal gives null for a missing global, and
            // the deletion would otherwise count as done although nothing had run.
            if (CallGlobal(u"HasDictValue", v, scope.slot(1), scope, 2) == &true_value &&
                globals->get(Name::intern(u"RemoveDictValue"))) {
                CallGlobal(u"RemoveDictValue", v, scope.slot(1), scope, 3);
                done = true;
            }
        });
        if (done)
            return 0;
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_KeyError, "Missing key");
        return -1;
    });
}

} // namespace

// Tries the cheap answers first: operands that cannot be compared, then the same value on both
// sides. Only after those is the script operator called. Where the engine has no answer, the
// result is NotImplemented, and Python asks the other operand or decides itself.
PyObject* WrapperRichCompare(PyObject* self, PyObject* other, int op) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        if (!EnterWrapper(self))
            return nullptr;
        enum class Outcome { NotImplemented, True, False } outcome = Outcome::NotImplemented;
        EvaluationScope scope(3);
        scope.Run([&] {
            const Operands o = Converted(scope, self, other);
            if (!o.a)
                return;
            // Values that cannot be compared are simply unequal, so "==" is False and "!=" is
            // True. For "<" and the other orderings the outcome stays NotImplemented, which lets
            // Python raise its TypeError if the other side has no answer either.
            if (!o.b || !o.a->comparable(o.b)) {
                if (op == Py_EQ || op == Py_NE)
                    outcome = op == Py_EQ ? Outcome::False : Outcome::True;
                return;
            }
            // The same value on both sides is answered without the engine: "<=", "==" and ">=" are
            // True, the other three False.
            if (o.a == o.b) {
                if (op == Py_LE || op == Py_EQ || op == Py_GE)
                    outcome = Outcome::True;
                else if (op == Py_LT || op == Py_NE || op == Py_GT)
                    outcome = Outcome::False;
                return;
            }
            // Holding the operator as a member pointer lets one call, with one exception handler,
            // serve all six comparisons.
            Value* (Value::*compare)(Value**, int) = nullptr;
            switch (op) {
            case Py_LT: compare = &Value::lt_vf; break;
            case Py_LE: compare = &Value::le_vf; break;
            case Py_EQ: compare = &Value::eq_vf; break;
            case Py_NE: compare = &Value::ne_vf; break;
            case Py_GT: compare = &Value::gt_vf; break;
            case Py_GE: compare = &Value::ge_vf; break;
            default: return;
            }
            try {
                Value* r = (o.a->*compare)(&scope.slot(1), 1);
                scope.slot(2) = r;
                // Just the engine's true value counts as True; a result of another kind reads as
                // False.
                outcome = r == &true_value ? Outcome::True : Outcome::False;
            } catch (ZarnScriptException&) {
                // An operator the values lack: Python tries the other side, then says so itself.
            }
        });
        // For "w == 2**64" the conversion of the right side sets OverflowError. That error is
        // cleared, because NotImplemented must not be returned with an exception pending, and
        // Python then arrives at False. Errors of other kinds are passed on.
        if (PyErr_Occurred()) {
            // An operand with no script value (an int beyond 64 bits) compares as Python decides.
            if (!PyErr_ExceptionMatches(PyExc_OverflowError) && !PyErr_ExceptionMatches(PyExc_ValueError))
                return nullptr;
            PyErr_Clear();
            outcome = Outcome::NotImplemented;
        }
        switch (outcome) {
        case Outcome::True:
            Py_RETURN_TRUE;
        case Outcome::False:
            Py_RETURN_FALSE;
        default:
            Py_RETURN_NOTIMPLEMENTED;
        }
    });
}

PyNumberMethods wrapperNumberMethods = [] {
    // The empty braces set every slot to null, and Python takes a null slot as an operation that
    // the type does not have. "w // 2", for example, gets no support from this table.
    PyNumberMethods m{};
    m.nb_add = BinarySlot<kPlus, kAddError>;
    m.nb_subtract = BinarySlot<kMinus, kSubtractError>;
    m.nb_multiply = BinarySlot<kTimes, kMultiplyError>;
    m.nb_true_divide = BinarySlot<kDivide, kDivideError>;
    m.nb_power = Power;
    m.nb_negative = Negative;
    m.nb_absolute = Absolute;
    m.nb_bool = IsTrue;
    m.nb_int = ToInt;
    m.nb_float = ToFloat;
    return m;
}();

PySequenceMethods wrapperSequenceMethods = [] {
    PySequenceMethods m{};
    m.sq_length = Length;
    // These slots serve code that goes through Python's sequence functions. Subscripts written as
    // w[k] go to the mapping table, which Python looks at first.
    m.sq_item = Item;
    m.sq_ass_item = AssignItem;
    return m;
}();

PyMappingMethods wrapperMappingMethods = [] {
    PyMappingMethods m{};
    m.mp_length = Length;
    // Subscripts with any kind of key arrive here. Subscript passes plain ints on to Item, so both
    // tables give the same result for a position counted from the start.
    m.mp_subscript = Subscript;
    m.mp_ass_subscript = AssignSubscript;
    return m;
}();

} // namespace scriptlink
