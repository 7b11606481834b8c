#pragma once
// Script values, all kinds: include this to work with values.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/bitarray_value.h"
#include "platform/ZARNScrpt/collectable.h"
#include "platform/ZARNScrpt/engine_lock.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/generics.h"
#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/points.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/ZARNScrpt/thunks.h"
#include "platform/ZARNScrpt/value_core.h"

// The scope plug-ins open around their own calls into the script engine: holds the engine lock and an
// alloc frame, so that the values made meanwhile stay alive until it ends.
class ZARNSCRPT_EXPORT ScopedZarnScriptEvaluationContext {
public:
    explicit ScopedZarnScriptEvaluationContext(bool = true);
    ~ScopedZarnScriptEvaluationContext();
    ScopedZarnScriptEvaluationContext(const ScopedZarnScriptEvaluationContext&) = delete;
    ScopedZarnScriptEvaluationContext& operator=(const ScopedZarnScriptEvaluationContext&) = delete;

private:
    ScopedEngineLock lock_;
    ScopedAllocFrame frame_;
};
