#pragma once
// The symmetry plane: the points X with (X - "Point") . "Normal" = 0, the largest distance
// "Threshold" at which a vertex is paired with its mirror image, and "Enabled".

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

namespace NOMD {

class UVSOLVE_EXPORT CSymPlane : public CVal {
public:
    // "Normal" (1, 0, 0), "Point" at the origin.
    CSymPlane(bool enabled, double threshold);
    // The given table validated against the schema (defaults added, types converted).
    explicit CSymPlane(const CVal& given);
    CSymPlane(const CSymPlane& other);
    ~CSymPlane() override;
    CSymPlane* Clone() const override;

    // "Point" vector3d, "Normal" vector3d, "Threshold" double 0.0001, "Enabled" bool false.
    static CRef Definition();
    // "Normal" := the unit axis 0 z, 1 x, 2 y; any other value changes nothing.
    void SetNormalAxis(int axis);
};

UVSOLVE_EXPORT bool IsSymPlaneEnabled(const CVal& plane);
// q := the foot of p on the plane; returns (Point - p) . n for the unit normal n, so a negative
// result puts p on the side the normal points to. The normal is normalised first; a null normal
// leaves q = p.
UVSOLVE_EXPORT double ProjectOnSymPlane(const CVal& plane, const CVector3& p, CVector3& q);
// q := the mirror image of p.
UVSOLVE_EXPORT void ReflectOnSymPlane(const CVal& plane, const CVector3& p, CVector3& q);

} // namespace NOMD
