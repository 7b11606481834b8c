#pragma once
// Parameters of the IslandProperties task.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskIslandPropertiesParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskIslandPropertiesParams)
    static CRef Definition();
};

} // namespace NOMD
