// The single-polygon diagonal builders: the alternating cut of convex polygons and ear clipping.

#include "geometry/geom_messages.h"
#include "geometry/triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr const wchar_t* kInvalidVertices = L"FindDiagonals error: invalid mesh vertices.\n";
constexpr const wchar_t* kNullDiag = L"FindDiagonals error: diag pointer nullptr.\n";

template <class P>
struct Precision;
template <>
struct Precision<Point3> {
    using Real = float;
    static constexpr float kTurnTol = 1e-4f;
};
template <>
struct Precision<DPoint3> {
    using Real = double;
    static constexpr double kTurnTol = 1e-8;
};

// The polygon's corners read through the two views; false when there is nothing to write: degree 3
// or less, or (with the message printed) missing vertices, an index outside them or no result array.
template <class P>
bool GatherCorners(const ZarnSDK::BufferProxy<const int>& indices,
                   const ZarnSDK::BufferProxy<const P>& vertices, const int* diag, std::vector<P>& corners) {
    if (!vertices.data) {
        shapecore::EmitMessage(kInvalidVertices);
        return false;
    }
    const std::size_t degree = indices.data ? indices.count : vertices.count;
    if (degree <= 3)
        return false;
    if (!diag) {
        shapecore::EmitMessage(kNullDiag);
        return false;
    }
    if (degree > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) {
        shapecore::EmitMessage(kInvalidVertices);
        return false;
    }
    corners.resize(degree);
    for (std::size_t i = 0; i < degree; ++i) {
        std::size_t v = i;
        if (indices.data) {
            const int idx = indices.Get(i);
            if (idx < 0 || static_cast<std::uint64_t>(idx) >= vertices.count) {
                shapecore::EmitMessage(kInvalidVertices);
                return false;
            }
            v = static_cast<std::size_t>(idx);
        }
        corners[i] = vertices.Get(v);
    }
    return true;
}

// (q0, q2) only when that diagonal is more than 1 % shorter in squared length.
template <class P>
void QuadRule(const std::vector<P>& c, int q0, int q1, int q2, int q3, int* out) {
    using Real = typename Precision<P>::Real;
    if ((c[q0] - c[q2]).LengthSquared() < Real(0.99) * (c[q1] - c[q3]).LengthSquared()) {
        out[0] = q0;
        out[1] = q2;
    } else {
        out[0] = q1;
        out[1] = q3;
    }
}

template <class P>
void ConvexDiagonals(const std::vector<P>& c, int* diag) {
    const int n = static_cast<int>(c.size());
    if (n == 4) {
        QuadRule(c, 0, 1, 2, 3, diag);
        return;
    }
    std::vector<int> left(n);
    for (int i = 0; i < n; ++i)
        left[i] = i;
    int written = 0;
    int p = 0;
    while (left.size() > 4) {
        const int m = static_cast<int>(left.size());
        diag[written++] = left[(p + 1) % m];
        diag[written++] = left[(p + m - 1) % m];
        left.erase(left.begin() + p);
        p = (p + 1) % (m - 1);
    }
    QuadRule(c, left[0], left[1], left[2], left[3], diag + written);
    written += 2;
    if (written != 2 * n - 6)
        shapecore::EmitMessage(L"BestConvexDiagonals internal error.\n");
    ZarnSDK::SortPolygonDiagonals(geo::span<int>(diag, static_cast<std::size_t>(written)));
}

template <class P>
P PlaneNormal(const std::vector<P>& c) {
    using Real = typename Precision<P>::Real;
    const int n = static_cast<int>(c.size());
    P centre;
    for (const P& p : c)
        centre += p;
    centre = centre * (Real(1) / Real(n));
    P sum;
    for (int i = 0; i < n; ++i)
        sum += (c[i] - centre) ^ (c[(i + 1) % n] - centre);
    return sum.Normalize();
}

template <class P>
auto Turn(const P& prev, const P& cur, const P& next, const P& normal) {
    return ((cur - prev) ^ (next - cur)) % normal;
}

// The turn tolerance is an area and the edge-line tolerance a distance. They hold as given for
// polygons of unit size and larger and shrink with smaller ones, which would otherwise fall entirely
// within them and have every corner taken for an ear.
template <class P>
struct Tolerances {
    using Real = typename Precision<P>::Real;
    Real turn, line;
    explicit Tolerances(const std::vector<P>& c) {
        P lo = c[0], hi = c[0];
        for (const P& p : c)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        const Real size = std::min(Real(1), static_cast<Real>(std::sqrt((hi - lo).LengthSquared())));
        line = Precision<P>::kTurnTol * size;
        turn = line * size;
    }
};

template <class P>
void EarClip(const std::vector<P>& c, const P& normal, const Tolerances<P>& tol, int* diag) {
    using Real = typename Precision<P>::Real;
    const int n = static_cast<int>(c.size());
    std::vector<int> corner(n);
    for (int i = 0; i < n; ++i)
        corner[i] = i;
    int written = 0;
    int start = n - 1;
    for (int l = n; l > 3; --l) {
        const auto pt = [&](int pos) -> const P& { return c[corner[pos]]; };
        int ear = -1;
        for (const Real sign : {Real(1), Real(-1)}) {
            const Real t = sign * tol.turn;
            const Real edgeTol = sign * tol.line;
            for (int u = 0; u < l && ear < 0; ++u) {
                const int cur = (start + u) % l;
                const int prev = (cur + l - 1) % l;
                const int next = (cur + 1) % l;
                if (!(Turn(pt(prev), pt(cur), pt(next), normal) >= t))
                    continue;
                // In-plane lines of the edges cur->next, next->prev, prev->cur, normals pointing in.
                const int ends[3][2] = {{cur, next}, {next, prev}, {prev, cur}};
                P inward[3];
                Real offset[3];
                for (int k = 0; k < 3; ++k) {
                    P e = pt(ends[k][1]) - pt(ends[k][0]);
                    const Real along = e % normal;
                    if (along != 0)
                        e -= normal * along;
                    inward[k] = normal ^ e.Normalize();
                    offset[k] = inward[k] % pt(ends[k][0]);
                }
                bool blocked = false;
                for (int q = (cur + 2) % l; q != prev && !blocked; q = (q + 1) % l) {
                    bool outside = false;
                    for (int k = 0; k < 3 && !outside; ++k)
                        outside = (inward[k] % pt(q)) - offset[k] < -edgeTol;
                    blocked = !outside;
                }
                if (!blocked)
                    ear = cur;
            }
            if (ear >= 0)
                break;
        }
        int prev, next;
        if (ear < 0) {
            ear = l - 1;
            prev = l - 2;
            next = 0;
        } else {
            prev = (ear + l - 1) % l;
            next = (ear + 1) % l;
        }
        diag[written++] = corner[prev];
        diag[written++] = corner[next];
        corner.erase(corner.begin() + ear);
        start = (ear + 1) % (l - 1);
    }
    if (written != 2 * n - 6)
        shapecore::EmitMessage(L"FindDiagonals internal error.\n");
}

template <class P>
void BestConvex(const ZarnSDK::BufferProxy<const int>& indices, const ZarnSDK::BufferProxy<const P>& vertices,
                int* diag) {
    std::vector<P> corners;
    if (GatherCorners(indices, vertices, diag, corners))
        ConvexDiagonals(corners, diag);
}

template <class P>
void Find(const ZarnSDK::BufferProxy<const int>& indices, const ZarnSDK::BufferProxy<const P>& vertices,
          int* diag) {
    std::vector<P> corners;
    if (!GatherCorners(indices, vertices, diag, corners))
        return;
    const int n = static_cast<int>(corners.size());
    const P normal = PlaneNormal(corners);
    const Tolerances<P> tol(corners);
    bool convex = true;
    for (int k = 0; k < n && convex; ++k)
        convex = Turn(corners[(k + n - 1) % n], corners[k], corners[(k + 1) % n], normal) > tol.turn;
    if (convex)
        ConvexDiagonals(corners, diag);
    else
        EarClip(corners, normal, tol, diag);
}

} // namespace

namespace ZarnSDK {

void FindDiagonals(const BufferProxy<const int>& indices, const BufferProxy<const Point3>& vertices,
                   int* diag) {
    Find(indices, vertices, diag);
}
void FindDiagonals(const BufferProxy<const int>& indices, const BufferProxy<const DPoint3>& vertices,
                   int* diag) {
    Find(indices, vertices, diag);
}
void BestConvexDiagonals(const BufferProxy<const int>& indices, const BufferProxy<const Point3>& vertices,
                         int* diag) {
    BestConvex(indices, vertices, diag);
}
void BestConvexDiagonals(const BufferProxy<const int>& indices, const BufferProxy<const DPoint3>& vertices,
                         int* diag) {
    BestConvex(indices, vertices, diag);
}

} // namespace ZarnSDK
