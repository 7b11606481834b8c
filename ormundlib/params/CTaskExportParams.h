#pragma once
// Parameters of the Export task: a file ("File") or arrays ("Data"), the reframing box and the index
// tables.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskExportParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskExportParams)
    static CRef Definition();
};

} // namespace NOMD
