/*
 * Keeps one ZarnScript_TLS per thread, made by the first init_thread_locals and listed in a
 * registry so that for_each_thread_locals can reach the states of other threads. Value-local
 * frames form a linked stack through current_locals_frame, and the scope classes here link, unlink
 * or restore its top. They do not check that their frame is the top one, so they must end in the
 * reverse order of their making.
 */
#include "platform/ZARNScrpt/thread_locals.h"

#include "platform/ZARNScrpt/collectable.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    // Borrowed pointers; each state is owned by its thread's ThreadState. The mutex guards this
    // list, not the contents of the states.
    std::vector<ZarnScript_TLS*> threads;
};

Registry& Threads() {
    static Registry* registry = new Registry; // threads may end after static destruction
    return *registry;
}

// Ends with its thread: takes the state out of the registry.
struct ThreadState {
    std::unique_ptr<ZarnScript_TLS> tls;
    ~ThreadState() {
        if (!tls)
            return;
        // Done before the lock is taken, as std::mutex is not recursive, and while the state is
        // still listed. The loop relies on each pop lowering allocDepth.
        while (tls->allocDepth > 0)
            pop_alloc_frame();
        Registry& r = Threads();
        std::lock_guard guard(r.mutex);
        // Runs before the member `tls` is destroyed, so a walk under the lock cannot meet a freed
        // state.
        r.threads.erase(std::remove(r.threads.begin(), r.threads.end(), tls.get()), r.threads.end());
    }
};

thread_local ThreadState t_state;

} // namespace

ZarnScript_TLS* init_thread_locals() {
    if (!t_state.tls) {
        auto tls = std::make_unique<ZarnScript_TLS>();
        Registry& r = Threads();
        std::lock_guard guard(r.mutex);
        // Listed before it is stored: if push_back throws, the local pointer frees the state and
        // the next call starts afresh.
        r.threads.push_back(tls.get());
        t_state.tls = std::move(tls);
    }
    return t_state.tls.get();
}

ZarnScript_TLS* get_thread_locals() {
    return t_state.tls.get();
}

void for_each_thread_locals(void (*fn)(ZarnScript_TLS& tls, void* arg), void* arg) {
    Registry& r = Threads();
    std::lock_guard guard(r.mutex);
    // `fn` must not take the registry's lock again, for example through the first
    // init_thread_locals of a thread, or it would deadlock.
    for (ZarnScript_TLS* tls : r.threads)
        fn(*tls, arg);
}

void link_value_local_frame(ValueLocalFrame* frame, ZarnScript_TLS* tls) {
    if (!tls)
        tls = init_thread_locals();
    // The frame is linked, not copied, so it must stay in place until it is unlinked.
    frame->prev = tls->current_locals_frame;
    tls->current_locals_frame = frame;
}

ZRS_Exit_ValueLocal_Scope::ZRS_Exit_ValueLocal_Scope(bool active, ZarnScript_TLS* tls)
    : tls_(active ? (tls ? tls : init_thread_locals()) : nullptr),
      frame_(tls_ ? tls_->current_locals_frame : nullptr) {}

ZRS_Exit_ValueLocal_Scope::~ZRS_Exit_ValueLocal_Scope() {
    if (tls_ && frame_)
        tls_->current_locals_frame = frame_->prev;
}

ScopedSaveCurrentFrames::ScopedSaveCurrentFrames(ZarnScript_TLS* tls)
    : tls_(tls ? tls : init_thread_locals()), locals_(tls_->current_locals_frame),
      callDepth_(tls_->callDepth) {}

ScopedSaveCurrentFrames::~ScopedSaveCurrentFrames() {
    // Drops later frames without reading them, so this works even if they are already gone.
    tls_->current_locals_frame = locals_;
    tls_->callDepth = callDepth_;
}

DynamicValueLocals::DynamicValueLocals(std::size_t n) : slots_(n, nullptr), tls_(init_thread_locals()) {
    frame_.count = static_cast<int>(n);
    // The frame points into the vector's storage, so `slots_` must not be resized while it is
    // linked.
    frame_.slots = slots_.data();
    link_value_local_frame(&frame_, tls_);
}

DynamicValueLocals::~DynamicValueLocals() {
    tls_->current_locals_frame = frame_.prev;
}

ScopedAllocFrame::ScopedAllocFrame() {
    push_alloc_frame();
}

ScopedAllocFrame::~ScopedAllocFrame() {
    if (open_)
        pop_alloc_frame();
}

void ScopedAllocFrame::PopWith(Collectable* result) {
    if (open_) {
        // Cleared before the pop so that the destructor does not pop a second frame; a repeated
        // call does nothing.
        open_ = false;
        pop_alloc_frame(result);
    }
}
