// Iterating an object set: the members at the start, kept in a script array that a wrapper holds, so
// that the walk yields them even when script deletes members meanwhile.

#include "platform/ZARNScrpt/array.h"
#include "scripting/scriptlink/call_token.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/wrapper_slots.h"
#include "scripting/scriptlink/wrappers.h"

namespace scriptlink {

namespace {

struct ObjectSetIterator {
    PyObject_HEAD PyObject* snapshot; // a ZRSWrapperBase over the array of members, or null
    int next;                         // the member to give next, from 1; 0 once the walk has ended
};

// Keeps a bare pointer, so whoever makes it must hold the array in a slot for as long as the
// mapping runs.
class Collector : public ValueMapper {
public:
    explicit Collector(Array* into) : into_(into) {}
    void map(Value* element) override { into_->append(element); }

private:
    Array* into_;
};

PyObject* IterNext(PyObject* self) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        auto* it = reinterpret_cast<ObjectSetIterator*>(self);
        // Null with no Python error set is how an iterator reports its end. `next` stays 0 once
        // the walk is over, so further calls end here as well.
        if (it->next <= 0 || !it->snapshot)
            return nullptr;
        if (!CheckCallThread())
            return nullptr;
        Value* members = WrappedBaseValue(it->snapshot);
        PyObject* result = nullptr;
        EvaluationScope scope(1);
        const bool ran = scope.Run([&] {
            Value* member = (*static_cast<Array*>(members))[it->next - 1];
            // No length is kept; the first undefined element ends the walk.
            if (member == &undefined) {
                it->next = 0;
                return;
            }
            // Advanced before the conversion: if member 2 fails with a Python error, the next call
            // goes on with member 3 and does not repeat the failure.
            ++it->next;
            scope.slot(0) = member;
            result = ToPython(member, false, true);
        });
        if (!ran && !PyErr_Occurred())
            it->next = 0; // a script error ends the walk
        return result;
    });
}

void IterDealloc(PyObject* self) {
    Py_CLEAR(reinterpret_cast<ObjectSetIterator*>(self)->snapshot);
    // Matches PyObject_New in ObjectSetIter; the type takes no part in Python's cycle collection.
    PyObject_Free(self);
}

PyTypeObject MakeIteratorType() {
    PyTypeObject type{};
    // The zeroed struct lacks the reference count that the usual head macro would supply, so it is
    // set by hand.
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
    type.tp_name = "pyzrs.ZRSWrapperObjectSetIter";
    type.tp_basicsize = sizeof(ObjectSetIterator);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_iter = PyObject_SelfIter;
    type.tp_iternext = IterNext;
    type.tp_dealloc = IterDealloc;
    return type;
}

} // namespace

PyTypeObject ZRSWrapperObjectSetIter_Type = MakeIteratorType();

PyObject* ObjectSetIter(PyObject* self) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Value* held = EnterWrapper(self);
        if (!held)
            return nullptr;
        auto* it = PyObject_New(ObjectSetIterator, &ZRSWrapperObjectSetIter_Type);
        if (!it)
            return FailWith(PyExc_TypeError, "Could not allocate iterator");
        // PyObject_New initialises only the object header. Both fields need values before anything
        // can fail, because IterDealloc reads `snapshot`.
        it->snapshot = nullptr;
        it->next = 0;
        EvaluationScope scope(2);
        RunOnValue(scope, held, [&](Value* set) {
            auto* members = new Array(1);
            // Put in a slot before the mapping starts, so the array stays reachable while it
            // grows.
            scope.slot(1) = members;
            Collector collect(members);
            set->map(collect);
            // Without unrolling, the array is wrapped and not copied to a list, so the members
            // stay script values until IterNext converts them one by one.
            it->snapshot = ToPython(members, false, false);
            it->next = 1;
        });
        // Only a pending Python error makes this fail. If the work stopped without one, `next` is
        // still 0 and the caller gets an iterator that ends at once.
        if (PyErr_Occurred()) {
            Py_DECREF(it);
            return nullptr;
        }
        return reinterpret_cast<PyObject*>(it);
    });
}

} // namespace scriptlink
