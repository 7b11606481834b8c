/*
 * Supplies the whole-mesh change record and the copying of reports; the pointer that Clone returns
 * is released from its smart pointer to the caller.
 */
#include "ormundlib/engine/CDataRepport.h"

#include <memory>

namespace NOMD {

void SIslandChange::SetAll() {
    vertFlags = edgeFlags = triFlags = islandFlags = 0xFFFFFFFFu;
    uvwChanged = mark2 = pinsChanged = mark4 = true;
}

CDataRepport::CDataRepport() : CVal(VT_NONE, none) {}
CDataRepport::CDataRepport(const CDataRepport& other) = default;
CDataRepport::~CDataRepport() = default;
CDataRepport* CDataRepport::Clone() const {
    return std::make_unique<CDataRepport>(*this).release();
}

} // namespace NOMD
