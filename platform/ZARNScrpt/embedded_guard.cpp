/*
 * Decides whether embedded source may make a call or reach into a value: a per-thread count of
 * open embedded scopes lets ordinary script through unasked, and above zero the host's guard,
 * shared by all threads, answers.
 */
#include "platform/ZARNScrpt/embedded_guard.h"

#include <atomic>

namespace ZarnScript {

namespace {

std::atomic<EmbeddedSourceGuard*> g_guard{nullptr};
thread_local int t_embeddedDepth = 0;

} // namespace

EmbeddedSourceGuard::~EmbeddedSourceGuard() = default;

void SetEmbeddedSourceGuard(EmbeddedSourceGuard* guard) {
    g_guard.store(guard);
}

EmbeddedSourceGuard* GetEmbeddedSourceGuard() {
    return g_guard.load();
}

bool RunningEmbeddedSource() {
    return t_embeddedDepth > 0;
}

// A scope made with false leaves the count alone, so inside an outer embedded scope the thread
// still counts as embedded.
ScopedEmbeddedSource::ScopedEmbeddedSource(bool embedded) : embedded_(embedded) {
    if (embedded_)
        ++t_embeddedDepth;
}

ScopedEmbeddedSource::~ScopedEmbeddedSource() {
    if (embedded_)
        --t_embeddedDepth;
}

bool GuardEmbeddedCall(Value* function, Value** args, int count) {
    if (t_embeddedDepth == 0)
        return true;
    EmbeddedSourceGuard* guard = g_guard.load();
    return !guard || guard->AllowCall(function, args, count);
}

bool GuardEmbeddedAccess(Value* target) {
    if (t_embeddedDepth == 0)
        return true;
    EmbeddedSourceGuard* guard = g_guard.load();
    return !guard || guard->AllowAccess(target);
}

} // namespace ZarnScript
