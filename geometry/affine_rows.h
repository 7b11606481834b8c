#pragma once
// Algorithms shared by Matrix3 and DMatrix3, written once over the row type P and its scalar S.
// Each works on four rows (three axes and the translation); flags stay with the callers.

#include "geometry/matrix_flags.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace shapecore::rows {

// Element (i, j) of A·B is A[i]·column j of B; the translation adds B's row 3.
template <class P>
void Multiply(const P* a, const P* b, P* out) {
    P r[4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
            if (i == 3)
                r[i][j] += b[3][j];
        }
    std::copy(r, r + 4, out);
}

template <class P>
P PointTransform(const P* m, const P& p) {
    return {p.x * m[0].x + p.y * m[1].x + p.z * m[2].x + m[3].x,
            p.x * m[0].y + p.y * m[1].y + p.z * m[2].y + m[3].y,
            p.x * m[0].z + p.y * m[1].z + p.z * m[2].z + m[3].z};
}

template <class P>
P VectorTransform(const P* m, const P& p) {
    return {p.x * m[0].x + p.y * m[1].x + p.z * m[2].x, p.x * m[0].y + p.y * m[1].y + p.z * m[2].y,
            p.x * m[0].z + p.y * m[1].z + p.z * m[2].z};
}

// Walks n points with byte strides; each element is read whole before it is written, so from and to
// may be the same array. Copies go through memcpy because a stride need not keep the alignment.
template <class P, class F>
void TransformStrided(const void* from, void* to, int n, int inStride, int outStride, F f) {
    auto in = static_cast<const std::byte*>(from);
    auto out = static_cast<std::byte*>(to);
    for (int i = 0; i < n; ++i, in += inStride, out += outStride) {
        P p;
        std::memcpy(&p, in, sizeof p);
        p = f(p);
        std::memcpy(out, &p, sizeof p);
    }
}

// (u, v) -> (u·c − v·s, v·c + u·s) on components u and v of rows 0 to count - 1.
template <class P, class S>
void RotateComponents(P* m, int count, int u, int v, S c, S s) {
    for (int i = 0; i < count; ++i) {
        const S a = m[i][u], b = m[i][v];
        m[i][u] = a * c - b * s;
        m[i][v] = b * c + a * s;
    }
}

// row p' = c·row p + s·row q, row q' = c·row q − s·row p.
template <class P, class S>
void RotateRows(P* m, int p, int q, S c, S s) {
    const P rp = m[p] * c + m[q] * s;
    m[q] = m[q] * c - m[p] * s;
    m[p] = rp;
}

// The 3x3 part as the adjugate times 1/det (10000000 for a zero determinant), then the translation
// −(row3 · inverse). Works in S whatever the row type.
template <class S, class P>
void AdjugateInverse(const P* m, S out[4][3]) {
    const S a00 = m[0][0], a01 = m[0][1], a02 = m[0][2];
    const S a10 = m[1][0], a11 = m[1][1], a12 = m[1][2];
    const S a20 = m[2][0], a21 = m[2][1], a22 = m[2][2];
    const S c00 = a11 * a22 - a12 * a21;
    const S c10 = -(a01 * a22 - a02 * a21);
    const S c20 = a01 * a12 - a02 * a11;
    const S det = a00 * c00 + a10 * c10 + a20 * c20;
    const S f = det == 0 ? S(10000000) : S(1) / det;
    const S adj[3][3] = {{c00, c10, c20},
                         {-(a10 * a22 - a12 * a20), a00 * a22 - a02 * a20, -(a00 * a12 - a02 * a10)},
                         {a10 * a21 - a11 * a20, -(a00 * a21 - a01 * a20), a00 * a11 - a01 * a10}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = adj[i][j] * f;
    const S tx = m[3][0], ty = m[3][1], tz = m[3][2];
    for (int j = 0; j < 3; ++j)
        out[3][j] = -(tx * out[0][j] + ty * out[1][j] + tz * out[2][j]);
}

// The 3x3 part transposed, translation −(row3 · transpose) in S.
template <class S, class P>
void TransposeInverse(const P* m, S out[4][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = m[j][i];
    const S tx = m[3][0], ty = m[3][1], tz = m[3][2];
    for (int j = 0; j < 3; ++j)
        out[3][j] = -(tx * out[0][j] + ty * out[1][j] + tz * out[2][j]);
}

// Translation and rotation identity bits from the values; the scale test is the caller's.
template <class P>
std::uint32_t TranslationRotationFlags(const P* m) {
    std::uint32_t f = IDENT_TRANSLATION | IDENT_ROTATION;
    for (int i = 0; i < 3; ++i) {
        if (m[3][i] != 0)
            f &= ~IDENT_TRANSLATION;
        if (m[i][(i + 1) % 3] != 0 || m[i][(i + 2) % 3] != 0)
            f &= ~IDENT_ROTATION;
    }
    if ((f & IDENT_ROTATION) && (m[0][0] < 0 || m[1][1] < 0 || m[2][2] < 0))
        f &= ~IDENT_ROTATION;
    return f;
}

template <class P, class S>
void SetYawPitchRoll(P* m, S yaw, S pitch, S roll) {
    const S cy = std::cos(yaw), sy = std::sin(yaw);
    const S cp = std::cos(pitch), sp = std::sin(pitch);
    const S cr = std::cos(roll), sr = std::sin(roll);
    m[0] = {sp * sy * sr + cr * cy, sr * cp, sp * cy * sr - cr * sy};
    m[1] = {sp * sy * cr - sr * cy, cr * cp, sp * cy * cr + sr * sy};
    m[2] = {cp * sy, -sp, cp * cy};
    m[3] = {0, 0, 0};
}

// Computed in double whatever the row type.
template <class P, class T>
void GetYawPitchRoll(const P* m, T* yaw, T* pitch, T* roll) {
    const double sp = T(-m[2][1]);
    const double cp = std::sqrt(std::max(0.0, 1.0 - sp * sp));
    double ys, yc, rs, rc;
    if (cp < 0.000001) {
        rs = 0;
        rc = 1;
        ys = -m[0][2];
        yc = m[0][0];
    } else {
        ys = m[2][0] / cp;
        yc = m[2][2] / cp;
        rs = m[0][1] / cp;
        rc = m[1][1] / cp;
    }
    *roll = static_cast<T>(std::atan2(rs, rc));
    *pitch = static_cast<T>(std::atan2(sp, cp));
    *yaw = static_cast<T>(std::atan2(ys, yc));
}

template <class P, class S>
void SetAngleAxis(P* m, const P& axis, S angle) {
    const S c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const S x = axis.x, y = axis.y, z = axis.z;
    m[0] = {(1 - x * x) * c + x * x, x * y * t + s * z, x * z * t - s * y};
    m[1] = {x * y * t - s * z, (1 - y * y) * c + y * y, y * z * t + s * x};
    m[2] = {x * z * t + s * y, y * z * t - s * x, (1 - z * z) * c + z * z};
    m[3] = {0, 0, 0};
}

template <class P>
void FromToUp(P* m, const P& from, const P& to, const P& up) {
    P z = from - to;
    z.Unify();
    P u = up;
    u.Unify();
    P x = u ^ z;
    x.Unify();
    P y = z ^ x;
    y.Unify();
    m[0] = x;
    m[1] = y;
    m[2] = z;
    m[3] = from;
}

// Up to six rounds of rebuilding each axis from the cross product of the other two, averaging with
// the previous round until the rows are perpendicular. Sums in S.
template <class P, class S>
void Orthogonalize(P* m) {
    P l[3] = {m[0], m[1], m[2]};
    for (int round = 0; round < 6; ++round) {
        m[0] = (l[1] ^ l[2]).Normalize();
        m[1] = (l[2] ^ l[0]).Normalize();
        m[2] = (l[0] ^ l[1]).Normalize();
        const S sum = S(std::fabs(m[2] % m[1])) + S(std::fabs(m[0] % m[1])) + S(std::fabs(m[2] % m[0]));
        if (double(sum) < 0.00001)
            break;
        for (int i = 0; i < 3; ++i)
            l[i] = (l[i] + m[i]) * S(0.5);
    }
}

// Axis a outside 0 to 2 leaves the values alone.
template <class P>
void Mirror(P* m, int a, bool scaleOnly) {
    if (a < 0 || a > 2)
        return;
    m[3][a] = -m[3][a];
    if (scaleOnly) {
        for (int i = 0; i < 3; ++i)
            m[i][a] = -m[i][a];
        return;
    }
    const int b = (a + 1) % 3, d = (a + 2) % 3;
    m[b][a] = -m[b][a];
    m[d][a] = -m[d][a];
    m[a][b] = -m[a][b];
    m[a][d] = -m[a][d];
}

} // namespace shapecore::rows
