#pragma once
// Parameters of hiding and showing elements; no task of the engine reads them.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskHideParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskHideParams)
    static CRef Definition();
};

} // namespace NOMD
