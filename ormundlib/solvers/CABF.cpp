/*
 * Turns an island's 3D angles into the angles of a flat layout, and such angles into a
 * least-squares system for the UVs. In ComputeAngles the repaired 3D angles serve twice: the
 * targets are derived from them, and they weigh each correction, so large angles give way more
 * than small ones. A pass solves for one multiplier per condition and moves the angles by it.
 * BuildUVSystem works on the angles it is handed; its right-hand side is zero and its equations
 * ignore translation, so the caller has to pin vertices to get a layout that is not collapsed.
 */
#include "ormundlib/solvers/CABF.h"

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/util/ParallelFor.h"

#include <algorithm>
#include <cmath>

namespace NOMD {

namespace {

constexpr double k2Pi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

// The range is valid only while minAngle is at most pi / 2. A positive minAngle keeps the sines
// above zero for the logarithms of the next pass.
double Clamp(double a, double minAngle) {
    if (a < minAngle)
        return minAngle;
    if (a > kPi - minAngle)
        return kPi - minAngle;
    return a;
}

double Cot(double a) {
    return std::tan(kHalfPi - a);
}

bool TouchesFillIn(const CVertexUV& v) {
    for (unsigned i = 0; i < v.GetTriNB(); ++i)
        if (v.GetTri(i).HasFlags(MeshFlags::kTriFillIn))
            return true;
    return false;
}

// The system of an island's passes: its pattern, and with it the solver's analysis, kept from one
// pass to the next.
struct SPassSystem {
    std::vector<unsigned> interior;
    CSMatrix A;
};

// One correction from current: the smallest weighted move toward the targets whose linearised
// conditions hold, e = (targets - current) + W^2 J^T lambda with J e = b. With targets = current it is
// the weighted minimum-norm correction. residual, when asked, gets the largest condition residual at
// current; below stopBelow the pass leaves result := current and reports no correction.
bool Pass(const CSubMesh& island, double minAngle, const CFVector& weights, const CFVector& current,
          const CFVector& targets, CFVector& result, SPassSystem& sys, double* residual, double stopBelow) {
    const unsigned T = island.GetTriNB();
    const std::vector<unsigned>& interior = sys.interior;
    const unsigned N = unsigned(interior.size());
    CSMatrix J;
    // Rows 0 to T - 1 are the triangle sums, the next N the vertex sums, the last N the wheels. An
    // angle enters at most 4 of them: its triangle, its own vertex and the wheels of the other two
    // corners.
    J.Init(2 * N + T, 3 * T, 4);
    CFVector b(2 * N + T);
    for (unsigned t = 0; t < T; ++t) {
        for (unsigned k = 0; k < 3; ++k)
            J.AddCoeff(t, 3 * t + k, 1.0);
        b[t] = kPi - (current[3 * t] + current[3 * t + 1] + current[3 * t + 2]);
    }
    for (unsigned i = 0; i < N; ++i) {
        const CVertexUV& v = island.GetVert(interior[i]);
        const unsigned vertRow = T + i, wheelRow = T + N + i;
        b[vertRow] = k2Pi;
        for (unsigned n = 0; n < v.GetTriNB(); ++n) {
            const CTriUV& tri = v.GetTri(n);
            const unsigned j = island.GetTriSubID(tri.GetID());
            const unsigned c = tri.GetVertCtdID(v.GetID());
            const unsigned M = 3 * j + c, D = 3 * j + (c + 1) % 3, G = 3 * j + (c + 2) % 3;
            J.AddCoeff(vertRow, M, 1.0);
            b[vertRow] -= current[M];
            // A wheel closes when log(sin D) and log(sin G) have equal sums round the vertex. b
            // holds minus the gap, and the coefficients are its derivatives, as log(sin a) changes
            // by cot(a). The current angles therefore have to lie strictly between 0 and pi.
            b[wheelRow] += std::log(std::sin(current[G]) / std::sin(current[D]));
            J.AddCoeff(wheelRow, D, Cot(current[D]));
            J.AddCoeff(wheelRow, G, -Cot(current[G]));
        }
    }
    if (residual) {
        double r = 0;
        for (unsigned k = 0; k < b.Size(); ++k)
            r = std::max(r, std::fabs(b[k]));
        *residual = r;
        if (r < stopBelow) {
            result = current;
            return false;
        }
    }
    CFVector toward(current.Size());
    for (unsigned j = 0; j < current.Size(); ++j)
        toward[j] = targets[j] - current[j];
    // Moving toward the targets already changes the conditions by J * toward, so lambda has to
    // supply only the rest. This product needs J before its columns are scaled.
    if (&targets != &current) {
        CFVector Jd;
        J.MultiplyVector(toward, Jd);
        for (unsigned k = 0; k < b.Size(); ++k)
            b[k] -= Jd[k];
    }
    // With J scaled to J W, the product is J W^2 J^T, and e becomes W J^T lambda. The second
    // factor W comes in when the angles are summed below.
    J.ScaleColumns(weights);
    J.MultiplyByTransposed(J, sys.A);
    CFVector lambda;
    // A failed solve leaves lambda at zero: the pass then only clamps the current angles.
    if (sys.A.Solve(lambda, b, true) != CSMatrix::kSolved)
        lambda.Reset(2 * N + T);
    CFVector e;
    J.MultiplyTransposedVector(lambda, e);
    bool outside = false;
    // result has to be another vector than current, which is still read after this reset.
    result.Reset(current.Size());
    for (unsigned j = 0; j < current.Size(); ++j) {
        const double s = current[j] + toward[j] + weights[j] * e[j];
        if (s < 0 || s > kPi)
            outside = true;
        result[j] = Clamp(s, minAngle);
    }
    return outside;
}

} // namespace

void CABF::InitAngles(const CSubMesh& island, double minAngle, CFVector& angles) {
    const unsigned T = island.GetTriNB();
    angles.Reset(3 * T);
    for (unsigned t = 0; t < T; ++t) {
        const CTriUV& tri = island.GetTri(t);
        double a[3];
        for (unsigned k = 0; k < 3; ++k)
            a[k] = angles[3 * t + k] = tri.GetAngle(k, true);
        if (a[0] >= minAngle && a[1] >= minAngle && a[2] >= minAngle)
            continue;
        unsigned h = 0, m = 0;
        if (a[1] < a[h])
            h = 1;
        if (a[2] < a[h])
            h = 2;
        if (a[1] > a[m])
            m = 1;
        if (a[2] > a[m])
            m = 2;
        // The smallest and the middle angle each gain delta and the largest pays for both, so the
        // sum is kept. With minAngle 0.1, the angles 0.02, 1.00 and 2.12 become 0.10, 1.08 and
        // 1.96.
        const double delta = minAngle - a[h];
        unsigned r = 3 - h - m;
        // Three equal angles leave both h and m at 0, and r would be 3, outside the triangle.
        if (h == m) {
            m = (h + 1) % 3;
            r = (h + 2) % 3;
        }
        angles[3 * t + h] = minAngle;
        angles[3 * t + r] = a[r] + delta;
        angles[3 * t + m] = a[m] - 2 * delta;
    }
}

void CABF::ComputeOptimalAngles(const CSubMesh& island, double minAngle, const CFVector& angles3D,
                                CFVector& targets) {
    const unsigned T = island.GetTriNB();
    if (targets.Size() != 3 * T)
        targets.Reset(3 * T);
    for (unsigned t = 0; t < T; ++t) {
        const CTriUV& tri = island.GetTri(t);
        for (unsigned k = 0; k < 3; ++k) {
            const double alpha = angles3D[3 * t + k];
            const unsigned w = tri.GetVertID(k);
            double beta = alpha;
            const unsigned ws = island.GetVertSubID(w);
            if (ws != kNoID && island.IsVertInterior(ws) && !TouchesFillIn(island.GetVert(ws))) {
                const CVertexUV& v = island.GetVert(ws);
                double sum = 0;
                for (unsigned i = 0; i < v.GetTriNB(); ++i) {
                    const CTriUV& vt = v.GetTri(i);
                    sum += angles3D[3 * island.GetTriSubID(vt.GetID()) + vt.GetVertCtdID(w)];
                }
                // g is the share of a full rescale to 2 pi and grows with the vertex's distance
                // from flat. For a sum of 8.378, 2 pi / sum is 0.75, g is 0.5 and the factor
                // 0.875, which brings the sum to 7.33. A sum of 2 pi gives g = 0 and leaves the
                // angles alone.
                const double g = std::min(1.0, std::sqrt(std::fabs(1 - k2Pi / sum)));
                beta = alpha * (k2Pi * g / sum + 1 - g);
            }
            targets[3 * t + k] = Clamp(beta, minAngle);
        }
    }
}

std::vector<unsigned> CABF::ConditionVertices(const CSubMesh& island) {
    std::vector<unsigned> interior;
    for (unsigned k = 0; k < island.GetVertNB(); ++k)
        if (island.IsVertInterior(k) && !TouchesFillIn(island.GetVert(k)))
            interior.push_back(k);
    return interior;
}

bool CABF::SolvePass(const CSubMesh& island, double minAngle, const CFVector& weights,
                     const CFVector& current, CFVector& result) {
    SPassSystem sys;
    sys.interior = ConditionVertices(island);
    return Pass(island, minAngle, weights, current, current, result, sys, nullptr, 0);
}

void CABF::ComputeAngles(const CSubMesh& island, double minAngle, CFVector& angles, CProgress* progress) {
    CFVector w, alpha;
    InitAngles(island, minAngle, w);
    ComputeOptimalAngles(island, minAngle, w, alpha);
    // Each pass corrects toward the targets from where the last one ended; the first is the plain
    // minimum-norm correction. The wheel conditions are not linear: one correction leaves a residual
    // that the next ones take out, quadratically once close.
    const CFVector targets = alpha;
    SPassSystem sys;
    sys.interior = ConditionVertices(island);
    angles = alpha;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        double residual = 0;
        // The first pass gets -1, which no residual is below, so at least one correction is made.
        // Later passes first measure what the previous one left and return alpha unchanged once
        // that is small enough.
        Pass(island, minAngle, w, alpha, targets, angles, sys, &residual, pass ? kResidual : -1.0);
        if (pass && residual < kResidual)
            break;
        alpha = angles;
        if (progress)
            progress->SetProgress(double(pass + 1) / kMaxPasses);
    }
}

void CABF::BuildUVSystem(const CSubMesh& island, double minSine, const CFVector& angles, CSMatrix& normal,
                         CFVector& rhs) {
    const unsigned T = island.GetTriNB(), V = island.GetVertNB();
    CSMatrix E;
    // Held transposed: UV variables are rows, equations are columns with 5 entries each. A
    // triangle fills only columns 2t and 2t + 1, so parallel iterations share no column.
    E.Init(2 * V, 2 * T, 5);
    ParallelFor(T, kParallelFrom, [&](long long tl) {
        const unsigned t = unsigned(tl);
        const CTriUV& tri = island.GetTri(t);
        if (tri.HasFlags(MeshFlags::kTriFillIn))
            return; // a hole: no part of the layout
        const double A[3] = {angles[3 * t], angles[3 * t + 1], angles[3 * t + 2]};
        const double S[3] = {std::sin(A[0]), std::sin(A[1]), std::sin(A[2])};
        const double largest = std::max({S[0], S[1], S[2]});
        // Makes u the corner with the largest sine, which keeps the ratio at 1 or below. Angles of
        // 90, 45 and 45 degrees give l = 1, o = 2, u = 0, a ratio of 0.707 and C = Sn = 0.5.
        unsigned l = 2, o = 0, u = 1;
        if (S[2] == largest)
            l = 0, o = 1, u = 2;
        else if (S[0] == largest)
            l = 1, o = 2, u = 0;
        const double d = S[u] < minSine ? minSine : S[u];
        const double ratio = S[o] / d, C = ratio * std::cos(A[l]), Sn = ratio * S[l];
        const unsigned vl = island.GetVertSubID(tri.GetVertID(l)), vo = island.GetVertSubID(tri.GetVertID(o)),
                       vu = island.GetVertSubID(tri.GetVertID(u));
        const unsigned c0 = 2 * t, c1 = 2 * t + 1;
        // The two equations state P(u) - P(l) = ratio * Rot(A[l]) * (P(o) - P(l)): one side,
        // turned counter-clockwise and scaled, gives the other.
        E.Add(c0, 2 * vl, C - 1), E.Add(c1, 2 * vl, Sn);
        E.Add(c0, 2 * vl + 1, -Sn), E.Add(c1, 2 * vl + 1, C - 1);
        E.Add(c0, 2 * vo, -C), E.Add(c1, 2 * vo, -Sn);
        E.Add(c0, 2 * vo + 1, Sn), E.Add(c1, 2 * vo + 1, -C);
        E.Add(c0, 2 * vu, 1), E.Add(c1, 2 * vu + 1, 1);
    });
    E.MultiplyByTransposed(E, normal);
    rhs.Reset(normal.GetRowCount());
}

} // namespace NOMD
