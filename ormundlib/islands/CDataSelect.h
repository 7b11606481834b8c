#pragma once
// The two edge ids the Select task keeps between its calls: the implicit start of an edge
// shortest path.

#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <cstdint>

namespace NOMD {

class UVSOLVE_EXPORT CDataSelect : public CVal {
public:
    CDataSelect();
    CDataSelect(const CDataSelect& other);
    ~CDataSelect() override;
    CDataSelect* Clone() const override;

    std::int32_t LastSelectedEdgeID = -1;
    std::int32_t LastHighlightedEdgeID = -1;
};

} // namespace NOMD
