#pragma once
// The volume the geodesic binding walks in: dense grids of the mesh volume at several levels of
// detail, one sparse voxel per octree leaf that the grids call inside or surface, the neighbour graph
// between those voxels, the voxels each bone passes through, and the per-bone shortest distances
// through the graph.

#include "meshtools/weightkit/binding/bind_interface.h"
#include "meshtools/weightkit/binding/bind_records.h"
#include "meshtools/weightkit/binding/voxel_grid.h"
#include "meshtools/weightkit/collision/octree.h"
#include "meshtools/weightkit/timer/bind_timer.h"

#include <map>
#include <set>
#include <vector>

namespace ZarnSDK::shapecoreBind {

struct SparseVoxel {
    std::uint8_t kind = 0; // 1 inside, 2 surface
    const Collision::Octant* leaf = nullptr;
    std::uint32_t index = 0;
    std::vector<SparseVoxel*> neighbours;
    std::vector<float> distances; // one per bone
};

// The voxels lie side by side in list order, so a set ordered by address is in list order too.
using VoxelList = std::vector<SparseVoxel>;
using VoxelSet = std::set<SparseVoxel*>;
using LeafMap = std::map<const Collision::Octant*, SparseVoxel*>;
using BoneVoxelSets = std::vector<VoxelSet>;

constexpr std::uint32_t kNoBone = 0xFFFFFFFFu;
using BonePair = std::pair<std::uint32_t, std::uint32_t>;

// Parent-child segments in child order, then the joints without children.
std::vector<BonePair> boneSegments(const BindSkeleton& skeleton);

// The cell of a grid side of `dim` cells of that size that holds the offset, clamped to the grid.
std::uint32_t cellOf(double offset, double cell, std::uint32_t dim);

// Levels for a resolution: 1 up to 1, else ceil(log2(res)) + 1.
unsigned levelCount(int resolution);

void computeVoxelGrids(IProgress* progress, const BindMesh& mesh, int resolution, bool interiorFlag,
                       std::vector<VoxelGrid>& grids, BindTimer& timer);
void extractSparseVoxels(const Collision::Octree& octree, const std::vector<VoxelGrid>& grids,
                         VoxelList& voxels, LeafMap& leaves);
void identifyBoneVoxels(IProgress* progress, VoxelList& voxels, const BindSkeleton& skeleton,
                        const Collision::Octree& octree, const LeafMap& leaves, BoneVoxelSets& bones);
void computeGeodesicDistances(IProgress* progress, VoxelList& voxels, const BoneVoxelSets& bones,
                              float boundaryFactor);

} // namespace ZarnSDK::shapecoreBind

// Collects the voxels of the leaves an octree walk reaches.
class VoxelExtractor : public OctreeLeafTraverser {
public:
    VoxelExtractor(const ZarnSDK::shapecoreBind::Collision::AABB& reference,
                   const std::vector<ZarnSDK::shapecoreBind::VoxelGrid>& grids,
                   std::vector<ZarnSDK::shapecoreBind::SparseVoxel>& voxels)
        : reference_(reference), grids_(grids), voxels_(voxels) {}
    bool enters(const ZarnSDK::shapecoreBind::Collision::Octant&) const override { return !grids_.empty(); }
    void visitLeaf(const ZarnSDK::shapecoreBind::Collision::Octant& leaf) override;

private:
    ZarnSDK::shapecoreBind::Collision::AABB reference_;
    const std::vector<ZarnSDK::shapecoreBind::VoxelGrid>& grids_;
    std::vector<ZarnSDK::shapecoreBind::SparseVoxel>& voxels_;
};

// The voxels of the leaves that a point, box or segment touches.
template <typename T>
class VoxelIntersector : public OctreeLeafTraverser {
public:
    VoxelIntersector(const T& query, const ZarnSDK::shapecoreBind::LeafMap& leaves,
                     ZarnSDK::shapecoreBind::VoxelSet& found)
        : query_(query), leaves_(leaves), found_(found) {}
    bool enters(const ZarnSDK::shapecoreBind::Collision::Octant& octant) const override {
        namespace C = ZarnSDK::shapecoreBind::Collision;
        if constexpr (std::is_same_v<T, C::Point>)
            return octant.box().contains(query_);
        else if constexpr (std::is_same_v<T, C::AABB>)
            return octant.box().overlaps(query_);
        else
            return C::overlaps(query_, octant.box());
    }
    void visitLeaf(const ZarnSDK::shapecoreBind::Collision::Octant& leaf) override {
        const auto it = leaves_.find(&leaf);
        if (it != leaves_.end() && it->second->kind != 0)
            found_.insert(it->second);
    }

private:
    const T& query_;
    const ZarnSDK::shapecoreBind::LeafMap& leaves_;
    ZarnSDK::shapecoreBind::VoxelSet& found_;
};
