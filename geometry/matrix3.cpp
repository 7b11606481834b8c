#include "geometry/matrix3.h"

#include "geometry/affine_rows.h"
#include "geometry/matrix2.h"
#include "geometry/quat.h"

#include <cmath>
#include <new>

namespace rows = shapecore::rows;

namespace {

// The float nearest 1e-6 and the float epsilon, as the flag and orthonormality tests use them.
constexpr float kMicro = 0.000001f;
constexpr float kFloatEps = 1.1920929e-7f;

// Single-precision sum of squares, square root in double.
float AxisLength(const Point3& r) {
    return static_cast<float>(std::sqrt(double(r.LengthSquared())));
}

// A matrix holding the values r and the whole flags word of `from`.
Matrix3 WithValues(const Matrix3& from, const float r[4][3]) {
    Matrix3 out = from;
    float(*v)[3] = out.GetAddr();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = r[i][j];
    out.SetIdentFlags(from.GetIdentFlags());
    return out;
}

} // namespace

Matrix3::Matrix3(float (*a)[3]) : flags(0) {
    if (!a) {
        Zero();
        return;
    }
    for (int i = 0; i < 4; ++i)
        m[i] = Point3(a[i][0], a[i][1], a[i][2]);
}

void Matrix3::SetColumn(int i, const Point4& c) {
    SetNotIdent();
    m[0][i] = c.x;
    m[1][i] = c.y;
    m[2][i] = c.z;
    m[3][i] = c.w;
}

bool Matrix3::operator==(const Matrix3& o) const {
    return m[0] == o.m[0] && m[1] == o.m[1] && m[2] == o.m[2] && m[3] == o.m[3];
}

bool Matrix3::Equals(const Matrix3& o, float eps) const {
    for (int i = 0; i < 4; ++i)
        if (!m[i].Equals(o.m[i], eps))
            return false;
    return true;
}

void Matrix3::ValidateFlags() {
    std::uint32_t f = rows::TranslationRotationFlags(m) | IDENT_SCALE;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(AxisLength(m[i]) - 1.0f) > kFloatEps)
            f &= ~IDENT_SCALE;
    SetIdentFlags(f);
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    if (b.IsIdentity())
        return *this;
    if (IsIdentity())
        return b;
    Matrix3 r;
    rows::Multiply(m, b.m, r.m);
    r.flags = flags & b.flags & IDENT_SCALE;
    return r;
}

Matrix3& Matrix3::operator*=(const Matrix3& b) {
    if (!b.IsIdentity())
        *this = IsIdentity() ? b : *this * b;
    return *this;
}

Matrix3 Matrix3::operator+(const Matrix3& b) const {
    Matrix3 r;
    for (int i = 0; i < 4; ++i)
        r.m[i] = m[i] + b.m[i];
    r.flags = 0;
    return r;
}

Matrix3 Matrix3::operator-(const Matrix3& b) const {
    Matrix3 r;
    for (int i = 0; i < 4; ++i)
        r.m[i] = m[i] - b.m[i];
    r.flags = 0;
    return r;
}

Matrix3& Matrix3::operator*=(float f) {
    for (Point3& row : m)
        row *= f;
    SetNotIdent();
    return *this;
}

void Matrix3::TransformPoints(const Point3* from, Point3* to, int n, int inStride, int outStride) const {
    rows::TransformStrided<Point3>(from, to, n, inStride, outStride,
                                   [this](const Point3& p) { return PointTransform(p); });
}

void Matrix3::TransformPoints(Point3* a, int n, int stride) const {
    TransformPoints(a, a, n, stride, stride);
}

void Matrix3::TransformVectors(const Point3* from, Point3* to, int n, int inStride, int outStride) const {
    rows::TransformStrided<Point3>(from, to, n, inStride, outStride,
                                   [this](const Point3& p) { return VectorTransform(p); });
}

void Matrix3::TransformVectors(Point3* a, int n, int stride) const {
    TransformVectors(a, a, n, stride, stride);
}

bool Matrix3::Parity() const {
    return ((m[0] ^ m[1]) % m[2]) < 0;
}

void Matrix3::Zero() {
    SetNotIdent();
    m[0] = m[1] = m[2] = m[3] = Point3();
}

void Matrix3::Set(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) {
    flags = 0;
    SetRow(0, r0);
    SetRow(1, r1);
    SetRow(2, r2);
    SetRow(3, r3);
    ValidateFlags();
}

void Matrix3::NoTrans() {
    m[3] = Point3();
    flags |= IDENT_TRANSLATION;
}

void Matrix3::NoRot() {
    m[0] = Point3::XAxis;
    m[1] = Point3::YAxis;
    m[2] = Point3::ZAxis;
    flags |= IDENT_ROTATION | IDENT_SCALE;
}

void Matrix3::NoScale() {
    for (int i = 0; i < 3; ++i) {
        const float len = m[i].FLength();
        if (len != 0)
            m[i] = m[i] / len;
    }
    const bool perpendicular = std::fabs(m[0] % m[1]) < 0.00001f && std::fabs(m[1] % m[2]) < 0.00001f &&
                               std::fabs(m[0] % m[2]) < 0.00001f;
    if (perpendicular && ((m[0] ^ m[1]) % m[2]) > 0.5f)
        flags |= IDENT_SCALE;
}

void Matrix3::SetTranslate(const Point3& p) {
    IdentityMatrix();
    SetRow(3, p);
}

void Matrix3::Translate(const Point3& p) {
    m[3] += p;
    flags &= ~IDENT_TRANSLATION;
}

void Matrix3::PreTranslate(const Point3& p) {
    m[3] = PointTransform(p);
    flags &= ~IDENT_TRANSLATION;
}

void Matrix3::SetScale(const Point3& s) {
    Zero();
    m[0].x = s.x;
    m[1].y = s.y;
    m[2].z = s.z;
    ValidateFlags();
}

void Matrix3::Scale(const Point3& s, bool trans) {
    if (s == Point3(1, 1, 1))
        return;
    flags &= ~IDENT_SCALE;
    for (int i = 0; i < (trans ? 4 : 3); ++i)
        m[i] *= s;
}

void Matrix3::PreScale(const Point3& s) {
    if (s == Point3(1, 1, 1))
        return;
    flags &= ~IDENT_SCALE;
    for (int i = 0; i < 3; ++i)
        m[i] *= s[i];
}

void Matrix3::RotateX(float a) {
    if (a == 0)
        return;
    rows::RotateComponents(m, 4, 1, 2, std::cos(a), std::sin(a));
    flags &= ~IDENT_ROTATION;
}

void Matrix3::RotateY(float a) {
    if (a == 0)
        return;
    rows::RotateComponents(m, 4, 2, 0, std::cos(a), std::sin(a));
    flags &= ~IDENT_ROTATION;
}

void Matrix3::RotateZ(float a) {
    if (a == 0)
        return;
    rows::RotateComponents(m, 4, 0, 1, std::cos(a), std::sin(a));
    flags &= ~IDENT_ROTATION;
}

void Matrix3::PreRotateX(float a) {
    if (a == 0)
        return;
    rows::RotateRows(m, 1, 2, std::cos(a), std::sin(a));
    flags &= ~IDENT_ROTATION;
}

void Matrix3::PreRotateY(float a) {
    if (a == 0)
        return;
    rows::RotateRows(m, 2, 0, std::cos(a), std::sin(a));
    flags &= ~IDENT_ROTATION;
}

void Matrix3::PreRotateZ(float a) {
    if (a == 0)
        return;
    rows::RotateRows(m, 0, 1, std::cos(a), std::sin(a));
    flags &= ~IDENT_ROTATION;
}

void Matrix3::SetRotateX(float a) {
    IdentityMatrix();
    RotateX(a);
}

void Matrix3::SetRotateY(float a) {
    IdentityMatrix();
    RotateY(a);
}

void Matrix3::SetRotateZ(float a) {
    IdentityMatrix();
    RotateZ(a);
}

void Matrix3::SetRotate(float yaw, float pitch, float roll) {
    if (yaw == 0 && pitch == 0 && roll == 0) {
        IdentityMatrix();
        return;
    }
    rows::SetYawPitchRoll(m, yaw, pitch, roll);
    flags &= ~IDENT_ROTATION;
}

void Matrix3::SetRotate(const AngAxis& aa) {
    SetAngleAxis(aa.axis, aa.angle);
}

void Matrix3::SetRotate(const Quat& q) {
    q.MakeMatrix(*this, false);
}

void Matrix3::GetYawPitchRoll(float* yaw, float* pitch, float* roll) const {
    rows::GetYawPitchRoll(m, yaw, pitch, roll);
}

void Matrix3::SetAngleAxis(const Point3& axis, float angle) {
    if (angle == 0) {
        IdentityMatrix();
        return;
    }
    rows::SetAngleAxis(m, axis, angle);
    flags &= ~IDENT_ROTATION;
}

void Matrix3::SetFromToUp(const Point3& from, const Point3& to, const Point3& up) {
    rows::FromToUp(m, from, to, up);
    ValidateFlags();
}

void Matrix3::Orthogonalize() {
    rows::Orthogonalize<Point3, float>(m);
    flags |= IDENT_SCALE;
}

void Matrix3::Invert() {
    *this = Inverse(*this);
}

void MatrixMultiply(Matrix3& out, const Matrix3& a, const Matrix3& b) {
    out = a * b;
}

Matrix3 XFormMat(const Matrix3& x, const Matrix3& m) {
    return x * m * Inverse(x);
}

void AffineTranspose(Matrix3& out, const Matrix3& m) {
    if (m.IsIdentity()) {
        out = m;
        return;
    }
    float r[4][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[j][i];
    for (int j = 0; j < 3; ++j)
        r[3][j] = m[3][j];
    out = WithValues(m, r);
}

Matrix3 AffineTranspose(const Matrix3& m) {
    Matrix3 out;
    AffineTranspose(out, m);
    return out;
}

Point4 TransformPlane(const Matrix3& m, const Point4& plane) {
    const Point3 n = VectorTransform(m, Point3(plane.x, plane.y, plane.z));
    return {n, plane.w - n % m.GetTrans()};
}

Matrix3 TransMatrix(const Point3& p) {
    if (p == Point3::Origin)
        return Matrix3::Identity;
    Matrix3 r;
    r.SetTrans(p);
    return r;
}

Matrix3 ScaleMatrix(const Point3& s) {
    if (s == Point3::Origin)
        return Matrix3::Identity;
    Matrix3 r;
    r.Scale(s);
    r.SetIdentFlags(IDENT_TRANSLATION | IDENT_ROTATION);
    return r;
}

Matrix3 RotateXMatrix(float a) {
    Matrix3 r;
    r.RotateX(a);
    return r;
}

Matrix3 RotateYMatrix(float a) {
    Matrix3 r;
    r.RotateY(a);
    return r;
}

Matrix3 RotateZMatrix(float a) {
    Matrix3 r;
    r.RotateZ(a);
    return r;
}

Matrix3 RotateYPRMatrix(float yaw, float pitch, float roll) {
    Matrix3 r;
    r.SetRotate(yaw, pitch, roll);
    return r;
}

Matrix3 RotAngleAxisMatrix(const Point3& axis, float angle) {
    Matrix3 r;
    r.SetAngleAxis(axis, angle);
    return r;
}

void Inverse(Matrix3& out, const Matrix3& m) {
    if (m.IsIdentity()) {
        out = m;
        return;
    }
    const Point3 in[4] = {m[0], m[1], m[2], m[3]};
    float r[4][3];
    if (m.GetIdentFlags() & IDENT_SCALE)
        rows::TransposeInverse<float>(in, r);
    else
        rows::AdjugateInverse<float>(in, r);
    out = WithValues(m, r);
}

Matrix3 Inverse(const Matrix3& m) {
    Matrix3 out;
    Inverse(out, m);
    return out;
}

Matrix3 InverseHighPrecision(const Matrix3& m) {
    const Point3 in[4] = {m[0], m[1], m[2], m[3]};
    bool unit = true;
    for (int i = 0; i < 3; ++i)
        unit = unit && std::fabs(double(AxisLength(in[i])) - 1.0) < double(kMicro);
    const float skew = std::fabs(in[2] % in[1]) + std::fabs(in[1] % in[0]) + std::fabs(in[0] % in[2]);
    double r[4][3];
    if (unit && double(skew) < double(kMicro))
        rows::TransposeInverse<double>(in, r);
    else
        rows::AdjugateInverse<double>(in, r);
    float narrow[4][3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            narrow[i][j] = static_cast<float>(r[i][j]);
    return WithValues(m, narrow);
}

Matrix3 PseudoInverse(const Matrix3& m) {
    const Point3 r0 = m[0], r1 = m[1], r2 = m[2];
    const bool e0 = r0.LengthSquared() == 0, e1 = r1.LengthSquared() == 0, e2 = r2.LengthSquared() == 0;
    if (!e0 && !e1 && !e2)
        return Inverse(m);
    // The 2x2 block of the two non-empty rows over columns a and b, inverted into rows p and q.
    float r[4][3] = {};
    auto block = [&](const Point3& p, const Point3& q, int a, int b, int rp, int rq) {
        Matrix2 m2;
        m2.SetRow(0, Point2(p[a], p[b]));
        m2.SetRow(1, Point2(q[a], q[b]));
        m2.Invert();
        r[rp][a] = m2[0].x;
        r[rp][b] = m2[0].y;
        r[rq][a] = m2[1].x;
        r[rq][b] = m2[1].y;
    };
    if (!e0 && !e1)
        block(r0, r1, 0, 1, 0, 1);
    else if (!e0 && !e2)
        block(r0, r2, 0, 2, 0, 2);
    else if (!e1 && !e2)
        block(r1, r2, 1, 2, 1, 2);
    else if (!e0)
        r[0][0] = 1 / r0.x;
    else if (!e1)
        r[1][1] = 1 / r1.y;
    else if (!e2)
        r[2][2] = 1 / r2.z;
    const Point3 t = m[3];
    for (int j = 0; j < 3; ++j)
        r[3][j] = -(t.x * r[0][j] + t.y * r[1][j] + t.z * r[2][j]);
    return WithValues(m, r);
}

void MirrorMatrix(Matrix3& m, Axis a, bool scaleOnly) {
    rows::Mirror(m.GetAddr(), static_cast<int>(a), scaleOnly);
}

void SetMatrixFromNormal(const Point3& n, Matrix3& m) {
    Point3 r0(-n.y, n.x, 0.0f);
    if (-n.y == 0 && n.x == 0)
        r0 = Point3::XAxis;
    m.SetRow(0, r0);
    m.SetRow(1, n ^ r0);
    m.SetRow(2, n);
    m.SetTrans(Point3::Origin);
    m.NoScale();
}

Matrix3Stack::Matrix3Stack(int n) : capacity(n) {
    if (n < 0)
        throw std::bad_alloc();
    stack = std::make_unique<Matrix3[]>(static_cast<std::size_t>(n));
}
