#pragma once
// Parameters of welding edges; no task of the engine reads them.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskWeldParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskWeldParams)
    static CRef Definition();
    // The type's name written into the existing "PrimType".
    void SetPrimType(PRIMTYPES type);
};

} // namespace NOMD
