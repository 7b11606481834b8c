#pragma once
// A spatial subdivision of triangles, segments and points: every octant that holds an element is
// split down to the depth limit, empty ones only down to the minimum depth. Built once, then only
// walked (by many threads at once if need be).

#include "meshtools/weightkit/collision/geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZarnSDK::shapecoreBind::Collision {

class IOctreeElement {
public:
    virtual ~IOctreeElement() = default;
    virtual bool intersects(const AABB& box) const = 0;
};

template <typename T>
class OctreeElement final : public IOctreeElement {
public:
    explicit OctreeElement(const T& value) : value(value) {}
    bool intersects(const AABB& box) const override {
        if constexpr (std::is_same_v<T, Point>)
            return box.contains(value);
        else
            return overlaps(value, box);
    }
    T value;
};

// A triangle keeps its box: boxes apart rule out most octants before the exact test.
template <>
class OctreeElement<Triangle> final : public IOctreeElement {
public:
    explicit OctreeElement(const Triangle& value) : value(value), bounds(fromTriangle(value)) {}
    bool intersects(const AABB& box) const override { return bounds.overlaps(box) && overlaps(value, box); }
    Triangle value;
    AABB bounds;
};

class Octant;

class IOctreeConstVisitor {
public:
    virtual ~IOctreeConstVisitor() = default;
    virtual void visit(const Octant& octant) = 0;
};

class Octant {
public:
    Octant(const AABB& box, std::uint8_t depth);
    virtual ~Octant();
    Octant(const Octant&) = delete;
    Octant& operator=(const Octant&) = delete;

    void accept(IOctreeConstVisitor& visitor) const { visitor.visit(*this); }
    void subdivide(unsigned minDepth, unsigned limitDepth);

    const AABB& box() const { return box_; }
    std::uint8_t depth() const { return depth_; }
    bool isLeaf() const { return children_.empty(); }
    const std::vector<std::unique_ptr<Octant>>& children() const { return children_; }
    const std::vector<IOctreeElement*>& elements() const { return elements_; }

protected:
    void split();

    AABB box_;
    std::uint8_t depth_;
    std::vector<std::unique_ptr<Octant>> children_;
    std::vector<IOctreeElement*> elements_;
};

class Octree : public Octant {
public:
    Octree();
    ~Octree() override;

    // Clears the tree first.
    void setBounds(const AABB& box);
    // Null is ignored.
    void insert(std::unique_ptr<IOctreeElement> element);
    void build(unsigned minDepth, unsigned maxDepth);
    void clear();
    size_t elementCount() const { return owned_.size(); }

private:
    std::vector<std::unique_ptr<IOctreeElement>> owned_;
};

} // namespace ZarnSDK::shapecoreBind::Collision

// Walks the leaves that `enters` lets it reach, depth first in child order.
class OctreeLeafTraverser : public ZarnSDK::shapecoreBind::Collision::IOctreeConstVisitor {
public:
    void visit(const ZarnSDK::shapecoreBind::Collision::Octant& octant) override;
    virtual bool enters(const ZarnSDK::shapecoreBind::Collision::Octant& octant) const = 0;
    virtual void visitLeaf(const ZarnSDK::shapecoreBind::Collision::Octant& leaf) = 0;
};
