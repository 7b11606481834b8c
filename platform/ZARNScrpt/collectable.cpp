/*
 * Keeps the script heap: finds out which objects were made with new, files them in an alloc frame
 * or the heap list, and frees those a mark phase cannot reach. operator new notes the raw block;
 * the constructor claims it and files the object in the thread's innermost open frame or, with
 * none open, in the list. Popping a frame moves its values to the list, the only place the sweep
 * looks. gc() marks from permanent objects and thread roots, then sweeps. The list changes only
 * under the heap mutex, while frames rely on the engine lock.
 */
#include "platform/ZARNScrpt/collectable.h"

#include "platform/ZARNScrpt/engine_lock.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/ZARNScrpt/value_core.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

struct CollectorAccess {
    static Collectable*& Prev(Collectable* c) { return c->heapPrev_; }
    static Collectable*& Next(Collectable* c) { return c->heapNext_; }
};

namespace {

// The heap list: every heap object that is not in an open alloc frame.
struct Heap {
    std::mutex mutex;
    Collectable* first = nullptr;
    std::size_t linked = 0;
    // Atomic because the constructor and RemoveFromFrames change it without taking the mutex.
    std::atomic<std::size_t> inFrames{0};
    std::size_t liveAfterCollection = 0;
    bool collecting = false;
};

Heap& TheHeap() {
    static Heap* heap = new Heap; // values may outlive static destruction
    return *heap;
}

// Blocks operator new handed out whose Collectable is not made yet: the one made in such a block is a
// heap object. Several are pending while a new-expression's arguments make values of their own.
struct PendingBlock {
    const char* begin;
    std::size_t size;
};
thread_local std::vector<PendingBlock> t_pending;

bool ClaimPending(const void* object) {
    const char* p = static_cast<const char*>(object);
    // Newest first: in a nested new-expression the inner object is constructed while the outer
    // block still waits. The test is a range, since a Collectable base may sit past the start of
    // its block.
    for (auto it = t_pending.rbegin(); it != t_pending.rend(); ++it) {
        if (p >= it->begin && p < it->begin + it->size) {
            t_pending.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

// Puts c at the front in constant time. The caller holds the heap mutex, and c must not be linked
// yet.
void Link(Heap& heap, Collectable* c) {
    CollectorAccess::Prev(c) = nullptr;
    CollectorAccess::Next(c) = heap.first;
    if (heap.first)
        CollectorAccess::Prev(heap.first) = c;
    heap.first = c;
    c->flags |= Collectable::GC_LINKED;
    ++heap.linked;
}

void Unlink(Heap& heap, Collectable* c) {
    Collectable* prev = CollectorAccess::Prev(c);
    Collectable* next = CollectorAccess::Next(c);
    if (prev)
        CollectorAccess::Next(prev) = next;
    else
        heap.first = next;
    if (next)
        CollectorAccess::Prev(next) = prev;
    c->flags &= ~Collectable::GC_LINKED;
    --heap.linked;
}

// Forgets a value listed in an alloc frame (made and deleted before its frame ended).
void RemoveFromFrames(Collectable* c) {
    struct Search {
        Collectable* c;
        bool found = false;
    } search{c};
    auto look = [](ZarnScript_TLS& tls, void* arg) {
        auto& s = *static_cast<Search*>(arg);
        for (std::size_t f = tls.allocDepth; f-- > 0 && !s.found;) {
            auto& values = tls.allocFrames[f];
            // Searched from the end, where recent values are. The entry is nulled and not erased,
            // so the others keep their places; pop_alloc_frame, gc_mark and UnmarkFrameValues skip
            // null.
            const auto it = std::find(values.rbegin(), values.rend(), s.c);
            if (it != values.rend()) {
                *it = nullptr;
                s.found = true;
            }
        }
    };
    // This thread's frames are tried first; the value may be listed by another thread, so the rest
    // are searched on a miss.
    if (ZarnScript_TLS* tls = get_thread_locals())
        look(*tls, &search);
    if (!search.found)
        for_each_thread_locals(look, &search);
    --TheHeap().inFrames;
}

// Tracing: bounded recursion, the rest through a work list.
int g_traceDepth = 0;
std::vector<Collectable*> g_deferred;
// In a chain of 200 objects, each tracing the next, the first 64 are traced recursively and the
// 65th is deferred. DrainDeferred then restarts at the 65th, 129th and 193rd, so no more than 64
// traces are nested on the C++ stack.
constexpr int kMaxTraceDepth = 64;

void DrainDeferred() {
    while (!g_deferred.empty()) {
        Collectable* c = g_deferred.back();
        g_deferred.pop_back();
        // An object can be deferred several times, or be marked by another path while it waits;
        // only the first visit traces it.
        if (!c->is_marked()) {
            ++g_traceDepth;
            c->gc_trace();
            --g_traceDepth;
        }
    }
}

// Gathered under the thread registry's lock, traced after it: a trace may wait for another lock.
void GatherThreadRoots(ZarnScript_TLS& tls, void* arg) {
    auto& roots = *static_cast<std::vector<Collectable*>*>(arg);
    for (std::size_t f = 0; f < tls.allocDepth; ++f)
        for (Collectable* c : tls.allocFrames[f])
            roots.push_back(c);
    for (ValueLocalFrame* frame = tls.current_locals_frame; frame; frame = frame->prev)
        for (int i = 0; i < frame->count; ++i)
            roots.push_back(frame->slots[i]);
    roots.push_back(tls.current_result);
    roots.push_back(tls.currentLevel);
    roots.push_back(tls.currentUndoLabel);
}

// Frame values are not in the heap list, so the sweep leaves their marks set. A leftover mark
// would make gc_mark return early in the next collection, and what the value holds could be freed
// while still in use.
void UnmarkFrameValues(ZarnScript_TLS& tls, void*) {
    for (std::size_t f = 0; f < tls.allocDepth; ++f)
        for (Collectable* c : tls.allocFrames[f])
            if (c)
                c->flags &= ~Collectable::GC_MARKED;
}

} // namespace

Collectable::Collectable() {
    if (t_pending.empty() || !ClaimPending(this))
        return; // static or automatic storage: never collected
    flags |= GC_ON_HEAP;
    ZarnScript_TLS* tls = get_thread_locals();
    if (tls && tls->allocDepth > 0) {
        tls->allocFrames[tls->allocDepth - 1].push_back(this);
        flags |= GC_IN_FRAME;
        ++TheHeap().inFrames;
        return;
    }
    Heap& heap = TheHeap();
    std::lock_guard guard(heap.mutex);
    Link(heap, this);
}

// The flags tell where the object is filed. The sweep unlinks garbage beforehand, so for those
// objects neither branch runs and the mutex is not taken.
Collectable::~Collectable() {
    if (flags & GC_LINKED) {
        Heap& heap = TheHeap();
        std::lock_guard guard(heap.mutex);
        Unlink(heap, this);
    } else if (flags & GC_IN_FRAME) {
        RemoveFromFrames(this);
    }
}

void Collectable::collect() {
    delete this;
}

// Marking before an override visits its parts is what ends the tracing of cycles.
void Collectable::gc_trace() {
    flags |= GC_MARKED;
}

void* Collectable::operator new(std::size_t size) {
    void* p = ::operator new(size);
    try {
        t_pending.push_back({static_cast<const char*>(p), size});
    } catch (...) {
        ::operator delete(p);
        throw;
    }
    return p;
}

void Collectable::operator delete(void* p) noexcept {
    // A new-expression whose arguments failed leaves its block pending.
    ClaimPending(p);
    ::operator delete(p);
}

void gc_mark(Collectable* c) {
    if (!c || !c->is_on_heap() || c->is_marked())
        return;
    if (g_traceDepth >= kMaxTraceDepth) {
        g_deferred.push_back(c);
        return;
    }
    ++g_traceDepth;
    c->gc_trace();
    --g_traceDepth;
}

void push_alloc_frame() {
    ZarnScript_TLS* tls = init_thread_locals();
    // Popped frames keep their vectors for reuse, so one is added only when the depth passes the
    // deepest reached so far.
    if (tls->allocDepth == tls->allocFrames.size())
        tls->allocFrames.emplace_back();
    ++tls->allocDepth;
}

void pop_alloc_frame() {
    pop_alloc_frame(nullptr);
}

// Only a result listed in this frame moves outwards: popped from depth 2, it goes from
// allocFrames[1] to allocFrames[0] and keeps its flag and count. From depth 1 no outer frame is
// left, so it is linked and current_result keeps it alive. With no frame open, nothing happens and
// the result is not recorded.
void pop_alloc_frame(Collectable* result) {
    ZarnScript_TLS* tls = get_thread_locals();
    if (!tls || tls->allocDepth == 0)
        return;
    std::vector<Collectable*>& values = tls->allocFrames[--tls->allocDepth];
    bool resultInFrame = false;
    Heap& heap = TheHeap();
    {
        std::lock_guard guard(heap.mutex);
        for (Collectable* c : values) {
            if (!c)
                continue;
            if (c == result) {
                resultInFrame = true;
                continue;
            }
            c->flags &= ~Collectable::GC_IN_FRAME;
            --heap.inFrames;
            Link(heap, c);
        }
        if (resultInFrame && tls->allocDepth == 0) {
            result->flags &= ~Collectable::GC_IN_FRAME;
            --heap.inFrames;
            Link(heap, result);
        }
    }
    values.clear();
    if (resultInFrame && tls->allocDepth > 0)
        tls->allocFrames[tls->allocDepth - 1].push_back(result);
    if (result)
        tls->current_result = static_cast<Value*>(result);
}

std::size_t gc() {
    ScopedEngineLock engine;
    Heap& heap = TheHeap();
    if (heap.collecting)
        return 0; // a destructor of the sweep asked for another collection
    heap.collecting = true;

    // Mark: permanent heap objects, then every thread's roots.
    std::vector<Collectable*> permanent;
    {
        std::lock_guard guard(heap.mutex);
        for (Collectable* c = heap.first; c; c = CollectorAccess::Next(c))
            if (c->is_permanent())
                permanent.push_back(c);
    }
    for (Collectable* c : permanent)
        gc_mark(c);
    DrainDeferred();
    std::vector<Collectable*> roots;
    for_each_thread_locals(GatherThreadRoots, &roots);
    for (Collectable* c : roots)
        gc_mark(c);
    DrainDeferred();

    // Sweep the heap list; frame values stay (they are roots) and lose their marks.
    std::vector<Collectable*> garbage;
    {
        std::lock_guard guard(heap.mutex);
        for (Collectable* c = heap.first; c;) {
            Collectable* next = CollectorAccess::Next(c);
            if (c->is_marked() || c->is_permanent()) {
                c->flags &= ~Collectable::GC_MARKED;
            } else {
                Unlink(heap, c);
                garbage.push_back(c);
            }
            c = next;
        }
        // Counted before the garbage is released, so values made by running destructors are left
        // out.
        heap.liveAfterCollection = heap.linked + heap.inFrames;
    }
    for_each_thread_locals(UnmarkFrameValues, nullptr);
    // Freed outside the heap's own lock: a release may run code that makes values.
    for (Collectable* c : garbage)
        c->collect();
    heap.collecting = false;
    return garbage.size();
}

std::size_t gc_heap_size() {
    Heap& heap = TheHeap();
    std::lock_guard guard(heap.mutex);
    return heap.linked + heap.inFrames;
}

std::size_t gc_live_after_last_collection() {
    Heap& heap = TheHeap();
    std::lock_guard guard(heap.mutex);
    return heap.liveAfterCollection;
}
