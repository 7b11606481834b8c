#pragma once
// The two element ids the Select task keeps between its calls.

#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

namespace NOMD {

class UVSOLVE_EXPORT CDataSelect : public CVal {
public:
    CDataSelect();
    CDataSelect(const CDataSelect& other);
    ~CDataSelect() override;
    CDataSelect* Clone() const override;

    unsigned firstID = kNoID;
    unsigned secondID = kNoID;
};

} // namespace NOMD
