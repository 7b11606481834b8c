#pragma once
// The engine's per-thread state, and value-local frames: records of value slots that a thread links
// while it works so that the collector keeps what they hold.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/win/wintypes.h"

#include <cstddef>
#include <vector>

class Collectable;
class CharStream;
class Value;

// A value-local frame: `count` slots, linked to the frame below.
struct ValueLocalFrame {
    int count = 0;
    ValueLocalFrame* prev = nullptr;
    Value** slots = nullptr;
};

struct ZarnScript_TLS {
    // How the thread entered the engine; saved and set by whoever enters it from outside.
    DWORD evaluationMode = 0;
    // Interrupt requests for this thread; cleared before the thread blocks in a wait.
    DWORD pendingInterrupts = 0;
    ValueLocalFrame* current_locals_frame = nullptr;
    // The value last handed back by a call: kept alive until the next.
    Value* current_result = nullptr;
    // Where `print` writes; null means the listener.
    CharStream* current_stdout = nullptr;
    // Script function calls in progress on this thread.
    int callDepth = 0;
    // Set while errors are not to record where in the script they happened.
    bool callstackCaptureDisabled = false;

    // The thread's evaluation context (time_context.h): the time its script reads the scene at while
    // `useTimeContext` is set (ticks; otherwise the host's time), the hierarchy level `$name` looks
    // below (a scene node value, or null for the whole scene) and the label of the undo record being
    // made (a String, or null). The two values are the collector's roots.
    int currentTime = 0;
    int useTimeContext = 0;
    Value* currentLevel = nullptr;
    Value* currentUndoLabel = nullptr;

    // The collector's alloc frames: the values made while each is open.
    std::vector<std::vector<Collectable*>> allocFrames;
    std::size_t allocDepth = 0;
};

// The calling thread's state, made on first use.
ZARNSCRPT_EXPORT ZarnScript_TLS* init_thread_locals();
// The calling thread's state, or null if it has none yet.
ZARNSCRPT_EXPORT ZarnScript_TLS* get_thread_locals();
// Calls `fn` for every thread's state; the registry is locked meanwhile.
ZARNSCRPT_EXPORT void for_each_thread_locals(void (*fn)(ZarnScript_TLS& tls, void* arg), void* arg);

// Links a frame as the thread's current locals frame.
ZARNSCRPT_EXPORT void link_value_local_frame(ValueLocalFrame* frame, ZarnScript_TLS* tls = nullptr);

// Unlinks the thread's current value-local frame when it ends.
class ZARNSCRPT_EXPORT ZRS_Exit_ValueLocal_Scope {
public:
    explicit ZRS_Exit_ValueLocal_Scope(bool active = true, ZarnScript_TLS* tls = nullptr);
    ~ZRS_Exit_ValueLocal_Scope();
    ZRS_Exit_ValueLocal_Scope(const ZRS_Exit_ValueLocal_Scope&) = delete;
    ZRS_Exit_ValueLocal_Scope& operator=(const ZRS_Exit_ValueLocal_Scope&) = delete;

private:
    ZarnScript_TLS* tls_;
    ValueLocalFrame* frame_;
};

// Puts the thread's frame links and call depth back as they were, however the scope ends.
class ZARNSCRPT_EXPORT ScopedSaveCurrentFrames {
public:
    explicit ScopedSaveCurrentFrames(ZarnScript_TLS* tls = nullptr);
    ~ScopedSaveCurrentFrames();
    ScopedSaveCurrentFrames(const ScopedSaveCurrentFrames&) = delete;
    ScopedSaveCurrentFrames& operator=(const ScopedSaveCurrentFrames&) = delete;

private:
    ZarnScript_TLS* tls_;
    ValueLocalFrame* locals_;
    int callDepth_;
};

// N value slots, linked while the object lives: `Value*& v = locals[0];`.
template <int N>
class ValueLocals {
public:
    ValueLocals() : tls_(init_thread_locals()) {
        frame_.count = N;
        frame_.slots = slots_;
        link_value_local_frame(&frame_, tls_);
    }
    ~ValueLocals() { tls_->current_locals_frame = frame_.prev; }
    ValueLocals(const ValueLocals&) = delete;
    ValueLocals& operator=(const ValueLocals&) = delete;
    Value*& operator[](int i) { return slots_[i]; }

private:
    ZarnScript_TLS* tls_;
    ValueLocalFrame frame_;
    Value* slots_[N] = {};
};

// Value slots of a size known at run time, linked while the object lives.
class ZARNSCRPT_EXPORT DynamicValueLocals {
public:
    explicit DynamicValueLocals(std::size_t n);
    ~DynamicValueLocals();
    DynamicValueLocals(const DynamicValueLocals&) = delete;
    DynamicValueLocals& operator=(const DynamicValueLocals&) = delete;
    Value*& operator[](std::size_t i) { return slots_[i]; }
    Value** data() { return slots_.data(); }

private:
    std::vector<Value*> slots_;
    ValueLocalFrame frame_;
    ZarnScript_TLS* tls_;
};

// An alloc frame for the scope of the object.
class ZARNSCRPT_EXPORT ScopedAllocFrame {
public:
    ScopedAllocFrame();
    ~ScopedAllocFrame();
    ScopedAllocFrame(const ScopedAllocFrame&) = delete;
    ScopedAllocFrame& operator=(const ScopedAllocFrame&) = delete;
    // Ends the frame now, keeping `result` alive outside it.
    void PopWith(Collectable* result);

private:
    bool open_ = true;
};
