#pragma once
// Entering the script engine from Python.
//
// Lock order: a thread holding the interpreter lock never waits for the engine lock; when the engine is
// busy it gives the interpreter lock up while it waits, then takes it back.

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/ZARNScrpt/value_core.h"
#include "scripting/scriptlink/python_api.h"
#include "scripting/scriptlink/python_errors.h"

#include <utility>

namespace scriptlink {

// Holds the engine lock for its scope; the caller holds the interpreter lock.
class EngineEntry {
public:
    EngineEntry();
    ~EngineEntry();
    EngineEntry(const EngineEntry&) = delete;
    EngineEntry& operator=(const EngineEntry&) = delete;
};

// The protocol of every entry from Python into the engine: the engine lock, the thread's engine state,
// an alloc frame, the thread's mode set for the time, up to four value-local slots (the full scope; the
// reduced one has none) and the thread's frames restored at the end. Run() carries out the work: a
// script error goes to ProcessZarnScriptException and Run() answers false; a Python error that the work
// left pending (a value that did not convert) stays pending and Run() answers false as well.
class EvaluationScope {
public:
    static constexpr int kMaxSlots = 4;
    // `slots` 1 to 4 for the full scope, 0 for the reduced one.
    explicit EvaluationScope(int slots);
    ~EvaluationScope();
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;

    Value*& slot(int i) { return slots_[i]; }

    template <class Work>
    bool Run(Work&& work) {
        try {
            ZarnScriptException::ScopedZRSCallstackCaptureDisable capture(true, true);
            std::forward<Work>(work)();
            capture.Enable();
            return true;
        } catch (PythonErrorAlreadySet&) {
            if (!PyErr_Occurred())
                PyErr_SetString(PyExc_RuntimeError, "a ZarnScript value could not be converted");
            return false;
        } catch (ZarnScriptException& e) {
            Process(e);
        } catch (...) {
            UnknownSystemException e;
            Process(e);
        }
        return false;
    }

    // Ends the alloc frame with `result` handed out of it (kept as the thread's current result).
    void PopWith(Value* result);

    // The host's handling of a script error caught in an entry from Python.
    static void Process(ZarnScriptException& e);

private:
    // Sets the thread's mode for the scope; put back after everything else.
    struct ModeGuard {
        explicit ModeGuard(ZarnScript_TLS* tls);
        ~ModeGuard();
        ZarnScript_TLS* tls;
        DWORD saved;
    };

    EngineEntry engine_;
    ZarnScript_TLS* tls_;
    ModeGuard mode_;
    // The thread's result before: a scope that hands nothing out leaves it as it was.
    Value* savedResult_;
    bool framePopped_ = false;
    ValueLocalFrame frame_;
    Value* slots_[kMaxSlots] = {};
    bool linked_;
    ZRS_Exit_ValueLocal_Scope exitLocals_;
    ScopedSaveCurrentFrames savedFrames_;
};

// Gives the interpreter lock up for the scope (around a script call), and takes it back however the
// scope ends.
class GilRelease {
public:
    GilRelease() : state_(PyEval_SaveThread()) {}
    ~GilRelease() { PyEval_RestoreThread(state_); }
    GilRelease(const GilRelease&) = delete;
    GilRelease& operator=(const GilRelease&) = delete;

private:
    PyThreadState* state_;
};

// Sets the engine's dontThrowAccessorError for the scope: a property the value lacks reads as none.
class QuietAccessors {
public:
    QuietAccessors() : saved_(dontThrowAccessorError) { dontThrowAccessorError = true; }
    ~QuietAccessors() { dontThrowAccessorError = saved_; }
    QuietAccessors(const QuietAccessors&) = delete;
    QuietAccessors& operator=(const QuietAccessors&) = delete;

private:
    bool saved_;
};

} // namespace scriptlink
