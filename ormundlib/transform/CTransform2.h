#pragma once
// Moves of UV coordinates: the abstract transform and its 2D member, a linear part and a translation
// in the UV plane with a separate scale of the third coordinate (W). Rotations, uniform scalings and
// translations are 2D transforms made by their own constructors.

#include "ormundlib/math/CMatrix2.h"
#include "ormundlib/math/CVector3.h"
#include "ormundlib/uvsolve_export.h"

namespace NOMD {

class UVSOLVE_EXPORT CTransform {
public:
    virtual ~CTransform();
    virtual CVector2 Apply(const CVector2& p) const = 0;
    virtual CVector3 Apply(const CVector3& p) const = 0;
    // Factor by which volumes scale.
    virtual double GetDet() const = 0;
    // Factor by which areas of the UV plane scale.
    virtual double GetDetXY() const = 0;
};

class UVSOLVE_EXPORT CTransform2 : public CTransform {
public:
    CMatrix2 matrix;
    double tx = 0, ty = 0;
    double scale = 1; // of W

    // The identity.
    CTransform2();
    // Rotation by angle (radians) about the centre, then a move by (dx, dy).
    CTransform2(double angle, const CVector2& centre, double dx, double dy);

    // M p + t.
    CVector2 Apply(const CVector2& p) const override;
    // (M (u, v) + t, scale w).
    CVector3 Apply(const CVector3& p) const override;
    double GetDet() const override;
    double GetDetXY() const override;
    virtual CTransform2& Assign(const CTransform2& other);
    // The transform that applies other first, then this one.
    virtual CTransform2 Compose(const CTransform2& other) const;
};

// Rotation about (cx, cy), counter-clockwise for a positive angle.
class UVSOLVE_EXPORT CRot2 : public CTransform2 {
public:
    CRot2(double angle, double cx, double cy);
};

// Uniform scaling about (cx, cy); W scales too.
class UVSOLVE_EXPORT CScale2 : public CTransform2 {
public:
    CScale2(double k, double cx, double cy);
};

class UVSOLVE_EXPORT CTransl2 : public CTransform2 {
public:
    CTransl2(double tx, double ty);
};

} // namespace NOMD
