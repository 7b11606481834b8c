/*
 * Turns a mesh and a skeleton into per-bone path lengths through the mesh volume. The steps build
 * on each other: the grids are filled first, an octree walk then picks the voxels and links them,
 * the bones mark their starting voxels, and a search spreads distances from there. Voxels refer to
 * one another and to octree leaves by raw pointer, so after extraction the voxel list must not
 * grow or move, and the octree must stay alive and unchanged.
 */
#include "meshtools/weightkit/binding/sparse_voxels.h"

#include "meshtools/weightkit/binding/weight_lists.h"
#include "meshtools/weightkit/voxelizer/voxelizer.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <deque>

namespace ZarnSDK::shapecoreBind {

namespace C = Collision;

// A chain of joints 0, 1, 2 gives (0, 1), (1, 2) and then (2, kNoBone). A lone joint with neither
// parent nor children still gets an entry, as a single point.
std::vector<BonePair> boneSegments(const BindSkeleton& skeleton) {
    const int n = skeleton.jointCount();
    std::vector<BonePair> pairs;
    std::vector<bool> parent(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        const int p = skeleton.parentIndex(i);
        if (p != -1) {
            pairs.emplace_back(std::uint32_t(p), std::uint32_t(i));
            parent[size_t(p)] = true;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!parent[size_t(i)])
            pairs.emplace_back(std::uint32_t(i), kNoBone);
    }
    return pairs;
}

unsigned levelCount(int resolution) {
    // For 64, 63 takes 6 bits, which gives 7 levels with sides 1, 2, 4 and so on up to 64. For 5,
    // 4 takes 3 bits, which gives 4 levels.
    return resolution <= 1 ? 1u : unsigned(std::bit_width(unsigned(resolution - 1))) + 1u;
}

namespace {

void Merge(const VoxelBitGrid& bits, VoxelGrid& grid, std::uint8_t value) {
    const long n = static_cast<long>(grid.cells.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    for (long i = 0; i < n; ++i) {
        // A cell that already has a value keeps it, so the order of merges decides which value
        // wins.
        if (grid.cells[size_t(i)] == 0 && bits.test(size_t(i)))
            grid.cells[size_t(i)] = value;
    }
}

} // namespace

std::uint32_t cellOf(double offset, double cell, std::uint32_t dim) {
    const double q = std::trunc(offset / cell);
    // The range is tested while q is still a double, because converting an out-of-range double to
    // an unsigned integer is undefined. An offset on the far face, say 64 with cell size 1 and dim
    // 64, gives 64 here and is pulled back to cell 63 below.
    const std::uint32_t i = q <= 0.0 ? 0u : q >= double(dim) ? dim : std::uint32_t(q);
    return std::min(i, dim - 1);
}

namespace {

void Downsample(const VoxelGrid& fine, VoxelGrid& coarse, const C::AABB& reference) {
    coarse = VoxelGrid(fine.dimX / 2, fine.dimY / 2, fine.dimZ / 2);
    if (coarse.cells.empty())
        return;
    const C::Point extent = reference.hi - reference.lo;
    const C::Point coarseCell = extent / C::Point(coarse.dimX, coarse.dimY, coarse.dimZ);
    const C::Point fineCell = extent / C::Point(fine.dimX, fine.dimY, fine.dimZ);
    const C::Point h = fineCell / 2.0;
    const long n = static_cast<long>(coarse.cells.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    for (long i = 0; i < n; ++i) {
        const std::uint32_t x = std::uint32_t(i) % coarse.dimX;
        const std::uint32_t y = (std::uint32_t(i) / coarse.dimX) % coarse.dimY;
        const std::uint32_t z = std::uint32_t(i) / (coarse.dimX * coarse.dimY);
        const C::Point centre = reference.lo + (C::Point(x, y, z) + 0.5) * coarseCell;
        // The eight samples are the centres of the fine cells within this coarse cell. Along one
        // axis with fine cells of size 1, coarse cell 0 has its centre at 1 and h is 0.5, so the
        // samples at 0.5 and 1.5 fall in fine cells 0 and 1.
        for (int s = 0; s < 8; ++s) {
            const C::Point sample =
                centre + C::Point(s & 1 ? h.x : -h.x, s & 2 ? h.y : -h.y, s & 4 ? h.z : -h.z);
            const auto at = fine.index(cellOf(sample.x - reference.lo.x, fineCell.x, fine.dimX),
                                       cellOf(sample.y - reference.lo.y, fineCell.y, fine.dimY),
                                       cellOf(sample.z - reference.lo.z, fineCell.z, fine.dimZ));
            if (fine.cells[at] != 0) {
                // One filled fine cell is enough, and a surface value of 2 also becomes 1 here, so
                // the surface mark exists in the finest grid only.
                coarse.cells[size_t(i)] = 1;
                break;
            }
        }
    }
}

} // namespace

void computeVoxelGrids(IProgress* progress, const BindMesh& mesh, int resolution, bool interiorFlag,
                       std::vector<VoxelGrid>& grids, BindTimer& timer) {
    grids.clear();
    const unsigned levels = levelCount(resolution);
    grids.resize(levels);
    const auto res = std::uint32_t(std::max(resolution, 0));
    VoxelGrid& finest = grids.back();
    finest = VoxelGrid(res, res, res);
    VoxelBitGrid bits(res, res, res);
    {
        ScopedStep step(timer, "    Voxelizing volume boundary");
        // Cancelling skips the work but not the merges or progress updates. The list keeps its
        // full number of levels, and coarse grids that were not computed stay empty.
        if (!progress->isCancelled())
            voxelizeBoundary(progress, mesh, bits);
        // The surface is merged before the interior, so a cell set in both passes stays 2.
        Merge(bits, finest, 2);
    }
    progress->update(1);
    {
        ScopedStep step(timer, "    Voxelizing internal volume");
        if (!progress->isCancelled())
            voxelizeInterior(progress, mesh, bits, interiorFlag, 0.2f);
        Merge(bits, finest, 1);
    }
    progress->update(2);
    {
        ScopedStep step(timer, "    Computing LODs");
        if (!progress->isCancelled()) {
            // Runs from the second finest level down to level 0, as each grid is made from the one
            // just above it.
            for (int i = int(levels) - 2; i >= 0; --i)
                Downsample(grids[size_t(i) + 1], grids[size_t(i)], mesh.bounds);
        }
    }
    progress->update(3);
}

void extractSparseVoxels(const C::Octree& octree, const std::vector<VoxelGrid>& grids, VoxelList& voxels,
                         LeafMap& leaves) {
    voxels.clear();
    leaves.clear();
    if (octree.elementCount() == 0 || octree.isLeaf() || grids.empty())
        return;
    VoxelExtractor extractor(octree.box(), grids, voxels);
    octree.accept(extractor);
    // Addresses are taken only once the walk is over, since appending voxels during it can move
    // those already in the list.
    for (SparseVoxel& v : voxels)
        leaves.emplace(v.leaf, &v);
    const VoxelGrid& finest = grids.back();
    // Half a finest cell, by which each leaf box is grown so that leaves sharing a face, edge or
    // corner overlap clearly despite rounding.
    const C::Point h =
        (octree.box().hi - octree.box().lo) / C::Point(finest.dimX, finest.dimY, finest.dimZ) / 2.0;
    const long n = static_cast<long>(voxels.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    for (long i = 0; i < n; ++i) {
        SparseVoxel& v = voxels[size_t(i)];
        const C::AABB grown(v.leaf->box().lo - h, v.leaf->box().hi + h);
        VoxelSet found;
        VoxelIntersector<C::AABB> intersector(grown, leaves, found);
        octree.accept(intersector);
        // The grown box also meets the voxel's own leaf, so the voxel is taken out of its own
        // neighbours.
        found.erase(&v);
        v.neighbours.assign(found.begin(), found.end());
    }
}

void identifyBoneVoxels(IProgress* progress, VoxelList&, const BindSkeleton& skeleton,
                        const C::Octree& octree, const LeafMap& leaves, BoneVoxelSets& bones) {
    bones.clear();
    const auto pairs = boneSegments(skeleton);
    if (pairs.empty())
        return;
    progress->begin("Identifying Bone Voxels ... ", std::uint32_t(pairs.size()), 0);
    // Sets are indexed by the parent joint of a segment. If joint 1 has children 2 and 3, both
    // segments add to bones[1], while a joint without children adds the voxels at its own
    // position.
    bones.resize(size_t(skeleton.jointCount()));
    for (size_t k = 0; k < pairs.size(); ++k) {
        const auto [a, b] = pairs[k];
        if (b == kNoBone) {
            const C::Point at = skeleton.position(int(a));
            VoxelIntersector<C::Point> intersector(at, leaves, bones[a]);
            octree.accept(intersector);
        } else {
            const C::Segment segment(skeleton.position(int(a)), skeleton.position(int(b)));
            VoxelIntersector<C::Segment> intersector(segment, leaves, bones[a]);
            octree.accept(intersector);
        }
        progress->update(std::uint32_t(k));
    }
    progress->update(std::uint32_t(pairs.size()));
    progress->end();
}

void computeGeodesicDistances(IProgress* progress, VoxelList& voxels, const BoneVoxelSets& bones,
                              float boundaryFactor) {
    if (bones.empty())
        return;
    std::vector<Point3> centres(voxels.size());
    for (size_t k = 0; k < voxels.size(); ++k) {
        SparseVoxel& v = voxels[k];
        // FLT_MAX stays in place for voxels that a bone cannot reach, and for a bone without
        // starting voxels.
        v.distances.assign(bones.size(), FLT_MAX);
        v.index = std::uint32_t(k);
        const C::Point c = v.leaf->box().centre();
        centres[k] = Point3(c.x, c.y, c.z);
    }
    progress->begin("Computing Geodesic Distances ... ", std::uint32_t(bones.size()), 0);
    const long n = static_cast<long>(bones.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    // Threads share the voxels without locks because each bone writes only its own slot of every
    // distances list.
    for (long b = 0; b < n; ++b) {
        const VoxelSet& sources = bones[size_t(b)];
        if (sources.empty())
            continue;
        std::deque<SparseVoxel*> queue;
        for (SparseVoxel* v : sources) {
            v->distances[size_t(b)] = 0.0f;
            queue.push_back(v);
        }
        // The queue is first in, first out and not sorted by distance, so a voxel may be queued
        // again whenever a shorter path to it turns up. Its distance is read when it leaves the
        // queue, which picks up improvements made while it waited.
        while (!queue.empty()) {
            SparseVoxel* c = queue.front();
            queue.pop_front();
            const float here = c->distances[size_t(b)];
            const Point3& from = centres[c->index];
            for (SparseVoxel* next : c->neighbours) {
                if (next->kind == 0)
                    continue;
                float step = (centres[next->index] - from).Length();
                // Entering a surface voxel costs more, so with a factor of 4 a step of length 2
                // counts as 8. Stepping from the surface to an inside voxel costs the plain
                // length.
                if (next->kind == 2)
                    step *= boundaryFactor;
                const float candidate = here + step;
                // An equal distance does not queue the voxel again, which lets the search come to
                // rest although neighbours link back to each other.
                if (!(candidate >= next->distances[size_t(b)])) {
                    next->distances[size_t(b)] = candidate;
                    queue.push_back(next);
                }
            }
        }
        progress->update(std::uint32_t(b));
    }
    progress->update(std::uint32_t(bones.size()));
    progress->end();
}

} // namespace ZarnSDK::shapecoreBind

// The leaf's depth selects the grid: with a resolution of 64, a leaf at depth 3 reads the grid of
// side 8. Leaves deeper than the finest grid yield no voxel.
void VoxelExtractor::visitLeaf(const ZarnSDK::shapecoreBind::Collision::Octant& leaf) {
    if (leaf.depth() >= grids_.size())
        return;
    const ZarnSDK::shapecoreBind::VoxelGrid& grid = grids_[leaf.depth()];
    if (grid.cells.empty())
        return;
    const ZarnSDK::shapecoreBind::Collision::Point extent = reference_.hi - reference_.lo;
    // The centre is looked up rather than a corner, as a corner lies on a cell border where
    // rounding could pick the cell next door.
    const ZarnSDK::shapecoreBind::Collision::Point centre = leaf.box().centre() - reference_.lo;
    const auto x = ZarnSDK::shapecoreBind::cellOf(centre.x, extent.x / grid.dimX, grid.dimX);
    const auto y = ZarnSDK::shapecoreBind::cellOf(centre.y, extent.y / grid.dimY, grid.dimY);
    const auto z = ZarnSDK::shapecoreBind::cellOf(centre.z, extent.z / grid.dimZ, grid.dimZ);
    const std::uint8_t value = grid.cells[grid.index(x, y, z)];
    if (value == 0)
        return;
    ZarnSDK::shapecoreBind::SparseVoxel voxel;
    voxel.kind = value;
    voxel.leaf = &leaf;
    voxels_.push_back(std::move(voxel));
}
