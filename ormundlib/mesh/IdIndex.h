#pragma once
// Sorted index of one record's id list, so that lookups stay logarithmic at vertices of any valence.
// Each slot carries a mark for the walks that visit the list.

#include "ormundlib/mesh/CMVector.h"
#include "ormundlib/mesh/MeshIDs.h"

#include <algorithm>
#include <array>
#include <vector>

namespace NOMD {

class CIdIndex {
public:
    struct SSlot {
        unsigned id;
        unsigned pos; // in the list
        bool mark;
    };

    CIdIndex() = default;
    CIdIndex(const CIdIndex&) = delete;
    CIdIndex& operator=(const CIdIndex&) = delete;

    template <unsigned N>
    void Assign(const CMVector<N, unsigned>& ids) {
        n = ids.size();
        if (n <= small.size()) {
            data = small.data();
        } else {
            big.resize(n);
            data = big.data();
        }
        for (unsigned i = 0; i < n; ++i)
            data[i] = SSlot{ids[i], i, false};
        std::sort(data, data + n, [](const SSlot& a, const SSlot& b) {
            return a.id < b.id || (a.id == b.id && a.pos < b.pos);
        });
    }

    unsigned Size() const { return n; }
    SSlot& operator[](unsigned slot) { return data[slot]; }

    // The slot of the first occurrence (lowest position) of the id, or -1.
    unsigned Find(unsigned id) const {
        const SSlot* s =
            std::lower_bound(data, data + n, id, [](const SSlot& a, unsigned v) { return a.id < v; });
        return s != data + n && s->id == id ? unsigned(s - data) : kNoID;
    }
    // The first unmarked occurrence of the id, or -1.
    unsigned FindUnmarked(unsigned id) const {
        for (unsigned s = Find(id); s != kNoID && s < n && data[s].id == id; ++s)
            if (!data[s].mark)
                return s;
        return kNoID;
    }

private:
    std::array<SSlot, 16> small; // written by Assign before any read: not cleared on every use
    std::vector<SSlot> big;
    SSlot* data = small.data();
    unsigned n = 0;
};

} // namespace NOMD
