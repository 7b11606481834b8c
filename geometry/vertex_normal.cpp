/*
 * Keeps a chain of summed normals, with the object itself as the first entry. Adding a face widens
 * the bits of the entry it joins, so two entries can come to overlap; Normalize folds these
 * together and scales the sums, which makes it the last step before normals are read.
 */
#include "geometry/vertex_normal.h"

namespace ZarnSDK {

VertexNormal& VertexNormal::operator=(const VertexNormal& other) {
    if (this != &other) {
        // internalCopy sets next only where the source has a follower, so a longer old chain would
        // keep its tail.
        next.reset();
        internalCopy(other);
    }
    return *this;
}

// Unlinks the chain one entry at a time, so a long chain does not recurse through its destructors.
VertexNormal::~VertexNormal() {
    while (next)
        next = std::move(next->next);
}

void VertexNormal::internalCopy(const VertexNormal& other) {
    VertexNormal* dst = this;
    for (const VertexNormal* src = &other; src; src = src->next.get()) {
        dst->normal = src->normal;
        dst->smooth = src->smooth;
        dst->init = src->init;
        if (src->next) {
            dst->next = std::make_unique<VertexNormal>();
            dst = dst->next.get();
        }
    }
}

void VertexNormal::AddNormal(const Point3& n, unsigned int bits) {
    for (VertexNormal* e = this;; e = e->next.get()) {
        if (!e->init || (e->smooth & bits)) {
            e->normal += n;
            e->smooth |= bits;
            e->init = true;
            return;
        }
        if (!e->next) {
            e->next = std::make_unique<VertexNormal>(n, bits);
            return;
        }
    }
}

Point3& VertexNormal::GetNormal(unsigned int bits) {
    VertexNormal* e = this;
    while (!(e->smooth & bits) && e->next)
        e = e->next.get();
    return e->normal;
}

void VertexNormal::Normalize() {
    // Bits 1, 2, then 3 leave entries 3 and 2; they share bit 2, so the second is added to the
    // first and unlinked.
    for (VertexNormal* p = this; p; p = p->next.get()) {
        const unsigned int bits = p->smooth;
        for (VertexNormal* prev = p; prev->next;) {
            if (prev->next->smooth & bits) {
                p->normal += prev->next->normal;
                prev->next = std::move(prev->next->next);
            } else {
                prev = prev->next.get();
            }
        }
        p->normal = p->normal.Normalize();
    }
}

} // namespace ZarnSDK
