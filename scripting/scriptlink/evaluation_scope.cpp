/*
 * Carries a Python thread into the script engine and back out. An EvaluationScope builds its state
 * in the order its members are declared, beginning with the engine lock, and undoes it in reverse
 * once the destructor body has ended the alloc frame. That order is part of the protocol, so
 * members cannot be moved freely.
 */
#include "scripting/scriptlink/evaluation_scope.h"

#include "platform/ZARNScrpt/collectable.h"
#include "platform/ZARNScrpt/engine_lock.h"

#include <algorithm>

namespace scriptlink {

namespace {

// What the engine is told about a thread entering it from Python.
constexpr DWORD kEnteredFromPython = 2;

ZarnScript_TLS* PushFrame() {
    ZarnScript_TLS* tls = init_thread_locals();
    push_alloc_frame();
    return tls;
}

bool LinkSlots(ZarnScript_TLS* tls, ValueLocalFrame& frame, Value** slots, int count) {
    if (count <= 0)
        return false;
    frame.count = count;
    frame.slots = slots;
    link_value_local_frame(&frame, tls);
    return true;
}

} // namespace

EngineEntry::EngineEntry() {
    // A free engine is entered without giving up the interpreter lock.
    if (ZarnScriptEngineLock::TryLock())
        return;
    PyThreadState* saved = PyEval_SaveThread();
    ZarnScriptEngineLock::Lock();
    // Waits for the interpreter lock while holding the engine lock, which cannot deadlock as long
    // as no thread waits the other way round.
    PyEval_RestoreThread(saved);
}

EngineEntry::~EngineEntry() {
    ZarnScriptEngineLock::Unlock();
}

EvaluationScope::ModeGuard::ModeGuard(ZarnScript_TLS* t) : tls(t), saved(t->evaluationMode) {
    tls->evaluationMode = kEnteredFromPython;
}

EvaluationScope::ModeGuard::~ModeGuard() {
    tls->evaluationMode = saved;
}

EvaluationScope::EvaluationScope(int slots)
    : tls_(PushFrame()), mode_(tls_), savedResult_(tls_->current_result),
      linked_(LinkSlots(tls_, frame_, slots_, std::min(slots, kMaxSlots))), exitLocals_(linked_, tls_),
      savedFrames_(tls_) {}

// The alloc frame ends first; the saved frames, the value-local scope and the mode follow as members.
EvaluationScope::~EvaluationScope() {
    // After PopWith the frame is gone and the current result is the one handed out, so neither is
    // touched again.
    if (!framePopped_) {
        pop_alloc_frame();
        tls_->current_result = savedResult_;
    }
}

void EvaluationScope::PopWith(Value* result) {
    if (!framePopped_) {
        framePopped_ = true;
        pop_alloc_frame(result);
    }
}

void EvaluationScope::Process(ZarnScriptException& e) {
    ProcessZarnScriptException(e, u"Evaluate ZRSWrapperBase", false, false, true, true);
}

} // namespace scriptlink
