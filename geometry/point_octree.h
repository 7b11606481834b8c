#pragma once
// Radius queries over a caller's array of points. The octree stores indices only and reads the points
// through the caller's array, which must stay alive and unchanged while the octree exists.

#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

#include <cstdint>
#include <memory>

class SHAPECORE_EXPORT Point3Octree {
public:
    // Nodes holding 40 points or more split while their depth is at most depthLimit (capped, so that
    // many identical points end in a leaf instead of an endless chain of one-child nodes).
    Point3Octree(const Point3* points, int count, int depthLimit);
    Point3Octree(Point3Octree&& other) noexcept;
    Point3Octree& operator=(Point3Octree&& other) noexcept;
    Point3Octree(const Point3Octree&) = delete;
    Point3Octree& operator=(const Point3Octree&) = delete;
    ~Point3Octree();

    // Replaces `out` with the indices of the points strictly closer than radius to p, in octant order
    // and partition order within a leaf.
    void LookUp(const Point3& p, float radius, std::unique_ptr<std::uint64_t[]>& out,
                std::uint64_t& count) const;

    static constexpr int kMaxDepthLimit = 32;

private:
    struct Tree;
    std::unique_ptr<Tree> m_tree;
};
