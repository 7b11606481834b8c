#pragma once
// Ear clipping of one polygon in its own plane, for the engine's non-convex subdomains. The corners
// stay in a ring; from 80 corners on, the corners an ear must not hold are looked up through a z-order
// index of the corners, so that an ear test reads only the corners near its triangle. Orientations are
// decided exactly, so a simple polygon's triangles cover it exactly once, whatever its shape. Input
// that is not simple (touching or crossing edges, repeated corners, corners that are not finite) still
// gets n - 3 diagonals that do not cross one another.

#include <cstdint>
#include <vector>

namespace shapecore {

class EarClipper {
public:
    // Appends the n - 3 diagonals of the polygon whose corner k is (xy[2k], xy[2k + 1]) to `out`, as
    // pairs of corner positions. The corners may run either way round.
    void Run(const double* xy, int n, std::vector<int>& out);

private:
    struct Node {
        double x, y;
        std::uint32_t z;
        int corner;
        int prev, next;
        int prevZ, nextZ;
    };
    struct Ring {
        int start;
        int size;
    };

    // Twice the signed area of abc, positive when a, b and c turn counter-clockwise; its sign is
    // exact. Within the run's box, a value beyond filter_ needs no second look.
    double Orient(const Node& a, const Node& b, const Node& c) const {
        const double l = (b.x - a.x) * (c.y - a.y), r = (b.y - a.y) * (c.x - a.x);
        const double det = l - r;
        if (det > filter_ || det < -filter_)
            return det;
        // Both products of exact zeros: along a line of the axes.
        return l == 0 && r == 0 ? 0 : OrientNear(a, b, c);
    }
    double OrientNear(const Node& a, const Node& b, const Node& c) const;
    // p in the closed counter-clockwise triangle abc.
    bool InTriangle(const Node& a, const Node& b, const Node& c, const Node& p) const {
        return Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0;
    }
    // The segments p1q1 and p2q2 cross or touch.
    bool SegmentsMeet(const Node& p1, const Node& q1, const Node& p2, const Node& q2) const;

    void ClipRing(Ring ring, std::vector<int>& out);
    // Indexes the ring's nodes by z order; returns the start's node, which may have moved.
    int IndexRing(int start);
    std::uint32_t ZOrder(double x, double y) const;
    // Through the ring, or through the z-order index when the ring keeps one.
    bool IsEar(int ear) const;
    // The corner lies on the line of its neighbours.
    bool Flat(int node) const;
    void Remove(int node);
    // Clips every corner that lies on the line of its neighbours, while more than three are left.
    int DropFlatCorners(int start, int& size, std::vector<int>& out);
    // A diagonal that splits the ring into two, found within a bounded amount of work; false when none.
    bool FindSplit(int start, int size, int& a, int& b) const;
    bool IsValidDiagonal(int a, int b, long long& budget) const;
    bool IntersectsRing(int a, int b, long long& budget) const;
    bool LocallyInside(int a, int b) const;
    bool MiddleInside(int a, int b) const;
    // Cuts the ring at the diagonal a-b; returns the node that starts the second ring.
    int Split(int a, int b);

    std::vector<Node> nodes_;
    std::vector<Ring> pending_;
    std::vector<std::uint64_t> keys_;
    std::vector<Node> moved_;
    std::vector<int> renumber_;
    double minX_ = 0, minY_ = 0, scale_ = 0;
    double filter_ = 0;
    bool indexed_ = false;
};

} // namespace shapecore
