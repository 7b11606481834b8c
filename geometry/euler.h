#pragma once
// Euler angles of every axis order and their conversions to and from matrices and quaternions.
//
// An order code packs, from bit 0: frame (1 rotating axes), repetition (first axis repeated), parity
// (1 odd) and two bits choosing the first axis. An Euler type (0 XYZ ... 11 ZYZ static, 16 + n the same
// with rotating axes) maps to an order code; a type outside 0 to 31 counts as type 0.

#include "geometry/matrix3.h"
#include "geometry/quat.h"
#include "geometry/shapecore_export.h"

class SHAPECORE_EXPORT EulerAngles {
public:
    float x = 0, y = 0, z = 0; // in the order's sequence: x is the first rotation
    int order = 21;

    constexpr EulerAngles() = default;
    constexpr EulerAngles(float ax, float ay, float az, int o) : x(ax), y(ay), z(az), order(o) {}
};

// The order code of an Euler type.
SHAPECORE_EXPORT int EulerOrder(int type);

// The rotation rows from the three sequence angles; the translation becomes zero and the identity
// flags are cleared.
SHAPECORE_EXPORT void EulerToMatrix(float* xyz, Matrix3& m, int type);
// `first` chooses between the two solutions.
SHAPECORE_EXPORT EulerAngles EulerFromMat(const Matrix3& m, int order, bool first);
// With `smallest`, the solution with the smaller sum of absolute angles.
SHAPECORE_EXPORT void MatrixToEuler(const Matrix3& m, float* xyz, int type, bool smallest);
SHAPECORE_EXPORT Quat EulerToQuat(EulerAngles e);
SHAPECORE_EXPORT void EulerToQuat(float* xyz, Quat& q, int type);
SHAPECORE_EXPORT EulerAngles EulerFromQuat(Quat q, int order, bool transposed);
SHAPECORE_EXPORT void QuatToEuler(const Quat& q, float* xyz, int type, bool transposed = false);
// xyz holds the previous angles and receives the angles of q nearest to them, keeping their turns.
SHAPECORE_EXPORT void ContinuousQuatToEuler(const Quat& q, float* const xyz, int type);
// How far the Euler angles of two rotations lie apart relative to the rotations themselves.
SHAPECORE_EXPORT float GetEulerMatAngleRatio(Matrix3& a, Matrix3& b, float* ea, float* eb, int type);
// The same from quaternions, which are normalised in place.
SHAPECORE_EXPORT float GetEulerQuatAngleRatio(Quat& a, Quat& b, float* ea, float* eb, int type);
