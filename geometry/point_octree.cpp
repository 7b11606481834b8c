/*
 * Builds an octree over a point array by reordering one shared index array, then answers radius
 * queries by walking it. The constructor fills in the root and Subdivide recursively partitions
 * its index range into octants; LookUp hands a query box to Visit, which prunes nodes and tests
 * points in the leaves. Nodes do not store their boxes: building and searching both derive them
 * from the root box through OctantBox, so the two must keep splitting alike.
 */
#include "geometry/point_octree.h"

#include "geometry/box3.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace {

constexpr std::uint64_t kLeafSize = 40;

// Covers indices[first, first + count). The children's ranges tile the parent's, and an empty
// octant has a null child.
struct Node {
    std::array<std::unique_ptr<Node>, 8> children;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    bool hasChildren = false;
};

// Half of `box` for octant i: upper x for bit value 4, upper y for 2, upper z for 1.
Box3 OctantBox(const Box3& box, int i) {
    // Must stay the same centre that Subdivide splits at, or points would fall outside their
    // node's box and be missed.
    const Point3 c = (box.pmin + box.pmax) * 0.5f;
    Box3 b = box;
    for (int axis = 0; axis < 3; ++axis) {
        // Octant 5 is binary 101: upper x, lower y, upper z.
        const bool upper = (i >> (2 - axis)) & 1;
        (upper ? b.pmin : b.pmax)[axis] = c[axis];
    }
    return b;
}

} // namespace

struct Point3Octree::Tree {
    Node root;
    Box3 box;
    int depthLimit = 0;
    // A permutation of 0 to n - 1; partitioning reorders it and leaves the caller's points alone.
    std::vector<std::uint64_t> indices;
    const Point3* points = nullptr;

    // Two-ended swap partition of [first, first + count) by coordinate `axis` below `centre`;
    // returns the size of the lower part.
    std::uint64_t Partition(std::uint64_t first, std::uint64_t count, int axis, float centre) {
        std::uint64_t lo = first, hi = first + count;
        while (true) {
            while (lo < hi && points[indices[lo]][axis] < centre)
                ++lo;
            // Negating the same comparison sends values equal to the centre, and NaN, to the upper
            // part. With centre 4, coordinates 5, 1, 7, 2 become 2, 1, 7, 5 and the result is 2.
            while (lo < hi && !(points[indices[hi - 1]][axis] < centre))
                --hi;
            if (lo >= hi)
                break;
            std::swap(indices[lo], indices[hi - 1]);
            ++lo;
            --hi;
        }
        return lo - first;
    }

    void Subdivide(Node& node, int depth, const Box3& b) {
        // The root has depth 0, so a depthLimit of 0 still allows one split and a negative one
        // allows none.
        if (depth > depthLimit || node.count < kLeafSize)
            return;
        const Point3 c = (b.pmin + b.pmax) * 0.5f;
        // Ranges of the eight octants, split by x, then y, then z.
        std::array<std::uint64_t, 9> bounds{};
        bounds[0] = node.first;
        bounds[8] = node.first + node.count;
        // Each pass splits the ranges fixed by the pass before. If 60 of 100 root points lie below
        // c.x, bounds[4] is 60, and the y pass then splits 0 to 60 and 60 to 100.
        bounds[4] = bounds[0] + Partition(bounds[0], bounds[8] - bounds[0], 0, c.x);
        for (int h = 0; h < 8; h += 4)
            bounds[h + 2] = bounds[h] + Partition(bounds[h], bounds[h + 4] - bounds[h], 1, c.y);
        for (int q = 0; q < 8; q += 2)
            bounds[q + 1] = bounds[q] + Partition(bounds[q], bounds[q + 2] - bounds[q], 2, c.z);
        for (int i = 0; i < 8; ++i) {
            if (bounds[i + 1] == bounds[i])
                continue;
            auto child = std::make_unique<Node>();
            child->first = bounds[i];
            child->count = bounds[i + 1] - bounds[i];
            // The recursion reorders indices only inside the child's range, so the remaining
            // bounds stay valid.
            Subdivide(*child, depth + 1, OctantBox(b, i));
            node.children[i] = std::move(child);
            node.hasChildren = true;
        }
    }

    void Visit(const Node& node, const Box3& b, const Box3& query, const Point3& p, float r2,
               std::vector<std::uint64_t>& hits) const {
        // Boxes that merely touch are still visited.
        for (int axis = 0; axis < 3; ++axis)
            if (query.pmin[axis] > b.pmax[axis] || b.pmin[axis] > query.pmax[axis])
                return;
        if (node.hasChildren) {
            for (int i = 0; i < 8; ++i)
                if (node.children[i])
                    Visit(*node.children[i], OctantBox(b, i), query, p, r2, hits);
            return;
        }
        for (std::uint64_t k = node.first; k < node.first + node.count; ++k) {
            const Point3 d = points[indices[k]] - p;
            if ((d.y * d.y + d.x * d.x) + d.z * d.z < r2)
                hits.push_back(indices[k]);
        }
    }
};

Point3Octree::Point3Octree(const Point3* points, int count, int depthLimit)
    : m_tree(std::make_unique<Tree>()) {
    Tree& t = *m_tree;
    // A null array or a negative count gives an empty tree.
    const int n = points ? std::max(count, 0) : 0;
    t.points = points;
    t.depthLimit = std::min(depthLimit, kMaxDepthLimit);
    t.box.IncludePoints(points, n);
    t.indices.resize(static_cast<std::size_t>(n));
    std::iota(t.indices.begin(), t.indices.end(), std::uint64_t(0));
    t.root.count = static_cast<std::uint64_t>(n);
    // Must come last: it reads the points, indices, box, depth limit and root count set above.
    t.Subdivide(t.root, 0, t.box);
}

// Defaulted here, where Tree is complete, because unique_ptr needs the full type to delete it.
Point3Octree::Point3Octree(Point3Octree&& other) noexcept = default;
Point3Octree& Point3Octree::operator=(Point3Octree&& other) noexcept = default;
Point3Octree::~Point3Octree() = default;

void Point3Octree::LookUp(const Point3& p, float radius, std::unique_ptr<std::uint64_t[]>& out,
                          std::uint64_t& count) const {
    std::vector<std::uint64_t> hits;
    // m_tree is null after the octree has been moved from.
    if (m_tree && m_tree->root.count > 0) {
        const Point3 r(radius, radius, radius);
        m_tree->Visit(m_tree->root, m_tree->box, Box3(p - r, p + r), p, radius * radius, hits);
    }
    // With no hits, out still receives a non-null array of length zero.
    out = std::make_unique<std::uint64_t[]>(hits.size());
    std::copy(hits.begin(), hits.end(), out.get());
    count = hits.size();
}
