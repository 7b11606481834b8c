#include "scripting/langreg/deferred.h"

#include "platform/ZARNScrpt/embedded_guard.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/notify.h"
#include "scripting/langreg/registry.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace langreg {

namespace {

struct DeferredRun {
    WStr code;
    bool hasFile = false;
    WStr file; // empty when the caller passed none
    int lexId = 0;
    bool embedded = false; // queued by embedded source: it runs as such, whatever the language
};

} // namespace

struct Deferred::Impl {
    Impl() { RegisterNotification(&Deferred::OnShutdown, this, NOTIFY_SYSTEM_SHUTDOWN); }
    // At unload nothing may call into the library any more: the host's shutdown callback goes, and
    // deleting the drain's context takes back the drain that is scheduled. The runs left go unrun.
    ~Impl() { UnRegisterNotification(&Deferred::OnShutdown, this, NOTIFY_SYSTEM_SHUTDOWN); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::vector<DeferredRun> queue;
    bool shutDown = false;
    // The drain is delivered to this object, on the thread that made it.
    std::unique_ptr<QObject> context;
};

Deferred& Deferred::GetInstance() {
    static Impl impl;
    static Deferred deferred(impl);
    return deferred;
}

void Deferred::QueueRunString(const MCHAR* code, int lexId, const MCHAR* file) {
    Impl* impl = impl_;
    // A queue with runs in it has its drain scheduled already.
    if (impl->queue.empty()) {
        if (!impl->context)
            impl->context = std::make_unique<QObject>();
        QTimer::singleShot(0, Qt::PreciseTimer, impl->context.get(), [impl] { Drain(impl); });
    }
    impl->queue.push_back(
        {WStr(code), file != nullptr, WStr(file), lexId, ZarnScript::RunningEmbeddedSource()});
}

bool Deferred::HasPendingRuns() const {
    return !impl_->queue.empty();
}

void Deferred::OnShutdown(void* param, NotifyInfo*) {
    if (!param)
        return;
    static_cast<Impl*>(param)->shutDown = true;
    UnRegisterNotification(&Deferred::OnShutdown, param, NOTIFY_SYSTEM_SHUTDOWN);
}

void Deferred::Drain(Impl* impl) {
    // The runs are taken out first: a run that queues another sends it to a drain of its own, after
    // this one, and never touches the list being walked.
    std::vector<DeferredRun> runs;
    runs.swap(impl->queue);
    for (const DeferredRun& run : runs) {
        if (impl->shutDown)
            break; // read before every run: a shutdown announced by one run stops the rest
        if (Ilangreg* language = Registry::GetInstance().LookupLexId(run.lexId)) {
            // Text that embedded source queued keeps that origin: the host's guard sees it when it runs.
            ZarnScript::ScopedEmbeddedSource origin(run.embedded);
            language->RunString(run.code.data(), run.hasFile ? run.file.data() : nullptr);
        }
    }
}

} // namespace langreg
