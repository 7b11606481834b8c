#pragma once
// The 3D member of the transform family: a linear part and a translation applied to all three UVW
// coordinates. 2D points pass unchanged.

#include "ormundlib/math/CMatrix3.h"
#include "ormundlib/transform/CTransform2.h"
#include "ormundlib/uvsolve_export.h"

namespace NOMD {

class UVSOLVE_EXPORT CTransform3 : public CTransform {
public:
    CMatrix3 matrix;
    CVector3 translation;

    // Scaling about the centre: M = diag(scale), t = centre - M centre.
    CTransform3(const CVector3& scale, const CVector3& centre);
    ~CTransform3() override;

    // p unchanged.
    CVector2 Apply(const CVector2& p) const override;
    // M p + t.
    CVector3 Apply(const CVector3& p) const override;
    double GetDet() const override;
    // Of the upper-left 2x2 block.
    double GetDetXY() const override;
    // The transform that applies other first, then this one.
    virtual CTransform3 Compose(const CTransform3& other) const;
    virtual CTransform3& Assign(const CTransform3& other);
};

} // namespace NOMD
