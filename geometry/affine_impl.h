#pragma once
// The members shared by Matrix3 and DMatrix3, written once over the matrix type M, its row type P
// and the row's scalar S. Only the library's sources include this.

#include "geometry/affine_common.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace shapecore {

template <class M>
struct Affine {
    using P = std::remove_cvref_t<decltype(std::declval<M&>().m[0])>;
    using S = std::remove_cvref_t<decltype(std::declval<P&>().x)>;

    static bool Equal(const M& a, const M& b) {
        return a.m[0] == b.m[0] && a.m[1] == b.m[1] && a.m[2] == b.m[2] && a.m[3] == b.m[3];
    }

    static bool Near(const M& a, const M& b, S eps) {
        for (int i = 0; i < 4; ++i)
            if (!a.m[i].Equals(b.m[i], eps))
                return false;
        return true;
    }

    // Translation and rotation identity bits from the values; the scale test is the caller's.
    static std::uint32_t TranslationRotationFlags(const M& mat) {
        const P* m = mat.m;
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

    // Element (i, j) of A·B is row i of A times column j of B; the translation adds B's row 3.
    // An identity factor returns a copy of the other one, flags word included.
    static M Product(const M& a, const M& b) {
        if (b.IsIdentity())
            return a;
        if (a.IsIdentity())
            return b;
        M r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
                if (i == 3)
                    r.m[i][j] += b.m[3][j];
            }
        r.flags = a.flags & b.flags & IDENT_SCALE;
        return r;
    }

    static M& MultiplyBy(M& a, const M& b) {
        if (!b.IsIdentity())
            a = a.IsIdentity() ? b : Product(a, b);
        return a;
    }

    // Element-wise over the twelve values; flags 0.
    template <class Op>
    static M Combine(const M& a, const M& b, Op op) {
        M r;
        for (int i = 0; i < 4; ++i)
            r.m[i] = op(a.m[i], b.m[i]);
        r.flags = 0;
        return r;
    }

    static void ScaleAll(M& mat, S f) {
        for (P& row : mat.m)
            row *= f;
        mat.SetNotIdent();
    }

    // Walks n points with byte strides. Each element is read whole before it is written, so from and to
    // may be the same array. Packed, aligned arrays take a plain loop; other strides copy through
    // memcpy because they need not keep the alignment.
    template <bool Point>
    static void Transform(const M& mat, const void* from, void* to, int n, int inStride, int outStride) {
        const P rows[4] = {mat.m[0], mat.m[1], mat.m[2], mat.m[3]}; // local, so writes cannot alias them
        auto aligned = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(P) == 0; };
        if (inStride == int(sizeof(P)) && outStride == int(sizeof(P)) && aligned(from) && aligned(to)) {
            const P* in = static_cast<const P*>(from);
            P* out = static_cast<P*>(to);
            for (int i = 0; i < n; ++i)
                out[i] = TransformByRows(rows, in[i], Point);
            return;
        }
        auto in = static_cast<const std::byte*>(from);
        auto out = static_cast<std::byte*>(to);
        for (int i = 0; i < n; ++i, in += inStride, out += outStride) {
            P p;
            std::memcpy(&p, in, sizeof p);
            p = TransformByRows(rows, p, Point);
            std::memcpy(out, &p, sizeof p);
        }
    }

    static bool Parity(const M& mat) { return ((mat.m[0] ^ mat.m[1]) % mat.m[2]) < 0; }

    static void Zero(M& mat) {
        mat.SetNotIdent();
        mat.m[0] = mat.m[1] = mat.m[2] = mat.m[3] = P();
    }

    static void Set(M& mat, const P& r0, const P& r1, const P& r2, const P& r3) {
        mat.flags = 0;
        mat.SetRow(0, r0);
        mat.SetRow(1, r1);
        mat.SetRow(2, r2);
        mat.SetRow(3, r3);
        mat.ValidateFlags();
    }

    static void SetColumn(M& mat, int i, S x, S y, S z, S w) {
        mat.SetNotIdent();
        mat.m[0][i] = x;
        mat.m[1][i] = y;
        mat.m[2][i] = z;
        mat.m[3][i] = w;
    }

    static void NoTrans(M& mat) {
        mat.m[3] = P();
        mat.flags |= IDENT_TRANSLATION;
    }

    static void NoRot(M& mat) {
        mat.m[0] = P(1, 0, 0);
        mat.m[1] = P(0, 1, 0);
        mat.m[2] = P(0, 0, 1);
        mat.flags |= IDENT_ROTATION | IDENT_SCALE;
    }

    // Each axis row scaled to unit length (a zero row stays zero); the scale bit is set only for a
    // right-handed frame whose rows are perpendicular within tol.
    template <class Unit>
    static void NoScale(M& mat, S tol, Unit unit) {
        P* m = mat.m;
        for (int i = 0; i < 3; ++i)
            m[i] = unit(m[i]);
        const bool perpendicular =
            std::fabs(m[0] % m[1]) < tol && std::fabs(m[1] % m[2]) < tol && std::fabs(m[0] % m[2]) < tol;
        if (perpendicular && ((m[0] ^ m[1]) % m[2]) > S(0.5))
            mat.flags |= IDENT_SCALE;
    }

    static void SetTranslate(M& mat, const P& p) {
        mat.IdentityMatrix();
        mat.SetRow(3, p);
    }

    static void Translate(M& mat, const P& p) {
        mat.m[3] += p;
        mat.flags &= ~IDENT_TRANSLATION;
    }

    static void PreTranslate(M& mat, const P& p) {
        mat.m[3] = mat.PointTransform(p);
        mat.flags &= ~IDENT_TRANSLATION;
    }

    static void SetScale(M& mat, const P& s) {
        Zero(mat);
        mat.m[0].x = s.x;
        mat.m[1].y = s.y;
        mat.m[2].z = s.z;
        mat.ValidateFlags();
    }

    // Columns of the axis rows (and of the translation when trans is set).
    static void Scale(M& mat, const P& s, bool trans) {
        if (s == P(1, 1, 1))
            return;
        mat.flags &= ~IDENT_SCALE;
        for (int i = 0; i < (trans ? 4 : 3); ++i)
            mat.m[i] *= s;
    }

    static void PreScale(M& mat, const P& s) {
        if (s == P(1, 1, 1))
            return;
        mat.flags &= ~IDENT_SCALE;
        for (int i = 0; i < 3; ++i)
            mat.m[i] *= s[i];
    }

    // Post-rotation about axis a: (u, v) -> (u·c − v·s, v·c + u·s) on the two other components of all
    // four rows.
    static void Rotate(M& mat, int a, S angle) {
        if (angle == 0)
            return;
        const S c = std::cos(angle), s = std::sin(angle);
        const int u = (a + 1) % 3, v = (a + 2) % 3;
        for (P& row : mat.m) {
            const S ru = row[u], rv = row[v];
            row[u] = ru * c - rv * s;
            row[v] = rv * c + ru * s;
        }
        mat.flags &= ~IDENT_ROTATION;
    }

    // Pre-rotation about axis a: row u' = c·row u + s·row v, row v' = c·row v − s·row u.
    static void PreRotate(M& mat, int a, S angle) {
        if (angle == 0)
            return;
        const S c = std::cos(angle), s = std::sin(angle);
        P* m = mat.m;
        const int u = (a + 1) % 3, v = (a + 2) % 3;
        const P ru = m[u] * c + m[v] * s;
        m[v] = m[v] * c - m[u] * s;
        m[u] = ru;
        mat.flags &= ~IDENT_ROTATION;
    }

    static void SetRotate(M& mat, int a, S angle) {
        mat.IdentityMatrix();
        Rotate(mat, a, angle);
    }

    static void SetYawPitchRoll(M& mat, S yaw, S pitch, S roll) {
        if (yaw == 0 && pitch == 0 && roll == 0) {
            mat.IdentityMatrix();
            return;
        }
        const S cy = std::cos(yaw), sy = std::sin(yaw);
        const S cp = std::cos(pitch), sp = std::sin(pitch);
        const S cr = std::cos(roll), sr = std::sin(roll);
        P* m = mat.m;
        m[0] = P{sp * sy * sr + cr * cy, sr * cp, sp * cy * sr - cr * sy};
        m[1] = P{sp * sy * cr - sr * cy, cr * cp, sp * cy * cr + sr * sy};
        m[2] = P{cp * sy, -sp, cp * cy};
        m[3] = P{0, 0, 0};
        mat.flags &= ~IDENT_ROTATION;
    }

    // Computed in double whatever the precision of the matrix.
    static void GetYawPitchRoll(const M& mat, S* yaw, S* pitch, S* roll) {
        const P* m = mat.m;
        const double sp = -m[2][1];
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
        *roll = static_cast<S>(std::atan2(rs, rc));
        *pitch = static_cast<S>(std::atan2(sp, cp));
        *yaw = static_cast<S>(std::atan2(ys, yc));
    }

    // The axis is taken to be unit length.
    static void SetAngleAxis(M& mat, const P& axis, S angle) {
        if (angle == 0) {
            mat.IdentityMatrix();
            return;
        }
        const S c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        const S x = axis.x, y = axis.y, z = axis.z;
        P* m = mat.m;
        m[0] = P{(1 - x * x) * c + x * x, x * y * t + s * z, x * z * t - s * y};
        m[1] = P{x * y * t - s * z, (1 - y * y) * c + y * y, y * z * t + s * x};
        m[2] = P{x * z * t + s * y, y * z * t - s * x, (1 - z * z) * c + z * z};
        m[3] = P{0, 0, 0};
        mat.flags &= ~IDENT_ROTATION;
    }

    static void SetFromToUp(M& mat, const P& from, const P& to, const P& up) {
        P z = from - to;
        z.Unify();
        P u = up;
        u.Unify();
        P x = u ^ z;
        x.Unify();
        P y = z ^ x;
        y.Unify();
        P* m = mat.m;
        m[0] = x;
        m[1] = y;
        m[2] = z;
        m[3] = from;
        mat.ValidateFlags();
    }

    // Up to six rounds of rebuilding each axis from the cross product of the other two, averaged with
    // the previous round until the rows are perpendicular.
    static void Orthogonalize(M& mat) {
        P* m = mat.m;
        P l[3] = {m[0], m[1], m[2]};
        for (int round = 0; round < 6; ++round) {
            m[0] = (l[1] ^ l[2]).Normalize();
            m[1] = (l[2] ^ l[0]).Normalize();
            m[2] = (l[0] ^ l[1]).Normalize();
            const S sum = std::fabs(m[2] % m[1]) + std::fabs(m[0] % m[1]) + std::fabs(m[2] % m[0]);
            if (double(sum) < 0.00001)
                break;
            for (int i = 0; i < 3; ++i)
                l[i] = (l[i] + m[i]) * S(0.5);
        }
        mat.flags |= IDENT_SCALE;
    }

    // The 3x3 part as the adjugate times 1/det (10000000 for a zero determinant), in T.
    template <class T>
    static void Adjugate(const M& mat, T out[4][3]) {
        const P* m = mat.m;
        const T a00 = m[0][0], a01 = m[0][1], a02 = m[0][2];
        const T a10 = m[1][0], a11 = m[1][1], a12 = m[1][2];
        const T a20 = m[2][0], a21 = m[2][1], a22 = m[2][2];
        const T c00 = a11 * a22 - a12 * a21;
        const T c10 = -(a01 * a22 - a02 * a21);
        const T c20 = a01 * a12 - a02 * a11;
        const T det = a00 * c00 + a10 * c10 + a20 * c20;
        const T f = det == 0 ? T(10000000) : T(1) / det;
        const T adj[3][3] = {{c00, c10, c20},
                             {-(a10 * a22 - a12 * a20), a00 * a22 - a02 * a20, -(a00 * a12 - a02 * a10)},
                             {a10 * a21 - a11 * a20, -(a00 * a21 - a01 * a20), a00 * a11 - a01 * a10}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[i][j] = adj[i][j] * f;
        InverseTranslation(mat, out);
    }

    template <class T>
    static void Transpose(const M& mat, T out[4][3]) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[i][j] = mat.m[j][i];
        InverseTranslation(mat, out);
    }

    // Row 3 of the inverse: −(row3 · inverse 3x3), in T.
    template <class T>
    static void InverseTranslation(const M& mat, T out[4][3]) {
        const T tx = mat.m[3][0], ty = mat.m[3][1], tz = mat.m[3][2];
        for (int j = 0; j < 3; ++j)
            out[3][j] = -(tx * out[0][j] + ty * out[1][j] + tz * out[2][j]);
    }

    // A matrix holding the values r and the whole flags word of `from`.
    template <class T>
    static M WithValues(const M& from, const T r[4][3]) {
        M out = from;
        for (int i = 0; i < 4; ++i)
            out.m[i] = P(r[i][0], r[i][1], r[i][2]);
        return out;
    }

    // With the scale bit the 3x3 part is taken to be orthonormal and transposed.
    static M Inverse(const M& mat) {
        if (mat.IsIdentity())
            return mat;
        S r[4][3];
        if (mat.flags & IDENT_SCALE)
            Transpose(mat, r);
        else
            Adjugate(mat, r);
        return WithValues(mat, r);
    }

    static M AffineTranspose(const M& mat) {
        if (mat.IsIdentity())
            return mat;
        S r[4][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] = mat.m[j][i];
        for (int j = 0; j < 3; ++j)
            r[3][j] = mat.m[3][j];
        return WithValues(mat, r);
    }

    // Axis a outside 0 to 2 changes no value.
    static void Mirror(M& mat, int a, bool scaleOnly) {
        mat.SetNotIdent();
        if (a < 0 || a > 2)
            return;
        P* m = mat.m;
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

    // Builders: an argument of exactly zero gives the identity.
    static M TransMatrix(const P& p) {
        M r;
        if (p != P(0, 0, 0))
            r.SetTrans(p);
        return r;
    }

    static M ScaleMatrix(const P& s) {
        M r;
        if (s != P(0, 0, 0)) {
            r.Scale(s, false);
            r.SetIdentFlags(IDENT_TRANSLATION | IDENT_ROTATION);
        }
        return r;
    }

    static M RotateMatrix(int a, S angle) {
        M r;
        Rotate(r, a, angle);
        return r;
    }

    static M YawPitchRollMatrix(S yaw, S pitch, S roll) {
        M r;
        SetYawPitchRoll(r, yaw, pitch, roll);
        return r;
    }

    static M AngleAxisMatrix(const P& axis, S angle) {
        M r;
        SetAngleAxis(r, axis, angle);
        return r;
    }
};

} // namespace shapecore
