// The single-polygon diagonal builders: the alternating cut of convex polygons and ear clipping.

#include "geometry/geom_messages.h"
#include "geometry/triangulate_slots.h"
#include "geometry/triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr const wchar_t* kInvalidVertices = L"FindDiagonals error: invalid mesh vertices.\n";
// From this many corners on, ears are clipped with the help of a ring and a tree of the corners.
constexpr int kLargeEarClip = 64;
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

template <class P>
bool FiniteCorners(const std::vector<P>& c) {
    for (const P& p : c)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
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
    // The corners left, as a ring: each cut takes the corner two on from the one cut before.
    std::vector<int> prev(n), next(n);
    for (int i = 0; i < n; ++i) {
        prev[i] = i == 0 ? n - 1 : i - 1;
        next[i] = i + 1 < n ? i + 1 : 0;
    }
    int written = 0;
    int p = 0;
    for (int m = n; m > 4; --m) {
        diag[written++] = next[p];
        diag[written++] = prev[p];
        next[prev[p]] = next[p];
        prev[next[p]] = prev[p];
        p = next[next[p]];
    }
    // The last four in corner order.
    int left[4] = {p, next[p], next[next[p]], prev[p]};
    std::sort(left, left + 4);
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

// The in-plane lines of a candidate ear's edges cur->next, next->prev and prev->cur, with their
// normals pointing in. A corner blocks the ear unless it lies more than the tolerance outside one.
template <class P>
struct EarLines {
    using Real = typename Precision<P>::Real;
    P inward[3];
    Real offset[3];
    EarLines(const P& prev, const P& cur, const P& next, const P& normal) {
        const P* ends[3][2] = {{&cur, &next}, {&next, &prev}, {&prev, &cur}};
        for (int k = 0; k < 3; ++k) {
            P e = *ends[k][1] - *ends[k][0];
            const Real along = e % normal;
            if (along != 0)
                e -= normal * along;
            inward[k] = normal ^ e.Normalize();
            offset[k] = inward[k] % *ends[k][0];
        }
    }
    bool Blocks(const P& q, Real edgeTol) const {
        for (int k = 0; k < 3; ++k)
            if ((inward[k] % q) - offset[k] < -edgeTol)
                return false;
        return true;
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
                const EarLines<P> lines(pt(prev), pt(cur), pt(next), normal);
                bool blocked = false;
                for (int q = (cur + 2) % l; q != prev && !blocked; q = (q + 1) % l)
                    blocked = lines.Blocks(pt(q), edgeTol);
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

// The corners in a k-d tree of boxes that count the corners still in them, so that a blocker search
// skips every box lying wholly outside one of an ear's lines.
template <class P>
class CornerTree {
public:
    using Real = typename Precision<P>::Real;

    explicit CornerTree(const std::vector<P>& c) : c_(c), order_(c.size()), leafOf_(c.size()) {
        for (std::size_t i = 0; i < c.size(); ++i)
            order_[i] = static_cast<int>(i);
        for (const P& p : c)
            for (int d = 0; d < 3; ++d)
                magnitude_ = std::max(magnitude_, static_cast<double>(std::fabs(p[d])));
        nodes_.reserve(2 * c.size() / kLeaf + 2);
        Build(0, static_cast<int>(c.size()), -1);
    }

    void Remove(int corner) {
        for (int node = leafOf_[corner]; node >= 0; node = nodes_[node].parent)
            --nodes_[node].alive;
    }

    // A corner still in the tree, other than the ear's own three, that blocks it; -1 when none does.
    int FindBlocker(const EarLines<P>& lines, Real edgeTol, const char* removed, int a, int b, int e) const {
        // The float value of a line at a corner strays from the exact one by a few roundings of its
        // terms; a box is skipped only when it lies outside by more than that as well.
        double slack[3];
        for (int k = 0; k < 3; ++k) {
            double terms = std::fabs(double(lines.offset[k]));
            for (int d = 0; d < 3; ++d)
                terms += std::fabs(double(lines.inward[k][d])) * magnitude_;
            slack[k] = kSlack * terms + 1e-300;
        }
        int stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[stack[--top]];
            if (node.alive == 0 || Outside(node, lines, edgeTol, slack))
                continue;
            if (node.left < 0) {
                for (int i = node.begin; i < node.end; ++i) {
                    const int q = order_[i];
                    if (!removed[q] && q != a && q != b && q != e && lines.Blocks(c_[q], edgeTol))
                        return q;
                }
                continue;
            }
            stack[top++] = node.right;
            stack[top++] = node.left;
        }
        return -1;
    }

private:
    static constexpr int kLeaf = 8;
    static constexpr double kSlack = sizeof(Real) == sizeof(float) ? 1e-6 : 1e-14;
    struct Node {
        double lo[3], hi[3];
        int begin, end, left = -1, right = -1, parent, alive;
    };

    int Build(int begin, int end, int parent) {
        const int index = static_cast<int>(nodes_.size());
        nodes_.push_back({});
        Node node;
        node.begin = begin;
        node.end = end;
        node.parent = parent;
        node.alive = end - begin;
        for (int d = 0; d < 3; ++d) {
            node.lo[d] = node.hi[d] = c_[order_[begin]][d];
            for (int i = begin; i < end; ++i) {
                node.lo[d] = std::min(node.lo[d], double(c_[order_[i]][d]));
                node.hi[d] = std::max(node.hi[d], double(c_[order_[i]][d]));
            }
        }
        if (end - begin > kLeaf) {
            int axis = 0;
            for (int d = 1; d < 3; ++d)
                if (node.hi[d] - node.lo[d] > node.hi[axis] - node.lo[axis])
                    axis = d;
            const int mid = begin + (end - begin) / 2;
            std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                             [&](int x, int y) { return c_[x][axis] < c_[y][axis]; });
            node.left = Build(begin, mid, index);
            node.right = Build(mid, end, index);
        } else {
            for (int i = begin; i < end; ++i)
                leafOf_[order_[i]] = index;
        }
        nodes_[index] = node;
        return index;
    }

    // Whether the whole box lies beyond the tolerance outside one of the lines.
    static bool Outside(const Node& node, const EarLines<P>& lines, Real edgeTol, const double (&slack)[3]) {
        for (int k = 0; k < 3; ++k) {
            double most = -double(lines.offset[k]);
            for (int d = 0; d < 3; ++d) {
                const double w = lines.inward[k][d];
                most += std::max(w * node.lo[d], w * node.hi[d]);
            }
            if (most < -double(edgeTol) - slack[k])
                return true;
        }
        return false;
    }

    const std::vector<P>& c_;
    std::vector<int> order_, leafOf_;
    std::vector<Node> nodes_;
    double magnitude_ = 0;
};

// The same ears as EarClip for polygons of many corners: corners kept in a ring, each corner's turn
// kept until a clip changes its neighbours, the corners that may be ears found in ring order from a
// set, and an ear blocked by a corner still there stays blocked until its neighbours change.
template <class P>
void EarClipLarge(const std::vector<P>& c, const P& normal, const Tolerances<P>& tol, int* diag) {
    using Real = typename Precision<P>::Real;
    const int n = static_cast<int>(c.size());
    std::vector<int> prv(n), nxt(n);
    for (int i = 0; i < n; ++i) {
        prv[i] = (i + n - 1) % n;
        nxt[i] = (i + 1) % n;
    }
    std::vector<char> removed(n, 0);
    CornerTree<P> tree(c);
    const Real turnTol[2] = {tol.turn, -tol.turn};
    const Real edgeTol[2] = {tol.line, -tol.line};
    shapecore::SlotSet candidates[2];
    std::vector<int> witness[2];
    for (int s = 0; s < 2; ++s) {
        candidates[s].Reset(n);
        witness[s].assign(n, -1);
    }
    const auto update = [&](int i) {
        const Real turn = Turn(c[prv[i]], c[i], c[nxt[i]], normal);
        for (int s = 0; s < 2; ++s) {
            candidates[s].Set(i, turn >= turnTol[s]);
            witness[s][i] = -1;
        }
    };
    for (int i = 0; i < n; ++i)
        update(i);
    // A candidate that is an ear, in ring order from `from` on.
    const auto findEar = [&](int s, int from) {
        const auto isEar = [&](int k) {
            const int w = witness[s][k];
            if (w >= 0 && !removed[w])
                return false;
            const EarLines<P> lines(c[prv[k]], c[k], c[nxt[k]], normal);
            witness[s][k] = tree.FindBlocker(lines, edgeTol[s], removed.data(), prv[k], k, nxt[k]);
            return witness[s][k] < 0;
        };
        for (const auto& [lo, hi] : {std::pair{from, n}, std::pair{0, from}})
            for (int k = candidates[s].Scan(lo, hi); k >= 0; k = candidates[s].Scan(k + 1, hi))
                if (isEar(k))
                    return k;
        return -1;
    };
    int written = 0;
    int start = n - 1, last = n - 1;
    for (int l = n; l > 3; --l) {
        int ear = findEar(0, start);
        if (ear < 0)
            ear = findEar(1, start);
        // With no ear the last corner is cut off.
        if (ear < 0)
            ear = last;
        const int before = prv[ear], after = nxt[ear];
        diag[written++] = before;
        diag[written++] = after;
        removed[ear] = true;
        tree.Remove(ear);
        for (int s = 0; s < 2; ++s)
            candidates[s].Remove(ear);
        nxt[before] = after;
        prv[after] = before;
        if (ear == last)
            last = before;
        update(before);
        update(after);
        start = nxt[after];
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
    else if (n >= kLargeEarClip && FiniteCorners(corners))
        EarClipLarge(corners, normal, tol, diag);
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
