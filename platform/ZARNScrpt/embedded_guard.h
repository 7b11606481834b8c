#pragma once
// Embedded source: script text that came with a scene file (ExecuteScript with ScriptSource::Embedded),
// and functions it defined, wherever they are called from later. The host may keep such source from
// doing what it guards: the engine asks the host's guard before each call that embedded source makes
// and before embedded source reaches into a value that answers in another language (a Python object).
// A refused call or access does not happen: it gives undefined, and the text goes on. Without a guard,
// embedded source runs as any other.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"

class Value;

namespace ZarnScript {

class ZARNSCRPT_EXPORT EmbeddedSourceGuard {
public:
    virtual ~EmbeddedSourceGuard();
    // Before embedded source applies `function` to the arguments (positional values, then the keyword
    // marker and name/value pairs). False: the call is not made.
    virtual bool AllowCall(Value* function, Value** args, int count) = 0;
    // Before embedded source reads, sets or indexes a property or item of `target`, or uses it in an
    // operator. False: nothing is read or set.
    virtual bool AllowAccess(Value* target) = 0;
};

// The guard the engine asks, or null; the host owns it. Set it while no script runs.
ZARNSCRPT_EXPORT void SetEmbeddedSourceGuard(EmbeddedSourceGuard* guard);
ZARNSCRPT_EXPORT EmbeddedSourceGuard* GetEmbeddedSourceGuard();

// True while the calling thread runs embedded source.
ZARNSCRPT_EXPORT bool RunningEmbeddedSource();

// The thread runs embedded source while this lives (when `embedded` is true).
class ZARNSCRPT_EXPORT ScopedEmbeddedSource {
public:
    explicit ScopedEmbeddedSource(bool embedded = true);
    ~ScopedEmbeddedSource();
    ScopedEmbeddedSource(const ScopedEmbeddedSource&) = delete;
    ScopedEmbeddedSource& operator=(const ScopedEmbeddedSource&) = delete;

private:
    bool embedded_;
};

// What the evaluator asks: true when the call or access may go ahead (always, outside embedded source
// or without a guard).
bool GuardEmbeddedCall(Value* function, Value** args, int count);
bool GuardEmbeddedAccess(Value* target);

} // namespace ZarnScript
