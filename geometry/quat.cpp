/*
 * Converts rotations between quaternions, matrices, Euler angles and axis with angle, and
 * interpolates between quaternions. Euler conversion passes through Matrix3 both ways, while
 * AngAxisFromQ works on a copy normalised in double. The product p⁻¹·q gives the turn from p to q,
 * from which LnDif, QCompA and QangAxis take a logarithm or an angle. Squad is built from three
 * Slerp calls, and squadrev joins Squad and Slerp pieces for long turns.
 */
#include "geometry/quat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kMicro = 0.000001f; // the float nearest 1e-6

// The four components scaled to unit length in double, left in double.
struct UnitQuat {
    double x = 0, y = 0, z = 0, w = 1;
    explicit UnitQuat(const Quat& q) {
        const double len =
            std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        if (len == 0)
            return;
        const double inv = 1.0 / len;
        x = q.x * inv;
        y = q.y * inv;
        z = q.z * inv;
        w = q.w * inv;
    }
};

} // namespace

// ---- AngAxis

AngAxis::AngAxis(const Quat& q) {
    Set(q);
}

AngAxis::AngAxis(const Matrix3& m) {
    Set(m);
}

AngAxis& AngAxis::Set(const Quat& q) {
    AngAxisFromQ(q, &angle, axis);
    return *this;
}

AngAxis& AngAxis::Set(const Matrix3& m) {
    return Set(Quat(m));
}

int AngAxis::GetNumRevs() const {
    const float revs = angle / kTwoPi;
    // Angles too large for an int count saturate rather than overflow.
    if (!(std::fabs(revs) < 2147483520.0f))
        return std::isnan(revs) ? 0 : (revs > 0 ? 2147483647 : -2147483647 - 1);
    return static_cast<int>(revs);
}

// Adds n turns to the angle already held, so a second call adds another n.
void AngAxis::SetNumRevs(int n) {
    angle += float(n) * kTwoPi;
}

// ---- Quat construction and conversion

Quat::Quat(const Point3& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) {
    Normalize();
}

Quat& Quat::Set(const AngAxis& aa) {
    return *this = QFromAngAxis(aa.angle, aa.axis);
}

Quat& Quat::Set(const Matrix3& mat) {
    if (mat.GetIdentFlags() & IDENT_ROTATION)
        return Set(0, 0, 0, 1);
    const Point3 m[3] = {mat[0], mat[1], mat[2]};
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation matrix a positive trace means w is above one half, so dividing by it is
    // stable.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f);
        const float f = 0.5f / s;
        return Set((m[2][1] - m[1][2]) * f, (m[0][2] - m[2][0]) * f, (m[1][0] - m[0][1]) * f, s / 2);
    }
    static constexpr int next[3] = {1, 2, 0};
    // Otherwise the largest diagonal element leads, which keeps the square root well above zero. A
    // half-turn about z has the diagonal -1, -1, 1, so i = 2, s = sqrt(1 + 2 + 1) = 2, z = 1 and w
    // = 0.
    int i = m[0][0] < m[1][1] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = next[i], k = next[j];
    const float s = std::sqrt(m[i][i] - (m[k][k] + m[j][j]) + 1.0f);
    const float f = s != 0 ? 0.5f / s : 0.0f;
    (*this)[i] = s / 2;
    w = (m[k][j] - m[j][k]) * f;
    (*this)[j] = (m[i][j] + m[j][i]) * f;
    (*this)[k] = (m[i][k] + m[k][i]) * f;
    return *this;
}

void Quat::SetEuler(float ex, float ey, float ez) {
    Matrix3 m;
    m.RotateX(ex);
    m.RotateY(ey);
    m.RotateZ(ez);
    Set(m);
}

void Quat::GetEuler(float* ex, float* ey, float* ez) const {
    Matrix3 mat;
    MakeMatrix(mat, false);
    const Point3 m[3] = {mat[0], mat[1], mat[2]};
    float sp = std::clamp(m[0][2], -1.0f, 1.0f);
    // Squared cosine of the y angle, factored and in double because 1 - sp * sp in float loses
    // digits near ±1.
    const double b = (1.0 - sp) * (1.0 + sp);
    float cp;
    if (b < 1.1920929e-7) {
        sp = sp < 0 ? -1.0f : 1.0f;
        cp = 0;
    } else {
        cp = static_cast<float>(std::sqrt(b));
    }
    // Here x and z would both pass a quarter-turn; a negative cosine moves that into y, so a
    // half-turn about y reads as y alone.
    if (m[0][0] < 0 && m[2][2] < 0)
        cp = -cp;
    const float p = std::atan2(sp, cp);
    // Near y = ±90° the x and z turns share one axis and only their combination can be read, so x
    // takes it all and z is 0.
    if (std::fabs(cp) > 0.001f) {
        *ex = std::atan2(m[1][2] / cp, m[2][2] / cp);
        *ez = std::atan2(m[0][1] / cp, m[0][0] / cp);
    } else {
        *ex = std::atan2(-m[2][1], m[1][1]);
        *ez = 0;
    }
    *ey = -p;
}

void Quat::MakeMatrix(Matrix3& mat, bool transposed) const {
    if (x == 0 && y == 0 && z == 0 && w == 1) {
        mat.IdentityMatrix();
        return;
    }
    const float n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length gives a pure rotation from a quaternion of any nonzero
    // length; for a zero one every product vanishes and identity values result.
    const float s = n == 0 ? 1.0f : 2.0f / n;
    const float xs = x * s, ys = y * s, zs = z * s;
    const float wx = w * xs, wy = w * ys, wz = w * zs;
    const float xx = x * xs, xy = x * ys, xz = x * zs;
    const float yy = y * ys, yz = y * zs, zz = z * zs;
    const float sign = transposed ? -1.0f : 1.0f;
    const std::uint32_t flags = mat.GetIdentFlags();
    float(*m)[3] = mat.GetAddr();
    m[0][0] = 1.0f - (yy + zz);
    m[1][1] = 1.0f - (xx + zz);
    m[2][2] = 1.0f - (xx + yy);
    m[0][1] = xy - sign * wz;
    m[1][0] = xy + sign * wz;
    m[0][2] = xz + sign * wy;
    m[2][0] = xz - sign * wy;
    m[1][2] = yz - sign * wx;
    m[2][1] = yz + sign * wx;
    m[3][0] = m[3][1] = m[3][2] = 0;
    // The rotation flag must go, or Quat::Set would take this matrix for the identity. Translation
    // is zero and there is no scaling, so those two flags are set.
    mat.SetIdentFlags((flags & ~IDENT_ROTATION) | IDENT_TRANSLATION | IDENT_SCALE);
}

// ---- Quat arithmetic

Quat Quat::operator*(const Quat& b) const {
    const Point3 av(x, y, z), bv(b.x, b.y, b.z);
    const Point3 v = bv * w + av * b.w + (av ^ bv);
    return {v.x, v.y, v.z, w * b.w - av % bv};
}

// The inverse goes on the left, so b * (a / b) gives back a, while (a / b) * b in general does
// not.
Quat Quat::operator/(const Quat& b) const {
    return b.Inverse() * *this;
}

Quat Quat::Inverse() const {
    double n = double(x) * x + double(y) * y + double(z) * z + double(w) * w;
    if (n == 0)
        n = 1;
    return {float(-x / n), float(-y / n), float(-z / n), float(w / n)};
}

Quat& Quat::Normalize() {
    const UnitQuat u(*this);
    return Set(float(u.x), float(u.y), float(u.z), float(u.w));
}

// Negating all four components keeps the rotation but picks the shorter path for Slerp, which does
// not do so itself.
Quat& Quat::MakeClosest(const Quat& q) {
    if (*this % q < 0)
        *this = -*this;
    return *this;
}

bool Quat::IsIdentity() const {
    return std::fabs(x) < 0.00001f && std::fabs(y) < 0.00001f && std::fabs(z) < 0.00001f;
}

bool Quat::operator==(const Quat& b) const {
    Quat na = *this, nb = b;
    na.Normalize();
    nb.Normalize();
    return (nb.Inverse() * na).IsIdentity();
}

// Compares component by component, so unlike operator== it tells q from -q.
bool Quat::Equals(const Quat& b, float eps) const {
    Quat na = *this, nb = b;
    na.Normalize();
    nb.Normalize();
    return std::fabs(na.x - nb.x) <= eps && std::fabs(na.y - nb.y) <= eps && std::fabs(na.z - nb.z) <= eps &&
           std::fabs(na.w - nb.w) <= eps;
}

// Reads the vector part as axis times half the angle and ignores w. For tiny angles sin(theta) /
// theta is taken as 1, which avoids 0 / 0.
Quat Quat::Exp() const {
    const float theta = std::sqrt(x * x + y * y + z * z);
    const double f = double(theta) > double(0.0001f) ? std::sin(double(theta)) / theta : 1.0;
    return {float(x * f), float(y * f), float(z * f), float(std::cos(double(theta)))};
}

// The inverse of Exp for unit quaternions. atan2 uses only the ratio of theta to w, so the length
// of the quaternion does not matter.
Quat Quat::LogN() const {
    const float theta = std::sqrt(x * x + y * y + z * z);
    const double f = theta > 0 ? std::atan2(double(theta), double(w)) / theta : 0.0;
    return {float(x * f), float(y * f), float(z * f), 0};
}

// ---- Free functions

Quat QFromAngAxis(float angle, const Point3& axis) {
    const float half = angle / 2;
    const float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

void AngAxisFromQ(const Quat& q, float* angle, Point3& axis) {
    const UnitQuat u(q);
    // Rounding could push w past ±1, where acos is undefined. A negative w gives more than a
    // half-turn: -0.5 yields h = 120° and an angle of 240°.
    const double h = std::acos(std::clamp(u.w, -1.0, 1.0));
    *angle = static_cast<float>(2 * h);
    const double s = std::sin(h);
    // Near no turn or a full turn the sine is too small to divide by, and the axis is reported as
    // zero.
    if (std::fabs(s) > double(kMicro))
        axis = Point3(u.x / s, u.y / s, u.z / s);
    else
        axis = Point3(0, 0, 0);
}

Quat EulerToQuat(float x, float y, float z) {
    Quat q;
    q.SetEuler(x, y, z);
    return q;
}

void EulerToQuat(float* xyz, Quat& q) {
    q.SetEuler(xyz[0], xyz[1], xyz[2]);
}

void QuatToEuler(Quat& q, float* xyz) {
    q.GetEuler(&xyz[0], &xyz[1], &xyz[2]);
}

void PreRotateMatrix(Matrix3& m, const Quat& q) {
    Matrix3 r;
    q.MakeMatrix(r, false);
    m = r * m;
}

void RotateMatrix(Matrix3& m, const Quat& q) {
    Matrix3 r;
    q.MakeMatrix(r, false);
    m = m * r;
}

Quat TransformQuat(const Matrix3& m, const Quat& q) {
    const Point3 v = VectorTransform(m, Point3(q.x, q.y, q.z));
    return {v.x, v.y, v.z, q.w};
}

void DecomposeMatrix(const Matrix3& m, Point3& t, Quat& q, Point3& s) {
    if (m.GetIdentFlags() & IDENT_SCALE) {
        s = Point3(1, 1, 1);
        q = Quat(m);
    } else {
        static constexpr Point3 units[3] = {Point3::XAxis, Point3::YAxis, Point3::ZAxis};
        Matrix3 rot;
        for (int i = 0; i < 3; ++i) {
            const Point3 row = m[i];
            const float len = row.Length();
            s[i] = len;
            // A row too short to normalise is replaced by its unit axis, while s[i] keeps the
            // measured length.
            rot.SetRow(i, std::fabs(len) > 1e-8f ? row * (1.0f / len) : units[i]);
        }
        q = Quat(rot);
    }
    t = m.GetTrans();
}

Quat LnDif(const Quat& p, const Quat& q) {
    return (p.Inverse() * q).LogN();
}

float QangAxis(const Quat& p, const Quat& q, Point3& axis) {
    float angle;
    AngAxisFromQ(p.Inverse() * q, &angle, axis);
    return angle;
}

Quat qorthog(const Quat& q, const Point3& axis) {
    return q * Quat(axis.x, axis.y, axis.z, 0);
}

// If prev and next lie equally far from q in opposite directions, the two logarithms cancel and
// the result is q itself.
Quat QCompA(const Quat& prev, const Quat& q, const Quat& next) {
    const Quat a = LnDif(q, prev), b = LnDif(q, next);
    return q * (a.Plus(b) * -0.25f).Exp();
}

Quat Slerp(const Quat& p, const Quat& q, float t) {
    const float c = p % q;
    if (c + 1.0f > kMicro) {
        float w1 = 1.0f - t, w2 = t;
        // For nearly equal ends sin(omega) is close to zero, so the linear weights stay. This also
        // keeps a dot product rounded above 1 out of acos.
        if (1.0f - c > kMicro) {
            const float omega = std::acos(c);
            const float so = std::sin(omega);
            w1 = std::sin((1.0f - t) * omega) / so;
            w2 = std::sin(t * omega) / so;
        }
        return (p * w1).Plus(q * w2);
    }
    // qt is perpendicular to p: their dot product cancels term by term. The path runs from p at t
    // = 0 through qt at 0.5 to -p, which is nearly q, at 1.
    const Quat qt(-p.y, p.x, -p.w, p.z);
    return (p * std::sin((1.0f - 2.0f * t) * kHalfPi)).Plus(qt * std::sin(2.0f * t * kHalfPi));
}

// The blend weight is 0 at both ends and 0.5 in the middle, so the curve meets p and q and is only
// drawn towards a and b.
Quat Squad(const Quat& p, const Quat& a, const Quat& b, const Quat& q, float t) {
    return Slerp(Slerp(p, q, t), Slerp(a, b, t), 2.0f * t * (1.0f - t));
}

Quat squadrev(float angle, const Point3& axis, const Quat& p, const Quat& a, const Quat& b, const Quat& q,
              float t) {
    constexpr float kLimit = 3.1414928f;
    float h = angle / 2;
    // Turns below nearly 2π, and negative or NaN angles, need no splitting.
    if (!(h >= kLimit))
        return Squad(p, a, b, q, t);
    // Count the half-turns; an angle so large that subtracting π no longer changes it stops the count.
    int n = 0;
    while (h > kLimit && h - kPi != h) {
        h -= kPi;
        ++n;
    }
    // Progress in half-turns. The first one eases out of p, using a, towards p turned by π about
    // the axis.
    float d = angle * t / kPi;
    if (d < 1) {
        const Quat o = qorthog(p, axis);
        return Squad(p, a, o, o, d);
    }
    // Progress into the last half-turn, positive once d exceeds the total less one. For angle 5π
    // and t = 0.5, d = 2.5, n = 2 and h = π/2, so e = 3.5 - 5 = -1.5 and the middle case applies.
    // h may end slightly below zero, hence the max.
    const float e = (d + 1) - 2 * (std::max(h, 0.0f) / kPi + float(n));
    if (e > 0) {
        const Quat o = -qorthog(q, axis);
        return Squad(o, o, b, q, e);
    }
    // Two half-turns bring back the same rotation, so d is reduced below 2; 2.5 becomes 0.5.
    // Between 1 and 2 Slerp runs on past its end along the same circle.
    while (d >= 2 && d - 2 != d)
        d -= 2;
    return Slerp(p, qorthog(p, axis), d);
}
