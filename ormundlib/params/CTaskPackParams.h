#pragma once
// Parameters of the Pack task. Its schema takes the properties of its root table; the constructors
// pass none.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskPackParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskPackParams)
    static CRef Definition(VALPROPS rootProps);
};

} // namespace NOMD
