#pragma once
// One touch of a brush stroke: a sphere (radius around a centre) with a pressure and a fall-off
// profile weighting the effect by the distance from the centre. With "PyramidalFrustum" the distance
// is measured from the axis through the frustum's apex and the centre instead.

#include "ormundlib/params/ParamClass.h"

namespace NOMD {

class UVSOLVE_EXPORT CBrush : public CVal {
public:
    enum PROFILE_TYPES : int {
        Constant = 0,
        Linear = 1,
        LinearSquared = 2,
        Parabolic = 3,
        Spherical = 4,
        Gaussian = 5,
    };

    // The schema's defaults with that radius and pressure, and the value when it is not of type none.
    explicit CBrush(double radius = 1.0, double pressure = 1.0, CRef value = CRef(VT_NONE, none));
    // The given table validated against the schema.
    explicit CBrush(const CVal& given);
    CBrush(const CBrush& other);
    CBrush& operator=(const CBrush& other);
    ~CBrush() override;
    CBrush* Clone() const override;

    static CRef Definition();

    double GetRadius() const { return GetDouble("Radius"); }
    double GetPressure() const { return GetDouble("Pressure"); }
    CVector3 GetCenter() const { return GetVector3D("Center"); }
    double& SetRadius() { return SetDouble("Radius"); }
    double& SetPressure() { return SetDouble("Pressure"); }
    CVector3& SetCenter() { return SetVector3D("Center"); }

    double FallOff(double distance) const;
    // CEx "Brush Profile not implemented" for an unknown type.
    static double FallOff(double distance, double radius, int type);
    bool IsInside(const CVector3& point, double& distance) const;
    bool IsInside(const CVector3& point, const CVector3& center, double radius, double& distance,
                  bool pyramidal) const;
    // CEx before anything changes when "Radius" or "Pressure" is not finite.
    void CheckFinite() const;
};

} // namespace NOMD
