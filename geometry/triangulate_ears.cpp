#include "geometry/triangulate_ears.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shapecore {

namespace {

// From this many corners on, a ring keeps the z-order index.
constexpr int kIndexedCorners = 80;
// Cells along either side of the z-order grid.
constexpr double kCells = 65535.0;

constexpr double kHalfUlp = std::numeric_limits<double>::epsilon() / 2;
// The rounding error of the orientation determinant is below this times the sum of its two terms'
// magnitudes; within that the sign is worked out exactly.
constexpr double kOrientBound = (3.0 + 16.0 * kHalfUlp) * kHalfUlp;

void TwoSum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    e = (a - av) + (b - bv);
}

void TwoProduct(double a, double b, double& p, double& e) {
    p = a * b;
    e = std::fma(a, b, -p);
}

// Adds b to the expansion e[0 .. len) (components of increasing magnitude that do not overlap), in
// place, dropping zero components; returns the new length.
int Grow(double* e, int len, double b) {
    double q = b;
    int m = 0;
    for (int i = 0; i < len; ++i) {
        double s, h;
        TwoSum(q, e[i], s, h);
        q = s;
        if (h != 0)
            e[m++] = h;
    }
    if (q != 0 || m == 0)
        e[m++] = q;
    return m;
}

// (bx - ax)(cy - ay) - (by - ay)(cx - ax) without rounding: its largest component has its sign.
double OrientExact(double ax, double ay, double bx, double by, double cx, double cy) {
    double d[4][2];
    TwoSum(bx, -ax, d[0][0], d[0][1]);
    TwoSum(cy, -ay, d[1][0], d[1][1]);
    TwoSum(by, -ay, d[2][0], d[2][1]);
    TwoSum(cx, -ax, d[3][0], d[3][1]);
    double e[32];
    int len = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            double p, r;
            TwoProduct(d[0][i], d[1][j], p, r);
            len = Grow(e, len, r);
            len = Grow(e, len, p);
            TwoProduct(d[2][i], d[3][j], p, r);
            len = Grow(e, len, -r);
            len = Grow(e, len, -p);
        }
    return e[len - 1];
}

// Twice the signed area of abc, positive when a, b and c turn counter-clockwise, with an exact sign.
[[gnu::noinline]] double OrientAdaptive(double ax, double ay, double bx, double by, double cx, double cy) {
    const double l = (bx - ax) * (cy - ay);
    const double r = (by - ay) * (cx - ax);
    const double det = l - r;
    const double bound = kOrientBound * (std::fabs(l) + std::fabs(r));
    if (det > bound || -det > bound || bound == 0)
        return det;
    return OrientExact(ax, ay, bx, by, cx, cy);
}

int Sign(double v) {
    return (v > 0) - (v < 0);
}

// q, collinear with p and r, lies within their box.
template <class N>
bool OnSegment(const N& p, const N& q, const N& r) {
    return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
           q.y >= std::min(p.y, r.y);
}

std::uint32_t Spread(std::uint32_t v) {
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

} // namespace

double EarClipper::OrientNear(const Node& a, const Node& b, const Node& c) const {
    return OrientAdaptive(a.x, a.y, b.x, b.y, c.x, c.y);
}

bool EarClipper::SegmentsMeet(const Node& p1, const Node& q1, const Node& p2, const Node& q2) const {
    const int o1 = Sign(Orient(p1, q1, p2)), o2 = Sign(Orient(p1, q1, q2));
    const int o3 = Sign(Orient(p2, q2, p1)), o4 = Sign(Orient(p2, q2, q1));
    if (o1 != o2 && o3 != o4)
        return true;
    return (o1 == 0 && OnSegment(p1, p2, q1)) || (o2 == 0 && OnSegment(p1, q2, q1)) ||
           (o3 == 0 && OnSegment(p2, p1, q2)) || (o4 == 0 && OnSegment(p2, q1, q2));
}

void EarClipper::Run(const double* xy, int n, std::vector<int>& out) {
    if (n <= 3)
        return;
    bool finite = true;
    double area = 0;
    for (int k = 0; k < n; ++k) {
        const int j = k + 1 < n ? k + 1 : 0;
        finite = finite && std::isfinite(xy[2 * k]) && std::isfinite(xy[2 * k + 1]);
        area += (xy[2 * k] - xy[0]) * (xy[2 * j + 1] - xy[1]) - (xy[2 * j] - xy[0]) * (xy[2 * k + 1] - xy[1]);
    }
    if (!finite) {
        // Nothing to go by: a fan at least keeps the diagonals apart.
        for (int k = 2; k < n - 1; ++k) {
            out.push_back(0);
            out.push_back(k);
        }
        return;
    }
    // The ring runs counter-clockwise: through a clockwise polygon's corners backwards.
    const bool backwards = area < 0;
    nodes_.resize(static_cast<std::size_t>(n));
    double lo[2] = {xy[0], xy[1]}, hi[2] = {lo[0], lo[1]};
    for (int k = 0; k < n; ++k) {
        Node& node = nodes_[k];
        const int corner = backwards ? n - 1 - k : k;
        node.x = xy[2 * corner];
        node.y = xy[2 * corner + 1];
        node.z = 0;
        node.corner = corner;
        node.prev = k == 0 ? n - 1 : k - 1;
        node.next = k + 1 < n ? k + 1 : 0;
        node.prevZ = node.nextZ = -1;
        lo[0] = std::min(lo[0], node.x);
        lo[1] = std::min(lo[1], node.y);
        hi[0] = std::max(hi[0], node.x);
        hi[1] = std::max(hi[1], node.y);
    }
    minX_ = lo[0];
    minY_ = lo[1];
    const double size = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    scale_ = size > 0 ? kCells / size : 0;
    // Every difference of coordinates is at most `size`, so each of the determinant's two products at
    // most size^2: its rounding stays below this.
    filter_ = kOrientBound * 2 * size * size;
    // Clipping starts at the last node.
    pending_.assign(1, Ring{n - 1, n});
    while (!pending_.empty()) {
        const Ring ring = pending_.back();
        pending_.pop_back();
        ClipRing(ring, out);
    }
}

void EarClipper::ClipRing(Ring ring, std::vector<int>& out) {
    int size = ring.size;
    int ear = ring.start;
    if (size <= 3)
        return;
    indexed_ = size >= kIndexedCorners;
    if (indexed_)
        ear = IndexRing(ear);
    const auto write = [&](int a, int b) {
        out.push_back(nodes_[a].corner);
        out.push_back(nodes_[b].corner);
    };
    // 0: ears only; 1: the flat corners dropped, a split next; 2: no split found, a corner is cut
    // whenever a round finds no ear.
    int pass = 0;
    int stop = ear;
    while (size > 3) {
        const int prev = nodes_[ear].prev, next = nodes_[ear].next;
        if (IsEar(ear)) {
            write(prev, next);
            Remove(ear);
            --size;
            // A neighbour the cut leaves on the line of its own neighbours goes at once, as a triangle of
            // no area: a run of such corners would otherwise be walked round and round.
            int left = prev, right = next;
            for (bool dropped = true; dropped && size > 3;) {
                dropped = false;
                if (Flat(left)) {
                    const int before = nodes_[left].prev;
                    write(before, right);
                    Remove(left);
                    left = before;
                    dropped = --size > 3;
                }
                if (size > 3 && Flat(right)) {
                    const int after = nodes_[right].next;
                    write(left, after);
                    Remove(right);
                    right = after;
                    --size;
                    dropped = true;
                }
            }
            // Going on past the next corner leaves fewer slivers.
            ear = stop = nodes_[right].next;
            continue;
        }
        ear = next;
        if (ear != stop)
            continue;
        // A whole round without an ear: a polygon that is not simple, or one that touches itself.
        if (pass == 0) {
            ear = stop = DropFlatCorners(ear, size, out);
            pass = 1;
        } else if (pass == 1) {
            int a, b;
            if (FindSplit(ear, size, a, b)) {
                write(a, b);
                const int second = Split(a, b);
                int first = 1;
                for (int p = nodes_[a].next; p != a; p = nodes_[p].next)
                    ++first;
                pending_.push_back({a, first});
                pending_.push_back({second, size + 2 - first});
                return;
            }
            pass = 2;
        } else {
            const int after = nodes_[ear].next;
            write(nodes_[ear].prev, after);
            Remove(ear);
            --size;
            ear = stop = after;
        }
    }
}

std::uint32_t EarClipper::ZOrder(double x, double y) const {
    // Every point asked about lies in the run's box, so the cells run from 0 to kCells.
    const auto cell = [&](double v, double lo) { return static_cast<std::uint32_t>((v - lo) * scale_); };
    return Spread(cell(x, minX_)) | (Spread(cell(y, minY_)) << 1);
}

int EarClipper::IndexRing(int start) {
    keys_.clear();
    int p = start;
    do {
        Node& node = nodes_[p];
        node.z = ZOrder(node.x, node.y);
        keys_.push_back((std::uint64_t(node.z) << 32) | std::uint32_t(p));
        p = node.next;
    } while (p != start);
    std::sort(keys_.begin(), keys_.end());
    const int count = static_cast<int>(keys_.size());
    if (count == static_cast<int>(nodes_.size())) {
        // The ring holds every node: they are laid out in z order, so that the ear tests' walks along
        // it read the memory in order.
        moved_.resize(nodes_.size());
        renumber_.resize(nodes_.size());
        for (int i = 0; i < count; ++i) {
            const int from = static_cast<int>(keys_[i] & 0xFFFFFFFFu);
            renumber_[from] = i;
            moved_[i] = nodes_[from];
        }
        for (int i = 0; i < count; ++i) {
            Node& node = moved_[i];
            node.prev = renumber_[node.prev];
            node.next = renumber_[node.next];
            node.prevZ = i - 1;
            node.nextZ = i + 1 < count ? i + 1 : -1;
        }
        nodes_.swap(moved_);
        return renumber_[start];
    }
    int before = -1;
    for (const std::uint64_t key : keys_) {
        const int node = static_cast<int>(key & 0xFFFFFFFFu);
        nodes_[node].prevZ = before;
        if (before >= 0)
            nodes_[before].nextZ = node;
        before = node;
    }
    nodes_[before].nextZ = -1;
    return start;
}

bool EarClipper::IsEar(int ear) const {
    const Node& b = nodes_[ear];
    const Node& a = nodes_[b.prev];
    const Node& c = nodes_[b.next];
    if (Orient(a, b, c) <= 0)
        return false;
    const double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    // A corner that is not convex, in the closed triangle, is where the boundary may enter it.
    const auto blocks = [&](int p) {
        if (p == b.prev || p == b.next)
            return false;
        const Node& m = nodes_[p];
        return m.x >= x0 && m.x <= x1 && m.y >= y0 && m.y <= y1 && InTriangle(a, b, c, m) &&
               Orient(nodes_[m.prev], m, nodes_[m.next]) <= 0;
    };
    if (!indexed_) {
        for (int p = c.next; p != b.prev; p = nodes_[p].next)
            if (blocks(p))
                return false;
        return true;
    }
    // Every corner in the triangle's box has a z value between those of the box's corners.
    const std::uint32_t minZ = ZOrder(x0, y0), maxZ = ZOrder(x1, y1);
    int down = b.prevZ, up = b.nextZ;
    while (down >= 0 && nodes_[down].z >= minZ && up >= 0 && nodes_[up].z <= maxZ) {
        if (blocks(down) || blocks(up))
            return false;
        down = nodes_[down].prevZ;
        up = nodes_[up].nextZ;
    }
    for (; down >= 0 && nodes_[down].z >= minZ; down = nodes_[down].prevZ)
        if (blocks(down))
            return false;
    for (; up >= 0 && nodes_[up].z <= maxZ; up = nodes_[up].nextZ)
        if (blocks(up))
            return false;
    return true;
}

bool EarClipper::Flat(int node) const {
    const Node& n = nodes_[node];
    return Orient(nodes_[n.prev], n, nodes_[n.next]) == 0;
}

void EarClipper::Remove(int node) {
    const Node& n = nodes_[node];
    nodes_[n.next].prev = n.prev;
    nodes_[n.prev].next = n.next;
    if (indexed_) {
        if (n.prevZ >= 0)
            nodes_[n.prevZ].nextZ = n.nextZ;
        if (n.nextZ >= 0)
            nodes_[n.nextZ].prevZ = n.prevZ;
    }
}

int EarClipper::DropFlatCorners(int start, int& size, std::vector<int>& out) {
    int p = start, end = start;
    bool again;
    do {
        again = false;
        const Node& node = nodes_[p];
        if (size > 3 && Orient(nodes_[node.prev], node, nodes_[node.next]) == 0) {
            out.push_back(nodes_[node.prev].corner);
            out.push_back(nodes_[node.next].corner);
            Remove(p);
            --size;
            p = end = node.prev;
            again = size > 3;
        } else {
            p = node.next;
        }
    } while (again || (p != end && size > 3));
    return end;
}

bool EarClipper::FindSplit(int start, int size, int& a, int& b) const {
    // Edge tests a polygon that is not simple may use up before the corners are cut one by one.
    long long budget = 4000000 + 400LL * size;
    int p = start;
    do {
        for (int q = nodes_[nodes_[p].next].next; q != nodes_[p].prev; q = nodes_[q].next) {
            if (nodes_[p].corner != nodes_[q].corner && IsValidDiagonal(p, q, budget)) {
                a = p;
                b = q;
                return true;
            }
            if (budget <= 0)
                return false;
        }
        p = nodes_[p].next;
    } while (p != start);
    return false;
}

bool EarClipper::IsValidDiagonal(int a, int b, long long& budget) const {
    const Node& na = nodes_[a];
    const Node& nb = nodes_[b];
    if (nodes_[na.next].corner == nb.corner || nodes_[na.prev].corner == nb.corner)
        return false;
    if (na.x == nb.x && na.y == nb.y) {
        // Two corners at one point, where the boundary touches itself: both must turn inwards.
        return Orient(nodes_[na.prev], na, nodes_[na.next]) < 0 &&
               Orient(nodes_[nb.prev], nb, nodes_[nb.next]) < 0 && !IntersectsRing(a, b, budget);
    }
    if (!LocallyInside(a, b) || !LocallyInside(b, a))
        return false;
    // Sectors facing each other along the diagonal's line.
    if (Orient(nodes_[na.prev], na, nodes_[nb.prev]) == 0 && Orient(na, nodes_[nb.prev], nb) == 0)
        return false;
    return !IntersectsRing(a, b, budget) && MiddleInside(a, b);
}

bool EarClipper::IntersectsRing(int a, int b, long long& budget) const {
    const int ca = nodes_[a].corner, cb = nodes_[b].corner;
    int p = a;
    do {
        const int q = nodes_[p].next;
        const int cp = nodes_[p].corner, cq = nodes_[q].corner;
        if (--budget <= 0)
            return true;
        if (cp != ca && cq != ca && cp != cb && cq != cb &&
            SegmentsMeet(nodes_[p], nodes_[q], nodes_[a], nodes_[b]))
            return true;
        p = q;
    } while (p != a);
    return false;
}

bool EarClipper::LocallyInside(int a, int b) const {
    const Node& n = nodes_[a];
    const Node& prev = nodes_[n.prev];
    const Node& next = nodes_[n.next];
    const Node& to = nodes_[b];
    if (Orient(prev, n, next) > 0)
        return Orient(n, to, next) <= 0 && Orient(n, prev, to) <= 0;
    return Orient(n, to, prev) > 0 || Orient(n, next, to) > 0;
}

bool EarClipper::MiddleInside(int a, int b) const {
    const double px = (nodes_[a].x + nodes_[b].x) / 2, py = (nodes_[a].y + nodes_[b].y) / 2;
    bool inside = false;
    int p = a;
    do {
        const Node& m = nodes_[p];
        const Node& q = nodes_[m.next];
        if ((m.y > py) != (q.y > py) && q.y != m.y && px < (q.x - m.x) * (py - m.y) / (q.y - m.y) + m.x)
            inside = !inside;
        p = m.next;
    } while (p != a);
    return inside;
}

int EarClipper::Split(int a, int b) {
    const int a2 = static_cast<int>(nodes_.size());
    const int b2 = a2 + 1;
    nodes_.push_back(nodes_[a]);
    nodes_.push_back(nodes_[b]);
    const int an = nodes_[a].next, bp = nodes_[b].prev;
    nodes_[a].next = b;
    nodes_[b].prev = a;
    nodes_[a2].next = an;
    nodes_[an].prev = a2;
    nodes_[b2].next = a2;
    nodes_[a2].prev = b2;
    nodes_[bp].next = b2;
    nodes_[b2].prev = bp;
    nodes_[a2].prevZ = nodes_[a2].nextZ = nodes_[b2].prevZ = nodes_[b2].nextZ = -1;
    return b2;
}

} // namespace shapecore
