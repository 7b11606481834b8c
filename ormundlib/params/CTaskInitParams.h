#pragma once
// Parameters of the Init task: the size of the undo history.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskInitParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskInitParams)
    static CRef Definition();
};

} // namespace NOMD
