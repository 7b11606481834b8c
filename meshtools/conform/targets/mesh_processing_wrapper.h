#pragma once
// The Conform modifier's target engine: every target node's mesh in world space in one ray-tracing
// scene, answering the first hit of a ray and the closest point on any target. Updates, commits and
// invalidations run alone; between a commit and the next update the queries may run on many threads.

#include "meshtools/conform/targets/node_entry.h"

#include <vector>

class MeshProcessingWrapper {
public:
    MeshProcessingWrapper();
    ~MeshProcessingWrapper();
    MeshProcessingWrapper(const MeshProcessingWrapper&) = delete;
    MeshProcessingWrapper& operator=(const MeshProcessingWrapper&) = delete;

    // Brings the entries in line with the (non-null) nodes at t, narrowing `valid` to what was used.
    // False when no entry remains.
    bool Update(const std::vector<INode*>& nodes, TimeValue t, Interval& valid, bool needClosest,
                bool betterNormals);
    void Commit();
    // The first hit along the ray (the direction is not normalised: t is in its units).
    bool Intersect(const Point3& origin, const Point3& direction, float& t, Point3& normal,
                   bool betterNormals) const;
    // The closest point on all targets: its distance, the normal there and the unit direction to it.
    bool FindClosest(int vertex, const Point3& p, bool useHint, const Point3& hint, bool betterNormals,
                     float& distance, Point3& normal, Point3& direction) const;
    void PrepareClosest();
    void InvalidateAll();

    int NumEntries() const { return static_cast<int>(entries_.size()); }
    const NodeEntry& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    RTCScene Scene() const { return scene_; }

private:
    std::vector<NodeEntry> entries_;
    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
};
