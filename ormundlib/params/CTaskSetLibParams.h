#pragma once
// Parameters naming a data path, a value and a merging policy; no task of the engine reads them.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskSetLibParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskSetLibParams)
    static CRef Definition();
};

} // namespace NOMD
