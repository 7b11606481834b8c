#pragma once
// The script heap and its mark-sweep collector.
//
// Every script value is a Collectable. One made with `new` lives on the heap; one made in static
// storage or on the stack is never collected and must hold no heap values. While a thread has an alloc
// frame open, what it makes is listed in that frame and stays alive until the frame is popped; after
// that a value lives as long as the collector can reach it from the roots: permanent values, the
// values of every thread's open alloc frames, the slots of every thread's value-local frames and each
// thread's current result. gc() marks from the roots and frees the rest.
//
// The heap belongs to the engine lock (engine_lock.h): values are made, frames pushed and collections
// run only by the thread that holds it.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include <cstddef>

class ZARNSCRPT_EXPORT Collectable {
public:
    // Flag bits; the collector's mark is the lowest.
    static constexpr unsigned GC_MARKED = 0x1;
    static constexpr unsigned GC_PERMANENT = 0x2;
    static constexpr unsigned GC_ON_HEAP = 0x4;  // made with new
    static constexpr unsigned GC_IN_FRAME = 0x8; // listed in an open alloc frame
    static constexpr unsigned GC_LINKED = 0x10;  // in the collector's heap list

    Collectable();
    Collectable(const Collectable&) = delete;
    Collectable& operator=(const Collectable&) = delete;
    virtual ~Collectable();

    // The collector's release of an object nothing reaches.
    virtual void collect();
    // Marks the object; overrides call this first and then gc_mark every collectable they hold.
    virtual void gc_trace();

    bool is_marked() const { return (flags & GC_MARKED) != 0; }
    bool is_on_heap() const { return (flags & GC_ON_HEAP) != 0; }
    bool is_permanent() const { return (flags & GC_PERMANENT) != 0; }
    // Never collected from now on.
    void make_collectable_permanent() { flags |= GC_PERMANENT; }

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    unsigned flags = 0;

private:
    friend struct CollectorAccess;
    Collectable* heapPrev_ = nullptr;
    Collectable* heapNext_ = nullptr;
};

// Traces a part of a collectable: marks it and what it holds, unless it is null, already marked or not
// on the heap. Deep structures are traced without deep recursion.
ZARNSCRPT_EXPORT void gc_mark(Collectable* c);

ZARNSCRPT_EXPORT void push_alloc_frame();
ZARNSCRPT_EXPORT void pop_alloc_frame();
// Pops the frame; `result` moves to the frame outside it (and is the thread's current result), so that
// a value handed back outwards stays alive.
ZARNSCRPT_EXPORT void pop_alloc_frame(Collectable* result);

// Runs a collection; the number of objects freed. Takes the engine lock.
ZARNSCRPT_EXPORT std::size_t gc();
// Objects on the heap now, in frames or not.
ZARNSCRPT_EXPORT std::size_t gc_heap_size();
// Objects on the heap right after the last collection.
ZARNSCRPT_EXPORT std::size_t gc_live_after_last_collection();
