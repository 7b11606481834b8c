#include "meshtools/weightkit/collision/octree.h"

#include <tbb/parallel_for.h>

namespace ZarnSDK::shapecoreBind::Collision {

Octant::Octant(const AABB& box, std::uint8_t depth) : box_(box), depth_(depth) {
    box_.inflateFlatAxes();
}

Octant::~Octant() = default;

void Octant::split() {
    const Point lo = box_.lo, hi = box_.hi;
    const Point c = (lo + hi) / 2.0;
    children_.reserve(8);
    // Bit 0 of the index picks the upper half in x, bit 1 in y, bit 2 in z; halves meet at the centre.
    for (int i = 0; i < 8; ++i) {
        Point a, b;
        for (int axis = 0; axis < 3; ++axis) {
            const bool upper = (i >> axis) & 1;
            a[axis] = upper ? c[axis] : lo[axis];
            b[axis] = upper ? hi[axis] : c[axis];
        }
        children_.push_back(std::make_unique<Octant>(AABB(a, b), static_cast<std::uint8_t>(depth_ + 1)));
    }
}

void Octant::subdivide(unsigned minDepth, unsigned limitDepth) {
    if (depth_ >= limitDepth)
        return;
    split();
    // Each child takes the elements that meet it, in their order, then splits on: the children share
    // nothing, so a large octant's children are made on several threads with the same result.
    const auto fill = [&](Octant& child) {
        for (IOctreeElement* e : elements_) {
            if (e->intersects(child.box_))
                child.elements_.push_back(e);
        }
        if (!child.elements_.empty() || child.depth_ < minDepth)
            child.subdivide(minDepth, limitDepth);
    };
    constexpr size_t kParallelElements = 4096;
    if (elements_.size() >= kParallelElements)
        tbb::parallel_for(size_t(0), children_.size(), [&](size_t i) { fill(*children_[i]); });
    else
        for (auto& child : children_)
            fill(*child);
    elements_.clear();
    elements_.shrink_to_fit();
}

Octree::Octree() : Octant(AABB::empty, 0) {}
Octree::~Octree() {
    clear();
}

void Octree::setBounds(const AABB& box) {
    clear();
    box_ = box;
    box_.inflateFlatAxes();
}

void Octree::insert(std::unique_ptr<IOctreeElement> element) {
    if (!element)
        return;
    elements_.push_back(element.get());
    owned_.push_back(std::move(element));
}

void Octree::build(unsigned minDepth, unsigned maxDepth) {
    children_.clear();
    subdivide(minDepth, maxDepth);
}

void Octree::clear() {
    children_.clear();
    elements_.clear();
    owned_.clear();
}

} // namespace ZarnSDK::shapecoreBind::Collision

void OctreeLeafTraverser::visit(const ZarnSDK::shapecoreBind::Collision::Octant& octant) {
    if (!enters(octant))
        return;
    if (octant.isLeaf()) {
        visitLeaf(octant);
        return;
    }
    for (const auto& child : octant.children())
        child->accept(*this);
}
