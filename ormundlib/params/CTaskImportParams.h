#pragma once
// Parameters of the Import task: the mesh as arrays ("Data") or a file ("File"), the data maps and the
// UVW normalisation.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskImportParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskImportParams)
    static CRef Definition();
};

} // namespace NOMD
