#pragma once
// Script text run later: each queued run goes, on the next turn of the Qt event loop of the thread that
// queued it, to the language that its lex id names at that moment. Once the host announces its
// shutdown (notification 73), queued runs are dropped unrun. A run queued while embedded source runs
// (text that came with a scene, embedded_guard.h) runs as embedded source too, so that the host's guard
// judges it as it would have judged the text in the scene. For the host's main thread only.

#include "platform/zarnutil/strbasic.h"
#include "scripting/langreg/langreg_export.h"

struct NotifyInfo;

namespace langreg {

class LANGREG_EXPORT Deferred {
public:
    static Deferred& GetInstance();
    Deferred(const Deferred&) = delete;
    Deferred& operator=(const Deferred&) = delete;

    // Queues a run of `code` (copied) by the language of `lexId`; `file` (copied) may be null.
    void QueueRunString(const MCHAR* code, int lexId, const MCHAR* file);
    // True while queued runs wait for their drain.
    bool HasPendingRuns() const;

private:
    struct Impl;
    explicit Deferred(Impl& impl) : impl_(&impl) {}
    static void OnShutdown(void* param, NotifyInfo* info);
    static void Drain(Impl* impl);
    Impl* impl_;
};

} // namespace langreg
