#pragma once
// What one request changed, island by island: the flag bits that changed on each kind of element and
// the change marks, with the undo flags of every task that reported into it.

#include "ormundlib/value/CVal.h"

#include <cstdint>
#include <unordered_map>

namespace NOMD {

struct SIslandChange {
    // OR of before XOR after of the flag words of the island's elements of each kind.
    std::uint32_t vertFlags = 0;
    std::uint32_t edgeFlags = 0;
    std::uint32_t triFlags = 0;
    std::uint32_t islandFlags = 0;
    bool uvwChanged = false;
    bool mark2 = false; // set by whole-mesh changes only
    bool pinsChanged = false;
    bool mark4 = false; // set by whole-mesh changes only

    // A whole-mesh change: every mask all ones, every mark set.
    void SetAll();
};

class CDataRepport : public CVal {
public:
    CDataRepport();
    CDataRepport(const CDataRepport& other);
    ~CDataRepport() override;
    CDataRepport* Clone() const override;

    // The island's record, made when missing.
    SIslandChange& Island(std::uint32_t index) { return islands[index]; }

    std::unordered_map<std::uint32_t, SIslandChange> islands;
    int undoFlags = 0;
};

} // namespace NOMD
