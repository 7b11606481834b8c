#pragma once
// Parameters of the Constrain task.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskConstrainParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskConstrainParams)
    static CRef Definition();
};

} // namespace NOMD
