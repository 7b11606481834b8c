/*
 * Applies a 3D affine map to UVW points; composing multiplies the linear parts and carries the
 * inner translation through the outer linear part.
 */
#include "ormundlib/transform/CTransform3.h"

namespace NOMD {

CTransform3::CTransform3(const CVector3& scale, const CVector3& centre) {
    matrix(0, 0) = scale.x;
    matrix(1, 1) = scale.y;
    matrix(2, 2) = scale.z;
    // Keeps the centre fixed: scale 2 about x = 3 gives the translation -3, and 2 * 3 - 3 = 3.
    translation = centre - matrix * centre;
}

CTransform3::~CTransform3() = default;

CVector2 CTransform3::Apply(const CVector2& p) const {
    return p;
}

CVector3 CTransform3::Apply(const CVector3& p) const {
    return matrix * p + translation;
}

double CTransform3::GetDet() const {
    return matrix.Det();
}

double CTransform3::GetDetXY() const {
    return matrix(0, 0) * matrix(1, 1) - matrix(0, 1) * matrix(1, 0);
}

CTransform3 CTransform3::Compose(const CTransform3& other) const {
    CTransform3 r = *this;
    r.matrix = matrix * other.matrix;
    r.translation = matrix * other.translation + translation;
    return r;
}

CTransform3& CTransform3::Assign(const CTransform3& other) {
    matrix = other.matrix;
    translation = other.translation;
    return *this;
}

} // namespace NOMD
