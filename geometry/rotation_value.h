#pragma once
// One rotation held as Euler angles of one of nine axis orders or as a quaternion.
//
// Types 0 to 5 keep the angles per axis (v[0] about x, v[1] about y, v[2] about z) whatever their
// sequence; types 6 to 8 keep them in sequence order; type 100 keeps a quaternion (x, y, z, w).

#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "geometry/quat.h"
#include "geometry/shapecore_export.h"

#include <cstdint>

class SHAPECORE_EXPORT RotationValue {
public:
    enum EulerType { kXYZ = 0, kXZY, kYZX, kYXZ, kZXY, kZYX, kXYX, kYZY, kZXZ };
    enum { kQuat = 100 };

    RotationValue() = default;
    // Angles as stored: per axis for types 0 to 5, in sequence for 6 to 8. Any other type converts to
    // the identity.
    RotationValue(const Point3& angles, int type)
        : v{angles.x, angles.y, angles.z, 0}, type(static_cast<std::int16_t>(type)) {}
    explicit RotationValue(const Quat& q) : v{q.x, q.y, q.z, q.w}, type(kQuat) {}

    int GetType() const { return type; }
    float operator[](int i) const { return v[i]; }

    operator Matrix3() const;
    // m = this rotation · m, and m = m · this rotation.
    void PreApplyTo(Matrix3& m) const;
    void PostApplyTo(Matrix3& m) const;
    // Adds a rotation, keeping Euler angles continuous with the ones held.
    void PostRotate(const AngAxis& aa);

protected:
    // The angles of this rotation in order t (t outside 0 to 8 counts as 0), per axis for t up to 5.
    Point3 ToEulerAngles(EulerType t) const;
    Quat ToQuat() const;

private:
    bool IsEuler() const { return type >= kXYZ && type <= kZXZ; }
    void SequenceAngles(float* seq) const;
    void SetSequenceAngles(const float* seq);

    float v[4] = {0, 0, 0, 0};
    std::int16_t type = kXYZ;
};
