/*
 * Supplies the out-of-line part of Matrix3, mostly by handing calls to the shapecore::Affine
 * template, with axes X, Y and Z passed as 0, 1 and 2. Worked out here are the choice between
 * vector and scalar array transforms, the flag validation, the high-precision and pseudo inverses,
 * the plane transform and the frame built from a normal. Products and inverses trust the identity
 * flags without looking at the values, so code that changes a matrix must keep or clear the
 * matching bits.
 */
#include "geometry/matrix3.h"

#include "geometry/affine_impl.h"
#include "geometry/matrix2.h"
#include "geometry/quat.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SHAPECORE_VECTOR_TRANSFORMS 1
#endif

namespace {

using Impl = shapecore::Affine<Matrix3>;

// The float nearest 1e-6 and the float epsilon, as the flag and orthonormality tests use them.
constexpr float kMicro = 0.000001f;
constexpr float kFloatEps = 1.1920929e-7f;

#ifdef SHAPECORE_VECTOR_TRANSFORMS
// A point a vector: each coordinate broadcast from memory times its row, summed in the order of the
// scalar loop, so the results are the same to the bit. Each store writes four floats, the fourth into
// the next point, which is read before (within a block) or rewritten after (the block's last point is
// stored as three floats), so in-place arrays work too.
#define SHAPECORE_AVX __attribute__((target("avx")))

// Point is settled at compile time, so vectors skip row 3 without a test per element. The
// coordinates are loaded one by one, so nothing beyond p.z is read.
template <bool Point>
SHAPECORE_AVX inline __m128 TransformOne(const __m128 (&r)[4], const Point3& p) {
    const __m128 v = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_broadcast_ss(&p.x), r[0]), _mm_mul_ps(_mm_broadcast_ss(&p.y), r[1])),
        _mm_mul_ps(_mm_broadcast_ss(&p.z), r[2]));
    return Point ? _mm_add_ps(v, r[3]) : v;
}

// Writes x and y as a pair, then z from the upper half moved down. Exactly twelve bytes change, so
// the last point of an array does not spill past its end.
SHAPECORE_AVX inline void StoreThree(Point3& p, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&p.x), v);
    _mm_store_ss(&p.z, _mm_movehl_ps(v, v));
}

// The caller must have made sure that the processor has AVX and that in and out are either the
// same array or fully apart.
template <bool Point>
SHAPECORE_AVX void TransformPacked(const Point3* rows, const Point3* in, Point3* out, int n) {
    __m128 r[4];
    for (int k = 0; k < 4; ++k)
        r[k] = _mm_setr_ps(rows[k].x, rows[k].y, rows[k].z, 0.0f);
    int i = 0;
    // With n = 10, two blocks cover points 0 to 7 and the loop below finishes 8 and 9 singly.
    for (; i + 4 <= n; i += 4) {
        // All four inputs are read before the first store. In place, the store to out[i] also
        // overwrites the x of point i + 1, which would otherwise be read back wrong.
        const __m128 a = TransformOne<Point>(r, in[i]), b = TransformOne<Point>(r, in[i + 1]),
                     c = TransformOne<Point>(r, in[i + 2]), d = TransformOne<Point>(r, in[i + 3]);
        _mm_storeu_ps(&out[i].x, a);
        _mm_storeu_ps(&out[i + 1].x, b);
        _mm_storeu_ps(&out[i + 2].x, c);
        StoreThree(out[i + 3], d);
    }
    // No later store repairs a spilled fourth float here, so each remaining point is written as
    // three.
    for (; i < n; ++i)
        StoreThree(out[i], TransformOne<Point>(r, in[i]));
}
#endif

// Packed arrays that are one and the same or apart take the vector loop where the processor has it.
template <bool Point>
void Transform(const Matrix3& m, const Point3* from, Point3* to, int n, int inStride, int outStride) {
#ifdef SHAPECORE_VECTOR_TRANSFORMS
    // Asked once for each of the two instantiations, on its first call, and then remembered.
    static const bool vectors = __builtin_cpu_supports("avx");
    // Compared as integers because ordering pointers into different arrays has no specified result
    // in C++.
    const auto a = reinterpret_cast<std::uintptr_t>(from), b = reinterpret_cast<std::uintptr_t>(to);
    // A negative n must not reach the unsigned conversion, where it would become a huge size.
    const std::uintptr_t bytes = n > 0 ? std::uintptr_t(n) * sizeof(Point3) : 0;
    // Partly overlapping arrays must not take the vector loop, since a block's stores could reach
    // points not yet read. Four points span 48 bytes, so a target one point (12 bytes) further on
    // fails the test and goes to Impl::Transform, as do other strides.
    if (vectors && n > 0 && inStride == int(sizeof(Point3)) && outStride == int(sizeof(Point3)) &&
        a % alignof(Point3) == 0 && b % alignof(Point3) == 0 &&
        (a == b || a + bytes <= b || b + bytes <= a)) {
        const Point3 rows[4] = {m.GetRow(0), m.GetRow(1), m.GetRow(2), m.GetRow(3)};
        TransformPacked<Point>(rows, from, to, n);
        return;
    }
#endif
    Impl::Transform<Point>(m, from, to, n, inStride, outStride);
}

} // namespace

// Clear flags promise nothing and so suit any values; ValidateFlags can set the bits the values
// earn.
Matrix3::Matrix3(float (*a)[3]) : flags(0) {
    if (!a) {
        Zero();
        return;
    }
    for (int i = 0; i < 4; ++i)
        m[i] = Point3(a[i][0], a[i][1], a[i][2]);
}

void Matrix3::SetColumn(int i, const Point4& c) {
    Impl::SetColumn(*this, i, c.x, c.y, c.z, c.w);
}
bool Matrix3::operator==(const Matrix3& o) const {
    return Impl::Equal(*this, o);
}
bool Matrix3::Equals(const Matrix3& o, float eps) const {
    return Impl::Near(*this, o, eps);
}

void Matrix3::ValidateFlags() {
    // The scale bit starts set and is cleared by one axis row whose length is off 1 by more than
    // the epsilon: (1.001, 0, 0) is enough. Only the three identity bits are replaced; other flag
    // bits survive.
    std::uint32_t f = Impl::TranslationRotationFlags(*this) | IDENT_SCALE;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(m[i].Length() - 1.0f) > kFloatEps)
            f &= ~IDENT_SCALE;
    SetIdentFlags(f);
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    return Impl::Product(*this, b);
}
Matrix3& Matrix3::operator*=(const Matrix3& b) {
    return Impl::MultiplyBy(*this, b);
}
Matrix3 Matrix3::operator+(const Matrix3& b) const {
    return Impl::Combine(*this, b, std::plus<>());
}
Matrix3 Matrix3::operator-(const Matrix3& b) const {
    return Impl::Combine(*this, b, std::minus<>());
}

Matrix3& Matrix3::operator*=(float f) {
    Impl::ScaleAll(*this, f);
    return *this;
}

void Matrix3::TransformPoints(const Point3* from, Point3* to, int n, int inStride, int outStride) const {
    Transform<true>(*this, from, to, n, inStride, outStride);
}
// Passing the same pointer twice meets the a == b case, so packed arrays can still use the vector
// loop.
void Matrix3::TransformPoints(Point3* a, int n, int stride) const {
    Transform<true>(*this, a, a, n, stride, stride);
}
void Matrix3::TransformVectors(const Point3* from, Point3* to, int n, int inStride, int outStride) const {
    Transform<false>(*this, from, to, n, inStride, outStride);
}
void Matrix3::TransformVectors(Point3* a, int n, int stride) const {
    Transform<false>(*this, a, a, n, stride, stride);
}

bool Matrix3::Parity() const {
    return Impl::Parity(*this);
}
void Matrix3::Zero() {
    Impl::Zero(*this);
}
void Matrix3::Set(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) {
    Impl::Set(*this, r0, r1, r2, r3);
}
void Matrix3::NoTrans() {
    Impl::NoTrans(*this);
}
void Matrix3::NoRot() {
    Impl::NoRot(*this);
}

// Rows normalised in single precision.
void Matrix3::NoScale() {
    // A row of zero length is handed back unchanged, which avoids dividing by zero.
    Impl::NoScale(*this, 0.00001f, [](const Point3& r) {
        const float len = r.FLength();
        return len != 0 ? r / len : r;
    });
}

void Matrix3::SetTranslate(const Point3& p) {
    Impl::SetTranslate(*this, p);
}
void Matrix3::Translate(const Point3& p) {
    Impl::Translate(*this, p);
}
void Matrix3::PreTranslate(const Point3& p) {
    Impl::PreTranslate(*this, p);
}
void Matrix3::SetScale(const Point3& s) {
    Impl::SetScale(*this, s);
}
void Matrix3::Scale(const Point3& s, bool trans) {
    Impl::Scale(*this, s, trans);
}
void Matrix3::PreScale(const Point3& s) {
    Impl::PreScale(*this, s);
}
void Matrix3::RotateX(float a) {
    Impl::Rotate(*this, 0, a);
}
void Matrix3::RotateY(float a) {
    Impl::Rotate(*this, 1, a);
}
void Matrix3::RotateZ(float a) {
    Impl::Rotate(*this, 2, a);
}
void Matrix3::PreRotateX(float a) {
    Impl::PreRotate(*this, 0, a);
}
void Matrix3::PreRotateY(float a) {
    Impl::PreRotate(*this, 1, a);
}
void Matrix3::PreRotateZ(float a) {
    Impl::PreRotate(*this, 2, a);
}
void Matrix3::SetRotateX(float a) {
    Impl::SetRotate(*this, 0, a);
}
void Matrix3::SetRotateY(float a) {
    Impl::SetRotate(*this, 1, a);
}
void Matrix3::SetRotateZ(float a) {
    Impl::SetRotate(*this, 2, a);
}
void Matrix3::SetRotate(float yaw, float pitch, float roll) {
    Impl::SetYawPitchRoll(*this, yaw, pitch, roll);
}
void Matrix3::SetRotate(const AngAxis& aa) {
    SetAngleAxis(aa.axis, aa.angle);
}
void Matrix3::SetRotate(const Quat& q) {
    q.MakeMatrix(*this, false);
}
void Matrix3::GetYawPitchRoll(float* yaw, float* pitch, float* roll) const {
    Impl::GetYawPitchRoll(*this, yaw, pitch, roll);
}
void Matrix3::SetAngleAxis(const Point3& axis, float angle) {
    Impl::SetAngleAxis(*this, axis, angle);
}
void Matrix3::SetFromToUp(const Point3& from, const Point3& to, const Point3& up) {
    Impl::SetFromToUp(*this, from, to, up);
}
void Matrix3::Orthogonalize() {
    Impl::Orthogonalize(*this);
}
void Matrix3::Invert() {
    *this = Inverse(*this);
}

// out may be a or b, because the product is complete before it is assigned.
void MatrixMultiply(Matrix3& out, const Matrix3& a, const Matrix3& b) {
    out = a * b;
}
// Read left to right: go through x, apply m, then undo x. This expresses m in the space from which
// x leads.
Matrix3 XFormMat(const Matrix3& x, const Matrix3& m) {
    return x * m * Inverse(x);
}
Matrix3 AffineTranspose(const Matrix3& m) {
    return Impl::AffineTranspose(m);
}
void AffineTranspose(Matrix3& out, const Matrix3& m) {
    out = AffineTranspose(m);
}

// Moving the plane with normal (0, 0, 1) and w = -5 by (0, 0, 2) gives w = -7, so z = 5 becomes z
// = 7. The formula keeps points on their plane when the axes are orthonormal; the normal is not
// rescaled.
Point4 TransformPlane(const Matrix3& m, const Point4& plane) {
    const Point3 n = VectorTransform(m, Point3(plane.x, plane.y, plane.z));
    return {n, plane.w - n % m.GetTrans()};
}

Matrix3 TransMatrix(const Point3& p) {
    return Impl::TransMatrix(p);
}
Matrix3 ScaleMatrix(const Point3& s) {
    return Impl::ScaleMatrix(s);
}
Matrix3 RotateXMatrix(float a) {
    return Impl::RotateMatrix(0, a);
}
Matrix3 RotateYMatrix(float a) {
    return Impl::RotateMatrix(1, a);
}
Matrix3 RotateZMatrix(float a) {
    return Impl::RotateMatrix(2, a);
}
Matrix3 RotateYPRMatrix(float yaw, float pitch, float roll) {
    return Impl::YawPitchRollMatrix(yaw, pitch, roll);
}
Matrix3 RotAngleAxisMatrix(const Point3& axis, float angle) {
    return Impl::AngleAxisMatrix(axis, angle);
}

Matrix3 Inverse(const Matrix3& m) {
    return Impl::Inverse(m);
}
void Inverse(Matrix3& out, const Matrix3& m) {
    out = Impl::Inverse(m);
}

// Orthonormal axes are transposed; anything else is inverted in double. Both round once at the end.
Matrix3 InverseHighPrecision(const Matrix3& m) {
    bool unit = true;
    for (int i = 0; i < 3; ++i)
        unit = unit && std::fabs(double(m[i].Length()) - 1.0) < double(kMicro);
    // Sums the absolute dot products of the three axis pairs, zero when they are mutually
    // perpendicular. Together with unit length this makes the transpose the inverse, so no
    // determinant is needed. A scale of (2, 1, 1) fails the unit test and takes the adjugate.
    const float skew = std::fabs(m[2] % m[1]) + std::fabs(m[1] % m[0]) + std::fabs(m[0] % m[2]);
    double r[4][3];
    if (unit && double(skew) < double(kMicro))
        Impl::Transpose(m, r);
    else
        Impl::Adjugate(m, r);
    return Impl::WithValues(m, r);
}

// Inverts the non-empty axis rows only, so a flattening matrix still has an answer.
Matrix3 PseudoInverse(const Matrix3& m) {
    const Point3 r0 = m[0], r1 = m[1], r2 = m[2];
    // The test is exact, but rows so small that their squares underflow to zero count as empty
    // too.
    const bool e0 = r0.LengthSquared() == 0, e1 = r1.LengthSquared() == 0, e2 = r2.LengthSquared() == 0;
    if (!e0 && !e1 && !e2)
        return Inverse(m);
    // Entries not filled in below stay zero, so an empty axis has an empty row and column in the
    // result as well.
    float r[4][3] = {};
    // The 2x2 block of rows p and q over columns a and b, inverted in place.
    auto block = [&](const Point3& p, const Point3& q, int a, int b) {
        // Borrows the 2D inverse with its translation left at zero; the components of p and q
        // outside columns a and b are ignored.
        Matrix2 m2;
        m2.SetRow(0, Point2(p[a], p[b]));
        m2.SetRow(1, Point2(q[a], q[b]));
        m2.Invert();
        r[a][a] = m2[0].x;
        r[a][b] = m2[0].y;
        r[b][a] = m2[1].x;
        r[b][b] = m2[1].y;
    };
    // Axis rows (2, 0, 0), (0, 4, 0) and (0, 0, 0) take this branch and give diagonal 0.5, 0.25,
    // 0. If all three rows are empty no branch applies and r stays zero.
    if (!e0 && !e1)
        block(r0, r1, 0, 1);
    else if (!e0 && !e2)
        block(r0, r2, 0, 2);
    else if (!e1 && !e2)
        block(r1, r2, 1, 2);
    else if (!e0)
        r[0][0] = 1 / r0.x;
    else if (!e1)
        r[1][1] = 1 / r1.y;
    else if (!e2)
        r[2][2] = 1 / r2.z;
    // Comes last because it is given the finished axis block in r.
    Impl::InverseTranslation(m, r);
    return Impl::WithValues(m, r);
}

void MirrorMatrix(Matrix3& m, Axis a, bool scaleOnly) {
    Impl::Mirror(m, static_cast<int>(a), scaleOnly);
}

void SetMatrixFromNormal(const Point3& n, Matrix3& m) {
    // (-n.y, n.x, 0) is perpendicular to n by construction, and n ^ r0 completes a right-handed
    // frame with n as the z axis. n need not have unit length, as NoScale normalises at the end.
    // It is read again after rows 0 and 1 are written, so it must not refer to either of them.
    Point3 r0(-n.y, n.x, 0.0f);
    // A normal along z would leave row 0 empty, so the x axis stands in; n = (0, 0, 1) then yields
    // the identity axes.
    if (-n.y == 0 && n.x == 0)
        r0 = Point3::XAxis;
    m.SetRow(0, r0);
    m.SetRow(1, n ^ r0);
    m.SetRow(2, n);
    m.SetTrans(Point3::Origin);
    m.NoScale();
}

Matrix3Stack::Matrix3Stack(int n) : capacity(n) {
    // Tested before the cast, which would turn a negative count into a huge one. Zero is accepted
    // and gives an empty array.
    if (n < 0)
        throw std::bad_alloc();
    stack = std::make_unique<Matrix3[]>(static_cast<std::size_t>(n));
}
