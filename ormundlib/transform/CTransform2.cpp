/*
 * Computes 2D affine moves M p + t in which W is just multiplied by a factor of its own. Rotating
 * or scaling about a centre is folded into the translation at construction, so applying and
 * chaining moves needs no centre.
 */
#include "ormundlib/transform/CTransform2.h"

#include <cmath>

namespace NOMD {

namespace {

CMatrix2 Rotation(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    CMatrix2 r;
    r.m[0] = c;
    r.m[1] = -s;
    r.m[2] = s;
    r.m[3] = c;
    return r;
}

} // namespace

CTransform::~CTransform() = default;

CTransform2::CTransform2() {
    matrix.Identity();
}

CTransform2::CTransform2(double angle, const CVector2& centre, double dx, double dy) {
    matrix = Rotation(angle);
    const CVector2 rc = matrix * centre;
    // The centre must map to itself before the extra move: a quarter turn about (1, 0) sends it to
    // (0, 1), so t is (1, -1).
    tx = centre.x - rc.x + dx;
    ty = centre.y - rc.y + dy;
}

CVector2 CTransform2::Apply(const CVector2& p) const {
    const CVector2 q = matrix * p;
    return {q.x + tx, q.y + ty};
}

CVector3 CTransform2::Apply(const CVector3& p) const {
    const CVector2 q = Apply(CVector2(p.x, p.y));
    return {q.x, q.y, scale * p.z};
}

double CTransform2::GetDet() const {
    return matrix.Det();
}

double CTransform2::GetDetXY() const {
    return matrix.Det();
}

CTransform2& CTransform2::Assign(const CTransform2& other) {
    matrix = other.matrix;
    tx = other.tx;
    ty = other.ty;
    scale = other.scale;
    return *this;
}

CTransform2 CTransform2::Compose(const CTransform2& other) const {
    CTransform2 r;
    r.matrix = matrix * other.matrix;
    const CVector2 t = matrix * CVector2(other.tx, other.ty);
    r.tx = t.x + tx;
    r.ty = t.y + ty;
    r.scale = other.scale * scale;
    return r;
}

CRot2::CRot2(double angle, double cx, double cy) : CTransform2(angle, CVector2(cx, cy), 0, 0) {}

CScale2::CScale2(double k, double cx, double cy) {
    matrix = matrix * k;
    scale = k;
    // With k = 2 about (3, 1), t is (-3, -1) and the centre stays put.
    tx = cx - k * cx;
    ty = cy - k * cy;
}

CTransl2::CTransl2(double tx_, double ty_) {
    tx = tx_;
    ty = ty_;
}

} // namespace NOMD
