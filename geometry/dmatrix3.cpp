/*
 * Gives DMatrix3 its bodies, largely by passing the work to Affine<DMatrix3>, a friend that can
 * reach the rows and flags directly. The conversions to and from Matrix3, the check of unit row
 * lengths and the plane transform are worked out here. The flags are a claim about the rows, so
 * code that changes a row must also drop or recompute the matching bits, or IsIdentity goes on
 * answering from a stale claim.
 */
#include "geometry/dmatrix3.h"

#include "geometry/affine_impl.h"
#include "geometry/quat.h"

#include <cmath>
#include <functional>

namespace {
using Impl = shapecore::Affine<DMatrix3>;
}

void DMatrix3::FromMatrix3(const Matrix3& a) {
    for (int i = 0; i < 4; ++i)
        m[i] = a[i];
    flags = a.GetIdentFlags();
}

Matrix3 DMatrix3::ToMatrix3() const {
    Matrix3 r;
    // The flags go in after Set, so the result carries this matrix's identity bits whatever Set
    // derived from the rounded values.
    r.Set(m[0], m[1], m[2], m[3]);
    r.SetIdentFlags(flags);
    return r;
}

// Point4 holds floats, so a column read with GetColumn and written back here loses its double
// precision. w belongs to the translation row.
void DMatrix3::SetColumn(int i, const Point4& c) {
    Impl::SetColumn(*this, i, c.x, c.y, c.z, c.w);
}
bool DMatrix3::operator==(const DMatrix3& o) const {
    return Impl::Equal(*this, o);
}
bool DMatrix3::Equals(const DMatrix3& o, double eps) const {
    return Impl::Near(*this, o, eps);
}

void DMatrix3::ValidateFlags() {
    // Starts by assuming unit axes and lets the loop withdraw the claim. Row 3 is the translation,
    // so its length is not measured. A row (2, 0, 0) clears the bit, and so does a rotated row
    // whose length rounds to just off 1.
    std::uint32_t f = Impl::TranslationRotationFlags(*this) | IDENT_SCALE;
    for (int i = 0; i < 3; ++i)
        if (m[i].Length() != 1.0)
            f &= ~IDENT_SCALE;
    SetIdentFlags(f);
}

DMatrix3 DMatrix3::operator*(const DMatrix3& b) const {
    return Impl::Product(*this, b);
}
DMatrix3& DMatrix3::operator*=(const DMatrix3& b) {
    return Impl::MultiplyBy(*this, b);
}
DMatrix3 DMatrix3::operator+(const DMatrix3& b) const {
    return Impl::Combine(*this, b, std::plus<>());
}
DMatrix3 DMatrix3::operator-(const DMatrix3& b) const {
    return Impl::Combine(*this, b, std::minus<>());
}

DMatrix3& DMatrix3::operator*=(double f) {
    Impl::ScaleAll(*this, f);
    return *this;
}

// The template argument plays the part of the last argument of TransformByRows in the header: true
// for points, false for vectors.
void DMatrix3::TransformPoints(const DPoint3* from, DPoint3* to, int n, int inStride, int outStride) const {
    Impl::Transform<true>(*this, from, to, n, inStride, outStride);
}
void DMatrix3::TransformPoints(DPoint3* a, int n, int stride) const {
    Impl::Transform<true>(*this, a, a, n, stride, stride);
}
void DMatrix3::TransformVectors(const DPoint3* from, DPoint3* to, int n, int inStride, int outStride) const {
    Impl::Transform<false>(*this, from, to, n, inStride, outStride);
}
void DMatrix3::TransformVectors(DPoint3* a, int n, int stride) const {
    Impl::Transform<false>(*this, a, a, n, stride, stride);
}

bool DMatrix3::Parity() const {
    return Impl::Parity(*this);
}
void DMatrix3::Zero() {
    Impl::Zero(*this);
}
void DMatrix3::Set(const DPoint3& r0, const DPoint3& r1, const DPoint3& r2, const DPoint3& r3) {
    Impl::Set(*this, r0, r1, r2, r3);
}
void DMatrix3::NoTrans() {
    Impl::NoTrans(*this);
}
void DMatrix3::NoRot() {
    Impl::NoRot(*this);
}

// Rows divided by their lengths.
void DMatrix3::NoScale() {
    Impl::NoScale(*this, 1e-14, [](const DPoint3& r) {
        const double len = r.Length();
        // A zero row has no direction and is returned as it is, which avoids dividing by zero. A
        // row (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
        return len != 0 ? DPoint3(r.x / len, r.y / len, r.z / len) : r;
    });
}

void DMatrix3::SetTranslate(const DPoint3& p) {
    Impl::SetTranslate(*this, p);
}
void DMatrix3::Translate(const DPoint3& p) {
    Impl::Translate(*this, p);
}
void DMatrix3::PreTranslate(const DPoint3& p) {
    Impl::PreTranslate(*this, p);
}
void DMatrix3::SetScale(const DPoint3& s) {
    Impl::SetScale(*this, s);
}
void DMatrix3::Scale(const DPoint3& s, bool trans) {
    Impl::Scale(*this, s, trans);
}
void DMatrix3::PreScale(const DPoint3& s) {
    Impl::PreScale(*this, s);
}
// The axis travels as an index: 0 for x, 1 for y, 2 for z. PreRotate, SetRotate and RotateMatrix
// below are called with the same numbering.
void DMatrix3::RotateX(double a) {
    Impl::Rotate(*this, 0, a);
}
void DMatrix3::RotateY(double a) {
    Impl::Rotate(*this, 1, a);
}
void DMatrix3::RotateZ(double a) {
    Impl::Rotate(*this, 2, a);
}
void DMatrix3::PreRotateX(double a) {
    Impl::PreRotate(*this, 0, a);
}
void DMatrix3::PreRotateY(double a) {
    Impl::PreRotate(*this, 1, a);
}
void DMatrix3::PreRotateZ(double a) {
    Impl::PreRotate(*this, 2, a);
}
void DMatrix3::SetRotateX(double a) {
    Impl::SetRotate(*this, 0, a);
}
void DMatrix3::SetRotateY(double a) {
    Impl::SetRotate(*this, 1, a);
}
void DMatrix3::SetRotateZ(double a) {
    Impl::SetRotate(*this, 2, a);
}
void DMatrix3::SetRotate(double yaw, double pitch, double roll) {
    Impl::SetYawPitchRoll(*this, yaw, pitch, roll);
}
void DMatrix3::SetRotate(const AngAxis& aa) {
    SetAngleAxis(DPoint3(aa.axis), aa.angle);
}

void DMatrix3::SetRotate(const Quat& q) {
    // The copy starts from this matrix, not from the identity, so whatever MakeMatrix leaves alone
    // comes back, though rounded to float.
    Matrix3 single = ToMatrix3();
    q.MakeMatrix(single, false);
    FromMatrix3(single);
}

void DMatrix3::GetYawPitchRoll(double* yaw, double* pitch, double* roll) const {
    Impl::GetYawPitchRoll(*this, yaw, pitch, roll);
}
void DMatrix3::SetAngleAxis(const DPoint3& axis, double angle) {
    Impl::SetAngleAxis(*this, axis, angle);
}
void DMatrix3::SetFromToUp(const DPoint3& from, const DPoint3& to, const DPoint3& up) {
    Impl::SetFromToUp(*this, from, to, up);
}
void DMatrix3::Orthogonalize() {
    Impl::Orthogonalize(*this);
}
// Inverse returns a separate matrix, so the rows are not overwritten while they are still being
// read.
void DMatrix3::Invert() {
    *this = Inverse(*this);
}

// The product is a temporary that is complete before out is written, so out may be a or b itself.
void MatrixMultiply(DMatrix3& out, const DMatrix3& a, const DMatrix3& b) {
    out = a * b;
}
// Conjugates m by x. For an x with zero determinant, Inverse falls back to its scaled adjugate,
// and the last factor then no longer undoes the first.
DMatrix3 XFormMat(const DMatrix3& x, const DMatrix3& m) {
    return x * m * Inverse(x);
}

// For a rotation with a translation this keeps n·p + w the same for each moved point. The plane
// (0, 0, 1, -5), z = 5, moved by (0, 0, 2) keeps its normal and gets w = -5 - 2 = -7, which is z =
// 7. The subtraction is done in double and rounded once at the end.
Point4 TransformPlane(const DMatrix3& m, const Point4& plane) {
    const DPoint3 n = VectorTransform(m, DPoint3(plane.x, plane.y, plane.z));
    return {Point3(n), static_cast<float>(plane.w - n % m.GetTrans())};
}

DMatrix3 TransMatrix(const DPoint3& p) {
    return Impl::TransMatrix(p);
}
DMatrix3 ScaleMatrix(const DPoint3& s) {
    return Impl::ScaleMatrix(s);
}
DMatrix3 RotateXMatrix(double a) {
    return Impl::RotateMatrix(0, a);
}
DMatrix3 RotateYMatrix(double a) {
    return Impl::RotateMatrix(1, a);
}
DMatrix3 RotateZMatrix(double a) {
    return Impl::RotateMatrix(2, a);
}
DMatrix3 RotateYPRMatrix(double yaw, double pitch, double roll) {
    return Impl::YawPitchRollMatrix(yaw, pitch, roll);
}
DMatrix3 RotAngleAxisMatrix(const DPoint3& axis, double angle) {
    return Impl::AngleAxisMatrix(axis, angle);
}
DMatrix3 Inverse(const DMatrix3& m) {
    return Impl::Inverse(m);
}
void Inverse(DMatrix3& out, const DMatrix3& m) {
    out = Impl::Inverse(m);
}
// Edits m in place, unlike the builders above. The cast relies on the values of Axis being the
// indices that Mirror expects.
void MirrorMatrix(DMatrix3& m, Axis a, bool scaleOnly) {
    Impl::Mirror(m, static_cast<int>(a), scaleOnly);
}
