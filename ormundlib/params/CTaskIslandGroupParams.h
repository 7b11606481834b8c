#pragma once
// Parameters of the IslandGroup task.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskIslandGroupParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskIslandGroupParams)
    static CRef Definition();
};

} // namespace NOMD
