#pragma once
// Parameters of the Optimize task.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CTaskOptimizeParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskOptimizeParams)
    static CRef Definition();
    // "PrimType" read as a primitive type: Default for any text but the six names.
    PRIMTYPES GetPrimType() const;
    // The type's name written into the existing "PrimType".
    void SetPrimType(PRIMTYPES type);
    // Appends a copy of the brush to the tree's "BrushStroke" table ("Brush0", "Brush1", ...).
    static void AddBrushTouch(CVal& params, const CVal& brush);
    // "Start", or 0 when absent.
    double GetStart() const;
};

} // namespace NOMD
