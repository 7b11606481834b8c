/*
 * Measures how far a UV layout is from an isometry of the island's rest triangles and prepares
 * steps that reduce the distortion. The constructor boils each usable rest triangle down to three
 * constant gradients and an area, on which the other methods work. BuildSystem's solution is a set
 * of new positions, so a search direction is that solution minus uv; MaxStep bounds the step along
 * it and Energy judges the result. The layout has to start without flipped triangles. Fill-ins
 * count in the system only, with a small weight.
 */
#include "ormundlib/solvers/CSymDirichlet.h"

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/MeshIDs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NOMD {

namespace {

constexpr double kFillInWeight = 1e-3;

struct SJacobian {
    double a, b, c, d; // rows: the gradient of u, of v
};

} // namespace

CSymDirichlet::CSymDirichlet(const CSubMesh& island, const std::vector<CIsomap::CGeoTri2>& rest)
    : vertices(island.GetVertNB()) {
    tris.reserve(island.GetTriNB());
    for (unsigned k = 0; k < island.GetTriNB() && k < rest.size(); ++k) {
        const CTriUV& tri = island.GetTri(k);
        STri t;
        for (unsigned c = 0; c < 3; ++c)
            t.v[c] = island.GetVertSubID(tri.GetVertID(c));
        if (t.v[0] == kNoID || t.v[1] == kNoID || t.v[2] == kNoID)
            continue;
        CVector2 P[3] = {rest[k].P[0], rest[k].P[1], rest[k].P[2]};
        double twice = (P[1].x - P[0].x) * (P[2].y - P[0].y) - (P[1].y - P[0].y) * (P[2].x - P[0].x);
        if (twice < 0) { // a shape flipped in the target stands for its mirror image
            for (CVector2& p : P)
                p.y = -p.y;
            twice = -twice;
        }
        const double longest = std::max({(P[1] - P[0]).Norm(), (P[2] - P[1]).Norm(), (P[0] - P[2]).Norm()});
        // A rest shape without height has no map to measure.
        if (!(twice > 1e-12 * longest * longest))
            continue;
        // g[c] is the gradient of the function that is 1 at corner c and 0 at the other two. For
        // (0,0), (1,0), (0,1) the three are (-1,-1), (1,0) and (0,1). They sum to zero, so
        // shifting the layout leaves its Jacobian as it is.
        for (unsigned c = 0; c < 3; ++c) {
            const CVector2 e = P[(c + 2) % 3] - P[(c + 1) % 3];
            t.g[c] = CVector2(-e.y / twice, e.x / twice);
        }
        t.fillIn = tri.HasFlags(MeshFlags::kTriFillIn);
        t.area = twice / 2 * (t.fillIn ? kFillInWeight : 1);
        // An isometry has both singular values at 1 and costs 2 + 2 = 4 per unit of area, the
        // lowest Energy can reach.
        if (!t.fillIn)
            least += 4 * t.area;
        tris.push_back(t);
    }
}

namespace {

template <class Tri>
SJacobian JacobianOf(const Tri& t, const CFVector& uv) {
    SJacobian J{0, 0, 0, 0};
    for (unsigned c = 0; c < 3; ++c) {
        const double u = uv[2 * t.v[c]], v = uv[2 * t.v[c] + 1];
        J.a += u * t.g[c].x, J.b += u * t.g[c].y;
        J.c += v * t.g[c].x, J.d += v * t.g[c].y;
    }
    return J;
}

} // namespace

double CSymDirichlet::Energy(const CFVector& uv) const {
    double e = 0;
    for (const STri& t : tris) {
        if (t.fillIn)
            continue;
        const SJacobian J = JacobianOf(t, uv);
        const double det = J.a * J.d - J.b * J.c;
        // Written so that NaN is caught too. The infinity makes a layout with a collapsed or
        // flipped triangle lose every comparison with a valid one.
        if (!(det > 0))
            return std::numeric_limits<double>::infinity();
        const double f = J.a * J.a + J.b * J.b + J.c * J.c + J.d * J.d;
        // In singular values this is s1^2 + s2^2 + 1/s1^2 + 1/s2^2. Stretching one way by 2 gives
        // f = 5, det = 2 and 5 + 1.25 = 6.25.
        e += t.area * (f + f / (det * det));
    }
    return e;
}

void CSymDirichlet::BuildSystem(const CFVector& uv, CSMatrix& M, CFVector& b) const {
    M.Init(2 * vertices, 2 * vertices, 16);
    b.Reset(2 * vertices);
    for (const STri& t : tris) {
        const SJacobian J = JacobianOf(t, uv);
        // J = Rot(phi) diag(s1, s2) Rot(theta); its closest rotation is Rot(phi + theta).
        const double E = (J.a + J.d) / 2, F = (J.a - J.d) / 2, G = (J.c + J.b) / 2, H = (J.c - J.b) / 2;
        // The singular values are Q + R and Q - R, the second negative for a flipped triangle. For
        // diag(2, 1), Q = 1.5 and R = 0.5 give 2 and 1, and the weights 1.875 and 4.
        const double Q = std::hypot(E, H), R = std::hypot(F, G);
        // With R = 0 the angle phi is arbitrary, but w1 and w2 are then equal and W^2 is the same
        // for any phi.
        const double turn = std::atan2(H, E), phi = (turn + std::atan2(G, F)) / 2;
        const double rc = std::cos(turn), rs = std::sin(turn);
        // The weights that make the fit's gradient the energy's: w^2 = (1 + s)(1 + s^2) / s^3 (4 at s = 1).
        double w1 = 1, w2 = 1;
        if (!t.fillIn) {
            const auto weight = [](double s) {
                // Keeps the division finite for a collapsed or flipped triangle.
                s = std::max(s, 1e-8);
                return (1 + s) * (1 + s * s) / (s * s * s);
            };
            w1 = weight(Q + R), w2 = weight(Q - R);
        }
        // W^2 = U diag(w1, w2) U^T with U = Rot(phi).
        const double uc = std::cos(phi), us = std::sin(phi);
        const double W00 = w1 * uc * uc + w2 * us * us, W11 = w1 * us * us + w2 * uc * uc,
                     W01 = (w1 - w2) * uc * us;
        // W^2 R, R = [[rc, -rs], [rs, rc]]: row k is the fitted gradient of coordinate k, weighted.
        const double T[2][2] = {{W00 * rc + W01 * rs, -W00 * rs + W01 * rc},
                                {W01 * rc + W11 * rs, -W01 * rs + W11 * rc}};
        const double W[2][2] = {{W00, W01}, {W01, W11}};
        for (unsigned p = 0; p < 3; ++p) {
            for (unsigned q = 0; q < 3; ++q) {
                const double gg = t.area * (t.g[p].x * t.g[q].x + t.g[p].y * t.g[q].y);
                for (unsigned j = 0; j < 2; ++j)
                    for (unsigned k = 0; k < 2; ++k)
                        M.AddCoeff(2 * t.v[p] + j, 2 * t.v[q] + k, W[j][k] * gg);
            }
            for (unsigned k = 0; k < 2; ++k)
                b[2 * t.v[p] + k] += t.area * (t.g[p].x * T[k][0] + t.g[p].y * T[k][1]);
        }
    }
}

double CSymDirichlet::MaxStep(const CFVector& uv, const CFVector& dir) const {
    double s = std::numeric_limits<double>::infinity();
    for (const STri& t : tris) {
        if (t.fillIn)
            continue;
        const unsigned i = t.v[0], j = t.v[1], k = t.v[2];
        const double x1 = uv[2 * j] - uv[2 * i], y1 = uv[2 * j + 1] - uv[2 * i + 1];
        const double x2 = uv[2 * k] - uv[2 * i], y2 = uv[2 * k + 1] - uv[2 * i + 1];
        const double dx1 = dir[2 * j] - dir[2 * i], dy1 = dir[2 * j + 1] - dir[2 * i + 1];
        const double dx2 = dir[2 * k] - dir[2 * i], dy2 = dir[2 * k + 1] - dir[2 * i + 1];
        // The doubled area along the way: c0 + c1 s + c2 s^2, positive at 0.
        const double c0 = x1 * y2 - y1 * x2, c1 = x1 * dy2 + dx1 * y2 - y1 * dx2 - dy1 * x2,
                     c2 = dx1 * dy2 - dy1 * dx2;
        double root = std::numeric_limits<double>::infinity();
        // Practically no quadratic term: the area changes linearly and reaches zero only if it
        // falls.
        if (std::fabs(c2) <= 1e-14 * (std::fabs(c1) + std::fabs(c0))) {
            if (c1 < 0)
                root = -c0 / c1;
        } else {
            const double disc = c1 * c1 - 4 * c2 * c0;
            if (disc >= 0) {
                const double r = std::sqrt(disc);
                // Both roots without cancellation.
                const double qq = -(c1 + (c1 >= 0 ? r : -r)) / 2;
                // For 1 - 3s + 2s^2, r is 1 and qq is 2, so the roots are 2 / 2 = 1 and 1 / 2 =
                // 0.5; the triangle collapses at 0.5.
                for (const double x : {qq / c2, qq != 0 ? c0 / qq : -1.0})
                    if (x > 0)
                        root = std::min(root, x);
            }
        }
        s = std::min(s, root);
    }
    // At the returned step a triangle has just lost its area, so a caller has to stay below it.
    // Infinity means that none collapses along dir.
    return std::max(s, 0.0);
}

} // namespace NOMD
