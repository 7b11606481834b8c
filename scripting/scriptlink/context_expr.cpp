/*
 * Implements the Python type behind four ZarnScript contexts: a time, a level, an undo step and
 * suspended undo recording. Calling an instance enters its context; destroying the instance on the
 * thread that entered leaves the entries it still has, so a context ends with the object's last
 * reference. The first three save the thread's previous value on a list in the Python thread
 * dictionary and then change the engine's thread-local state, while suspended recording is one
 * count over all threads. Entries must be left in reverse order, or the saved values go back to
 * the wrong place.
 */
#include "scripting/scriptlink/context_expr.h"

#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/scene_names.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/ZARNScrpt/time_context.h"
#include "platform/win/services/synch.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/py_ref.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/text.h"
#include "scripting/scriptlink/wrappers.h"

#include <climits>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace scriptlink {

namespace {

// The numbers are also the keys of the per-thread states and the indices of kKindNames, so both
// orders must stay the same.
enum Kind { kAtTime = 0, kAtLevel = 1, kUndoOn = 2, kUndoOff = 3 };
constexpr const char* kKindNames[] = {"attime", "atlevel", "undoon", "undooff"};

// The same instance may be called several times; entered tells the destructor how often to leave.
struct ContextExpr {
    PyObject_HEAD int kind;
    int entered;   // entries this instance made and has not left
    DWORD thread;  // the thread it entered on
};

// Open `undooff` contexts over all threads; the recorder is suspended while there is one.
std::mutex g_undoOffMutex;
int g_undoOffDepth = 0;


// The thread's "_contextexpr" dictionary (borrowed), made with its kind table on first use.
PyObject* ThreadContexts() {
    PyObject* threadDict = PyThreadState_GetDict();
    if (!threadDict)
        return FailWith(PyExc_RuntimeError, "no Python thread state");
    PyObject* contexts = PyDict_GetItemString(threadDict, "_contextexpr");
    if (contexts)
        return contexts;
    PyRef made(PyDict_New());
    PyRef kinds(PyDict_New());
    if (!made.o || !kinds.o)
        return nullptr;
    for (int k = 0; k < 4; ++k) {
        if (PyDict_GetItemString(kinds.o, kKindNames[k]))
            PyDict_DelItemString(kinds.o, kKindNames[k]);
        PyRef number(PyLong_FromLong(k));
        if (!number.o || PyDict_SetItemString(kinds.o, kKindNames[k], number.o) < 0)
            return nullptr;
    }
    // The kind table sits under a text key and the states under number keys in the same
    // dictionary, so they cannot collide.
    if (PyDict_SetItemString(made.o, "_contextexpr_type", kinds.o) < 0 ||
        PyDict_SetItemString(threadDict, "_contextexpr", made.o) < 0)
        return nullptr;
    return made.o; // the thread dictionary holds it now
}

// The kind's state dictionary of this thread (borrowed); made when absent and `make`. Null without an
// error when absent.
PyObject* KindState(int kind, bool make) {
    PyObject* contexts = ThreadContexts();
    if (!contexts || !PyDict_Check(contexts))
        return nullptr;
    PyRef key(PyLong_FromLong(kind));
    if (!key.o)
        return nullptr;
    if (PyObject* state = PyDict_GetItem(contexts, key.o))
        return state;
    if (!make)
        return nullptr;
    PyRef state(PyDict_New());
    if (!state.o || PyDict_SetItem(contexts, key.o, state.o) < 0)
        return nullptr;
    return state.o;
}

// Called when the last entry was popped or none was found, so that the next entry starts with a
// fresh list. Leaving has no caller to report to, so any error is cleared.
void DropKindState(int kind) {
    PyObject* contexts = ThreadContexts();
    PyRef key(PyLong_FromLong(kind));
    if (contexts && PyDict_Check(contexts) && key.o && PyDict_GetItem(contexts, key.o))
        PyDict_DelItem(contexts, key.o);
    PyErr_Clear();
}

// The list under `name` in the state (borrowed), made when absent; null with an error when it is not
// a list.
PyObject* StackOf(PyObject* state, const char* name, bool& made) {
    made = false;
    if (PyObject* stack = PyDict_GetItemString(state, name)) {
        if (!PyList_Check(stack))
            return FailWith(PyExc_RuntimeError, "a ZarnScript context stack was replaced");
        return stack;
    }
    PyRef stack(PyList_New(0));
    if (!stack.o || PyDict_SetItemString(state, name, stack.o) < 0)
        return nullptr;
    // EnterTime uses this to tell the outermost entry from nested ones.
    made = true;
    return stack.o;
}

// Takes the stack's last entry (a new reference); null when the stack is absent or empty. `emptied`
// tells whether it held that one entry only.
PyObject* PopEntry(PyObject* state, const char* name, bool& emptied) {
    emptied = false;
    PyObject* stack = state ? PyDict_GetItemString(state, name) : nullptr;
    if (!stack || !PyList_Check(stack) || PyList_GET_SIZE(stack) == 0)
        return nullptr;
    const Py_ssize_t last = PyList_GET_SIZE(stack) - 1;
    // The own reference is taken before the slice is deleted, because the deletion drops the
    // list's reference and could free the entry.
    PyObject* entry = Py_NewRef(PyList_GET_ITEM(stack, last));
    PyList_SetSlice(stack, last, last + 1, nullptr);
    emptied = last == 0;
    return entry;
}

// --- The thread's engine state ---

// The saved form of a level or a label: a wrapper of the value (kept from the collector while saved),
// or None.
PyObject* Saved(Value* v) {
    if (!v)
        Py_RETURN_NONE;
    EvaluationScope scope(1);
    PyObject* saved = nullptr;
    scope.Run([&] {
        scope.slot(0) = v;
        // Strings are saved as plain Python strings and other values as wrappers; Restored tells
        // the two apart by these types.
        saved = v->tag == &String_class ? ToPython(v, false, true) : NewWrapper(v, false);
    });
    return saved;
}

// The value a saved form stands for; null for None or anything else.
Value* Restored(PyObject* saved) {
    if (PyUnicode_CheckExact(saved)) {
        WStr text;
        if (!Utf16FromPyString(saved, text)) {
            PyErr_Clear();
            return nullptr;
        }
        // SetRoot has entered the engine and opened an allocation frame by the time this string is
        // made.
        return new String(std::move(text));
    }
    if (Py_TYPE(saved) == &ZRSWrapperBase_Type)
        return reinterpret_cast<ZRSWrapper*>(saved)->value;
    return nullptr;
}

// Sets a root of the thread's engine state (its level or undo label) under the engine lock.
void SetRoot(Value* ZarnScript_TLS::*field, PyObject* saved) {
    EngineEntry engine;
    ScopedAllocFrame frame;
    // A null saved, as LeaveUndo passes when nothing could be popped, clears the root just as None
    // does.
    init_thread_locals()->*field = saved ? Restored(saved) : nullptr;
}

// --- Entering ---

bool EnterTime(ContextExpr* self, PyObject* argument) {
    const double frames = PyFloat_AsDouble(argument);
    // -1.0 is a valid frame as well as the error result, so only the error indicator decides.
    if (frames == -1.0 && PyErr_Occurred())
        return false;
    // Has to come before the range test: a NaN compares false with both limits and would reach the
    // cast to int.
    if (!std::isfinite(frames)) {
        PyErr_Format(PyExc_ValueError, "attime needs a finite frame, got %R", argument);
        return false;
    }
    // Cut toward zero: at 160 ticks per frame, frame 2.51 is 401.6 and becomes 401, and frame
    // -0.51 is -81.6 and becomes -81.
    const double ticks = std::trunc(GetTicksPerFrame() * frames);
    if (ticks < INT_MIN || ticks > INT_MAX) {
        PyErr_Format(PyExc_OverflowError, "attime: frame %R lies outside the host's time", argument);
        return false;
    }
    PyObject* state = KindState(kAtTime, true);
    if (!state)
        return false;
    if (!PyDict_Check(state))
        return true;
    ZarnScript_TLS* tls = init_thread_locals();
    bool made;
    PyObject* stack = StackOf(state, "timeStack", made);
    if (!stack)
        return false;
    // Kept by the outermost entry only. A nested entry would save the 1 set below, and the thread
    // would never get its original setting back.
    if (made && PyDict_SetItemString(state, "restore_use_time_context",
                                     tls->useTimeContext ? Py_True : Py_False) < 0)
        return false;
    // The steps that can fail come before the thread's time is touched. From time 0, entering
    // frames 10 and 20 at 160 ticks leaves 0 and 1600 on the stack; leaving twice sets 1600 and
    // then 0.
    PyRef previous(PyLong_FromLong(tls->currentTime));
    if (!previous.o || PyList_Append(stack, previous.o) < 0)
        return false;
    tls->useTimeContext = 1;
    tls->currentTime = static_cast<int>(ticks);
    ++self->entered;
    return true;
}

// The level a path ("/parent/child", names matched as patterns) or a name stands for; null for none.
INode* LevelNode(const WStr& argument) {
    const std::u16string& text = argument.str();
    // Without a leading slash the whole text is one name, looked up in the scene's name cache and
    // not along the hierarchy.
    if (text.empty() || text[0] != u'/')
        return SceneNodeByNameCache::GetInst().GetSceneNodeByName(argument.data(), false, false);
    INode* node = GetCOREInterface()->GetRootNode();
    std::size_t at = 1;
    // For "/a/b" the first round takes "a" from position 1 and moves on to 3, the second takes "b"
    // and ends. The position may equal the length, so a path ending in a slash looks for one more
    // child, with an empty pattern.
    while (at <= text.size() && at > 0) {
        const std::size_t slash = text.find(u'/', at);
        const std::u16string part = text.substr(at, slash == std::u16string::npos ? std::u16string::npos : slash - at);
        INode* next = nullptr;
        // The first matching child wins and there is no going back: if a later sibling matches
        // too, its children are not searched.
        for (int i = 0; i < node->NumberOfChildren() && !next; ++i)
            if (zarn_node_name_match(node->GetChildNode(i)->GetName(), part.c_str(), false))
                next = node->GetChildNode(i);
        if (!next)
            return nullptr;
        node = next;
        if (slash == std::u16string::npos)
            break;
        at = slash + 1;
    }
    return node->IsRootNode() ? nullptr : node;
}

bool EnterLevel(ContextExpr* self, PyObject* argument) {
    PyObject* state = KindState(kAtLevel, true);
    if (!state)
        return false;
    if (!PyDict_Check(state)) {
        PyErr_SetString(PyExc_RuntimeError, "the atlevel context state was replaced");
        return false;
    }
    bool made;
    PyObject* stack = StackOf(state, "levelStack", made);
    if (!stack)
        return false;
    PyRef previous(Saved(init_thread_locals()->currentLevel));
    if (!previous.o || PyList_Append(stack, previous.o) < 0)
        return false;
    // Counted as soon as the old level is on the stack, before the lookup that may still fail. The
    // destructor then pops that entry, and the stack stays in step with the instances.
    ++self->entered;
    WStr text;
    if (!Utf16FromPyString(argument, text))
        return false;
    bool found = false;
    EvaluationScope scope(1);
    scope.Run([&] {
        if (INode* node = LevelNode(text)) {
            scope.slot(0) = ZarnNode::intern(node);
            init_thread_locals()->currentLevel = scope.slot(0);
            found = true;
        }
    });
    // An error raised during the lookup is passed on as it is; the message below is for a path
    // that simply matched nothing.
    if (found || PyErr_Occurred())
        return found;
    PyErr_Format(PyExc_RuntimeError, "Can not find such a level by path \"%s\"", text.ToUTF8().c_str());
    return false;
}

bool EnterUndo(ContextExpr* self, PyObject* argument) {
    PyObject* state = KindState(kUndoOn, true);
    if (!state)
        return false;
    if (!PyDict_Check(state))
        return true;
    bool made;
    PyObject* stack = StackOf(state, "labelStack", made);
    if (!stack)
        return false;
    PyRef previous(Saved(init_thread_locals()->currentUndoLabel));
    if (!previous.o || PyList_Append(stack, previous.o) < 0)
        return false;
    // The new label has to be in place for the whole undo step, because LeaveUndo reads it from
    // the thread state when it accepts the step.
    SetRoot(&ZarnScript_TLS::currentUndoLabel, argument);
    {
        EngineEntry engine;
        theHold.Begin();
    }
    // Raised only after Begin, so that each counted entry stands for one open undo step that must
    // be accepted or cancelled.
    ++self->entered;
    return true;
}

bool EnterUndoOff(ContextExpr* self) {
    if (!KindState(kUndoOff, true))
        return false;
    // The engine lock comes first and the mutex second, as in LeaveUndoOff. Taking them in
    // opposite orders could leave two threads waiting for each other.
    EngineEntry engine;
    std::lock_guard guard(g_undoOffMutex);
    // Only the step from 0 to 1 suspends. With two contexts open on two threads the depth is 2
    // after a single Suspend, and the one Resume comes when the second of them leaves.
    if (g_undoOffDepth == 0)
        theHold.Suspend();
    ++g_undoOffDepth;
    ++self->entered;
    return true;
}

// --- Leaving: one entry each ---

void LeaveTime() {
    PyObject* state = KindState(kAtTime, false);
    if (!state || !PyDict_Check(state))
        return;
    ZarnScript_TLS* tls = init_thread_locals();
    bool emptied;
    PyRef previous(PopEntry(state, "timeStack", emptied));
    if (!previous.o) {
        DropKindState(kAtTime);
        return;
    }
    const long t = PyLong_AsLong(previous.o);
    // -1 is also a valid tick, so a saved -1 without an error goes on to the next branch and is
    // restored.
    if (t == -1 && PyErr_Occurred())
        PyErr_Clear();
    else if (t >= INT_MIN && t <= INT_MAX)
        tls->currentTime = static_cast<int>(t);
    // While outer entries remain, the thread keeps using its time context; the original flag
    // returns only with the outermost entry.
    if (emptied) {
        PyObject* restore = PyDict_GetItemString(state, "restore_use_time_context");
        tls->useTimeContext = restore == Py_True ? 1 : 0;
        DropKindState(kAtTime);
    }
}

void LeaveLevel() {
    PyObject* state = KindState(kAtLevel, false);
    if (!state || !PyDict_Check(state))
        return;
    bool emptied;
    PyRef previous(PopEntry(state, "levelStack", emptied));
    if (!previous.o) {
        DropKindState(kAtLevel);
        return;
    }
    // The popped entry is held until the function ends, so a wrapped level stays referenced while
    // it becomes the thread's level again.
    SetRoot(&ZarnScript_TLS::currentLevel, previous.o);
    if (emptied)
        DropKindState(kAtLevel);
}

// Ends the undo level: accepted under the current label, or, when `cancel`, abandoned.
void LeaveUndo(bool cancel) {
    PyObject* state = KindState(kUndoOn, false);
    if (!state || !PyDict_Check(state))
        return;
    // The stack is only looked at here, not popped: an empty one means that there is no undo step
    // of this thread to end, and theHold must not be touched.
    PyObject* stack = PyDict_GetItemString(state, "labelStack");
    if (!stack || !PyList_Check(stack) || PyList_GET_SIZE(stack) == 0) {
        DropKindState(kUndoOn);
        return;
    }
    {
        EngineEntry engine;
        // The step ends before the old label comes back, since accepting needs the label that
        // belongs to this step. A missing label gives an empty name.
        if (cancel) {
            theHold.Cancel();
        } else {
            Value* label = init_thread_locals()->currentUndoLabel;
            theHold.Accept(label ? label->to_string() : u"");
        }
    }
    bool emptied;
    PyRef previous(PopEntry(state, "labelStack", emptied));
    SetRoot(&ZarnScript_TLS::currentUndoLabel, previous.o);
    if (emptied)
        DropKindState(kUndoOn);
}

void LeaveUndoOff() {
    EngineEntry engine;
    std::lock_guard guard(g_undoOffMutex);
    // Tested before the count goes down, so 1 means the last open context.
    if (g_undoOffDepth == 1)
        theHold.Resume();
    // The depth can already be 0 when ResumeSuspendedUndo ran while contexts were open; leaving
    // them then does nothing.
    if (g_undoOffDepth > 0)
        --g_undoOffDepth;
}

// Leaves one entry but does not lower the instance's count; the destructor's loop does that.
void LeaveOnce(int kind) {
    switch (kind) {
    case kAtTime:
        LeaveTime();
        break;
    case kAtLevel:
        LeaveLevel();
        break;
    case kUndoOn:
        LeaveUndo(false);
        break;
    default:
        LeaveUndoOff();
        break;
    }
}

// --- The type ---

PyObject* ContextNew(PyTypeObject* type, PyObject*, PyObject*) {
    auto* self = reinterpret_cast<ContextExpr*>(type->tp_alloc(type, 0));
    if (self) {
        // tp_alloc hands out zeroed memory, in which kind 0 would already mean attime. With -1,
        // ContextCall refuses an object whose init has not succeeded.
        self->kind = -1;
        self->entered = 0;
        self->thread = 0;
    }
    return reinterpret_cast<PyObject*>(self);
}

int ContextInit(PyObject* object, PyObject* args, PyObject* kwargs) {
    return Guarded(-1, [&]() -> int {
        auto* self = reinterpret_cast<ContextExpr*>(object);
        // Python code can call __init__ again. A new kind with entries still open would make the
        // destructor leave the wrong kind of context.
        if (self->entered > 0) {
            PyErr_SetString(PyExc_RuntimeError, "a ZarnScript context that was entered cannot change its kind");
            return -1;
        }
        if (!PyTuple_Check(args) || PyTuple_GET_SIZE(args) != 1 || (kwargs && PyDict_Size(kwargs) > 0)) {
            PyErr_SetString(PyExc_TypeError, "__ContextExpr takes exactly one argument: the context's kind");
            return -1;
        }
        const char* name = PyUnicode_AsUTF8(PyTuple_GET_ITEM(args, 0));
        if (!name)
            return -1;
        PyObject* contexts = ThreadContexts();
        PyObject* kinds = contexts && PyDict_Check(contexts) ? PyDict_GetItemString(contexts, "_contextexpr_type")
                                                             : nullptr;
        PyObject* number = kinds && PyDict_Check(kinds) ? PyDict_GetItemString(kinds, name) : nullptr;
        // An unknown name, a missing table and an entry that is not an integer all end as a number
        // outside 0 to 3 and get the same ValueError.
        const long kind = number && PyLong_Check(number) ? PyLong_AsLong(number) : -1;
        if (kind < 0 || kind > 3) {
            PyErr_Clear();
            PyErr_Format(PyExc_ValueError, "unknown ZarnScript context '%s'", name);
            return -1;
        }
        self->kind = static_cast<int>(kind);
        return 0;
    });
}

PyObject* ContextCall(PyObject* object, PyObject* args, PyObject*) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        auto* self = reinterpret_cast<ContextExpr*>(object);
        if (!PyTuple_Check(args))
            return FailWith(PyExc_TypeError, "a ZarnScript context is called with a tuple of arguments");
        if (self->kind < 0 || self->kind > 3)
            return FailWith(PyExc_RuntimeError, "this ZarnScript context has no kind");
        // The saved values lie in the dictionary of the thread that entered, and the instance
        // remembers one thread only, so its entries cannot be spread over several.
        if (self->entered > 0 && self->thread != GetCurrentThreadId())
            return FailWith(PyExc_RuntimeError, "a ZarnScript context is entered again on its own thread only");
        // undooff is the one kind that needs no argument.
        if (self->kind != kUndoOff && PyTuple_GET_SIZE(args) < 1)
            return FailWith(PyExc_IndexError, "tuple index out of range");
        PyObject* argument = self->kind != kUndoOff ? PyTuple_GET_ITEM(args, 0) : nullptr;
        if (self->kind == kAtTime && !PyNumber_Check(argument))
            return FailWith(PyExc_TypeError, "arg Expects a Number type");
        if ((self->kind == kAtLevel || self->kind == kUndoOn) && !PyUnicode_Check(argument))
            return FailWith(PyExc_TypeError, "arg Expects a String type");
        self->thread = GetCurrentThreadId();
        bool entered = false;
        switch (self->kind) {
        case kAtTime:
            entered = EnterTime(self, argument);
            break;
        case kAtLevel:
            entered = EnterLevel(self, argument);
            break;
        case kUndoOn:
            entered = EnterUndo(self, argument);
            break;
        default:
            entered = EnterUndoOff(self);
            break;
        }
        if (!entered)
            return FailWith(PyExc_RuntimeError, "entering the ZarnScript context failed");
        Py_RETURN_NONE;
    });
}

PyObject* ContextExceptionHandle(PyObject* object, PyObject*) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        auto* self = reinterpret_cast<ContextExpr*>(object);
        if (self->kind == kUndoOn && self->entered > 0 && self->thread == GetCurrentThreadId()) {
            // Cancels the innermost undo step and takes it off the count, so that the destructor
            // does not accept it as well. With two entries open, one is cancelled here and the
            // other is accepted later. Other kinds need nothing here, as their leaving does not
            // depend on an error.
            LeaveUndo(true);
            --self->entered;
        }
        Py_RETURN_TRUE;
    });
}

void ContextDealloc(PyObject* object) {
    auto* self = reinterpret_cast<ContextExpr*>(object);
    if (self->entered > 0) {
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback); // leaving may run while an error is on its way
        Guarded(0, [&] {
            // Suspended recording is a shared count and can be left from any thread; the other
            // kinds restore state that belongs to the entering thread.
            if (self->kind == kUndoOff || self->thread == GetCurrentThreadId()) {
                for (; self->entered > 0; --self->entered)
                    LeaveOnce(self->kind);
            } else {
                // Another thread's time, level and label are that thread's own: they stay.
                PyErr_Format(PyExc_RuntimeError,
                             "a ZarnScript %s context was dropped on another thread than it was entered on",
                             kKindNames[self->kind]);
                PyErr_WriteUnraisable(nullptr);
                if (self->kind == kUndoOn) {
                    EngineEntry engine;
                    // The open undo steps are ended even here, under an empty name because the
                    // label belongs to the other thread, whose label stack stays untouched.
                    for (; self->entered > 0; --self->entered)
                        theHold.Accept(u"");
                }
            }
            return 0;
        });
        // A destructor cannot hand an error to a caller. What leaving left behind is reported now,
        // before the fetched error returns, so that the two are not mixed up.
        if (PyErr_Occurred())
            PyErr_WriteUnraisable(nullptr);
        PyErr_Restore(type, value, traceback);
    }
    // Instances of a static type hold no reference to it, so there is none to drop here.
    Py_TYPE(object)->tp_free(object);
}

PyMethodDef g_contextMethods[] = {
    {"exception_handle", ContextExceptionHandle, METH_NOARGS, "Handle Exception for Context Expression."},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject MakeContextType() {
    PyTypeObject type{};
    // The structure starts zeroed, so its reference count is set by hand. It still has to go
    // through PyType_Ready before Python uses it.
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
    type.tp_name = "pyzrs.__ContextExpr";
    type.tp_basicsize = sizeof(ContextExpr);
    // Without the base type flag Python code cannot derive from this type.
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_doc = "ZarnScript at time emulator";
    type.tp_new = ContextNew;
    type.tp_init = ContextInit;
    type.tp_call = ContextCall;
    type.tp_dealloc = ContextDealloc;
    type.tp_methods = g_contextMethods;
    return type;
}

} // namespace

PyTypeObject ContextExpr_Type = MakeContextType();

void ResumeSuspendedUndo() {
    std::lock_guard guard(g_undoOffMutex);
    // From depth 3 the loop passes 3, 2 and 1 and resumes once, at 1. It ends at 0, so contexts
    // destroyed later do not resume a second time.
    for (; g_undoOffDepth > 0; --g_undoOffDepth)
        if (g_undoOffDepth == 1)
            theHold.Resume();
}

} // namespace scriptlink
