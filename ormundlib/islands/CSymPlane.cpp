/*
 * Keeps a symmetry plane as a table built from one schema, and moves points onto the plane or
 * across it. Both point functions use the same signed distance along the unit normal: added once
 * it gives the foot, added twice the mirror image.
 */
#include "ormundlib/islands/CSymPlane.h"

#include <memory>

namespace NOMD {

CSymPlane::CSymPlane(bool enabled, double threshold) : CVal(*Definition()) {
    // The schema's default Normal is no usable direction, so the x axis is set here.
    SetNormalAxis(1);
    SetBool("Enabled") = enabled;
    SetDouble("Threshold") = threshold;
}

CSymPlane::CSymPlane(const CVal& given) : CVal(*CRef::ValidateParams(Definition(), CRef(given.Clone()))) {}

CSymPlane::CSymPlane(const CSymPlane& other) = default;

CSymPlane::~CSymPlane() = default;

CSymPlane* CSymPlane::Clone() const {
    return std::make_unique<CSymPlane>(*this).release();
}

CRef CSymPlane::Definition() {
    CRef d(VT_TABLE, none);
    d->Add("Point", CRef(CVector3(), addDefault));
    d->Add("Normal", CRef(CVector3(), addDefault));
    d->Add("Threshold", CRef(0.0001, addDefault));
    d->Add("Enabled", CRef(false, addDefault));
    return d;
}

void CSymPlane::SetNormalAxis(int axis) {
    static const CVector3 axes[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    if (axis >= 0 && axis < 3)
        SetVector3D("Normal") = axes[axis];
}

bool IsSymPlaneEnabled(const CVal& plane) {
    return plane.GetBool("Enabled");
}

namespace {

// (Point - p) . n with the unit normal n.
double SignedOffset(const CVal& plane, const CVector3& p, CVector3& n) {
    n = plane.GetVector3D("Normal");
    n.NormalizeInPlace(true);
    return (plane.GetVector3D("Point") - p).Dot(n);
}

} // namespace

double ProjectOnSymPlane(const CVal& plane, const CVector3& p, CVector3& q) {
    CVector3 n;
    const double d = SignedOffset(plane, p, n);
    // With Point at the origin, normal x and p = (3, 0, 0), d is -3 and q is the origin.
    q = p + n * d;
    return d;
}

void ReflectOnSymPlane(const CVal& plane, const CVector3& p, CVector3& q) {
    CVector3 n;
    const double d = SignedOffset(plane, p, n);
    q = p + n * (2 * d);
}

} // namespace NOMD
