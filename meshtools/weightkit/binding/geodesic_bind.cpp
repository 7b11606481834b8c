/*
 * Binds a mesh to a skeleton by measuring how far each bone is through the voxels of the model.
 * Triangles and bones go into one octree, voxel grids and that octree give the sparse voxels, and
 * each voxel receives a distance per bone. A vertex then turns the distances of the voxel it lies
 * in into weights, which are smoothed along mesh edges and cut to the influence limit. Up to the
 * cut, the lists are dense, with entry b belonging to bone b, and the smoothing depends on that.
 * Bind runs the stages in this order, since each reads what earlier ones produced.
 */
#include "meshtools/weightkit/binding/strategies.h"
#include "meshtools/weightkit/binding/weight_lists.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <sstream>

namespace ZarnSDK::shapecoreBind {

namespace C = Collision;

// Rounds up to a power of two: 100 becomes 128 and 128 stays, while 1 or 2000 gives 0.
int usableResolution(int requested) {
    if (requested < 2 || requested > 1024)
        return 0;
    return int(std::bit_ceil(unsigned(requested)));
}

int smoothingPasses(int resolution) {
    static constexpr int table[] = {4, 4, 3, 2, 2};
    // The base-2 logarithm, rounded up, picks the entry: 64 gives 6 and so entry 0, four passes;
    // 256 gives 8 and entry 2, three passes; 512 and above get two.
    const int n = resolution > 1 ? int(std::bit_width(unsigned(resolution - 1))) : 0;
    return table[std::clamp(n - 6, 0, 4)];
}

namespace Algorithm {

namespace {

// The joint whose bone lies nearest to p: its segments to its children, or its own position.
std::uint32_t NearestBone(const C::Point& p, const BindSkeleton& skeleton,
                          const std::vector<BonePair>& pairs) {
    double best = std::numeric_limits<double>::infinity();
    std::uint32_t bone = 0;
    for (const auto& [a, b] : pairs) {
        const double d = b == kNoBone
                             ? glm::length(p - skeleton.position(int(a)))
                             : C::Segment(skeleton.position(int(a)), skeleton.position(int(b))).distanceTo(p);
        // The strict comparison leaves a tie with the earlier pair; without pairs the answer stays
        // 0.
        if (d < best) {
            best = d;
            bone = a;
        }
    }
    return bone;
}

std::vector<BoneWeight> OneBone(std::uint32_t boneCount, std::uint32_t bone) {
    // Zeros are stored too, because smoothWeights reads its neighbours by bone index and passes
    // over a list shorter than boneCount.
    std::vector<BoneWeight> list(boneCount);
    for (std::uint32_t b = 0; b < boneCount; ++b)
        list[b] = {b, b == bone ? 1.0 : 0.0};
    return list;
}

} // namespace

void buildOctree(IProgress* progress, const BindMesh& mesh, const BindSkeleton& skeleton, int resolution,
                 C::Octree& octree) {
    octree.setBounds(mesh.bounds);
    progress->begin("Computing Octree ... ", std::uint32_t(mesh.triangles.size()), 0);
    for (const auto& t : mesh.triangles) {
        octree.insert(std::make_unique<C::OctreeElement<C::Triangle>>(
            C::Triangle(widen(mesh.vertices[t.a].position), widen(mesh.vertices[t.b].position),
                        widen(mesh.vertices[t.c].position))));
        progress->update(0);
        if (progress->isCancelled())
            return;
    }
    progress->update(std::uint32_t(mesh.triangles.size()));
    const auto pairs = boneSegments(skeleton);
    progress->setRange(std::uint32_t(pairs.size()), 0);
    for (const auto& [a, b] : pairs) {
        if (b == kNoBone)
            octree.insert(std::make_unique<C::OctreeElement<C::Point>>(skeleton.position(int(a))));
        else
            octree.insert(std::make_unique<C::OctreeElement<C::Segment>>(
                C::Segment(skeleton.position(int(a)), skeleton.position(int(b)))));
        progress->update(0);
        if (progress->isCancelled())
            return;
    }
    // One level for each halving of the box: 128 gives bit_width(127) = 7, and seven halvings make
    // 128 cells along an edge.
    const unsigned depth = resolution <= 1 ? 0u : unsigned(std::bit_width(unsigned(resolution - 1)));
    octree.build(0, depth);
    progress->update(std::uint32_t(pairs.size()));
    progress->end();
}

void computeWeights(const C::Octree& octree, const BindMesh& mesh, const BindSkeleton& skeleton,
                    const LeafMap& leaves, std::uint32_t boneCount, double exponent, WeightLists& weights) {
    weights.clear();
    // Leaves weights without any list, which smoothWeights recognises by the size differing from
    // the vertex count.
    if (octree.elementCount() == 0 || octree.isLeaf())
        return;
    weights.resize(mesh.vertices.size());
    if (boneCount == 0)
        return;
    const auto pairs = boneSegments(skeleton);
    const long n = static_cast<long>(mesh.vertices.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    // Each turn writes only its own vertex's list and the shared inputs are const, so the threads
    // need no lock.
    for (long i = 0; i < n; ++i) {
        const C::Point p = widen(mesh.vertices[size_t(i)].position);
        auto& list = weights[size_t(i)];
        VoxelSet found;
        VoxelIntersector<C::Point> intersector(p, leaves, found);
        octree.accept(intersector);
        // A vertex outside every voxel, or one that no bone reaches through the volume, belongs wholly
        // to the bone nearest to it.
        if (found.empty()) {
            list = OneBone(boneCount, NearestBone(p, skeleton, pairs));
            continue;
        }
        // Where several voxels were found, the first of the set alone decides.
        const SparseVoxel& voxel = **found.begin();
        const double d = glm::length(p - voxel.leaf->box().centre());
        double nearest = std::numeric_limits<double>::infinity();
        for (std::uint32_t b = 0; b < boneCount; ++b) {
            // FLT_MAX marks a bone that does not reach this voxel. If all are marked, nearest
            // stays infinite and the fallback below takes over.
            if (voxel.distances[b] < FLT_MAX)
                nearest = std::min(nearest, double(voxel.distances[b]) + d);
        }
        if (!std::isfinite(nearest)) {
            list = OneBone(boneCount, NearestBone(p, skeleton, pairs));
            continue;
        }
        // 1 / (D + d)^k scaled by the nearest bone's term: the same weights once normalised, without
        // overflow, and a vertex at a bone's voxel centre (D + d = 0) goes to that bone.
        list.resize(boneCount);
        for (std::uint32_t b = 0; b < boneCount; ++b) {
            const double total = voxel.distances[b] < FLT_MAX ? double(voxel.distances[b]) + d
                                                              : std::numeric_limits<double>::infinity();
            double w;
            if (nearest == 0.0)
                w = total == 0.0 ? 1.0 : 0.0;
            else
                w = std::pow(nearest / total, exponent);
            list[b] = {b, w};
        }
        normalizeWeights(list);
    }
}

void smoothWeights(WeightLists& weights, const BindMesh& mesh, std::uint32_t boneCount, int iterations,
                   float alpha) {
    if (mesh.vertices.empty() || iterations == 0 || weights.size() != mesh.vertices.size() ||
        mesh.vertexNeighbours.size() != mesh.vertices.size())
        return;
    WeightLists copy = weights;
    const long n = static_cast<long>(mesh.vertices.size());
    for (int pass = 0; pass < iterations; ++pass) {
#pragma omp parallel for schedule(static) num_threads(bindThreads())
        for (long i = 0; i < n; ++i) {
            const auto& neighbours = mesh.vertexNeighbours[size_t(i)];
            auto& own = weights[size_t(i)];
            // A skipped vertex keeps its weights through all passes, since copy started out equal
            // to weights.
            if (neighbours.empty() || own.size() < boneCount)
                continue;
            const Point3& xi = mesh.vertices[size_t(i)].position;
            float s = 0.0f;
            for (const auto j : neighbours)
                s += (mesh.vertices[j].position - xi).Length();
            for (std::uint32_t b = 0; b < boneCount; ++b) {
                double sum = 0.0;
                for (const auto j : neighbours) {
                    if (weights[j].size() < boneCount)
                        continue;
                    // Neighbours that all share the vertex's position count alike.
                    const float f = s > 0.0f ? 1.0f - (mesh.vertices[j].position - xi).Length() / s : 1.0f;
                    sum += double(f) * weights[j][b].weight;
                }
                // With s above zero the factors add up to one less than the neighbour count: four
                // neighbours at equal distances get 0.75 each, so the average carries 3/4 of their
                // mean. The normalisation after the last pass evens out such scale differences.
                const double average = sum / double(neighbours.size());
                // Moves from the old value towards the average by alpha: 1.0 with an average of
                // 0.5 and alpha 0.7 becomes 0.65.
                copy[size_t(i)][b].weight = (average - own[b].weight) * alpha + own[b].weight;
            }
        }
        // Swapped in only after the whole pass, so every vertex reads its neighbours' values from
        // the pass before and the result does not depend on the order of the threads.
        weights = copy;
    }
    normalizeAllWeights(weights);
}

WeightLists GeodesicSparseVoxelBind::Bind(const BindMesh& mesh, BindSkeleton& skeleton,
                                          const IBindOptions* options, IProgress* progress) {
    const auto* o = dynamic_cast<const GeodesicSparseVoxelOptions*>(options);
    // A resolution between powers of two is refused, not rounded: 100 would need to be 128
    // already.
    if (!o || usableResolution(o->resolution) != o->resolution)
        return {};
    BindTimer timer;
    WeightLists weights;
    C::Octree octree;
    {
        ScopedStep step(timer, "Compute Octree");
        buildOctree(progress, mesh, skeleton, o->resolution, octree);
    }
    progress->begin("Voxelizing model ... ", 40, 0);
    std::vector<VoxelGrid> grids;
    {
        ScopedStep step(timer, "Compute Voxel Grids and all LODs");
        // Cancellation is asked again ahead of each stage. A skipped stage leaves its output as it
        // was, and the timing report is still printed at the end.
        if (!progress->isCancelled())
            computeVoxelGrids(progress, mesh, o->resolution, o->interiorFlag, grids, timer);
    }
    progress->begin("Extracting sparse voxels ... ", 50, 0);
    VoxelList voxels;
    LeafMap leaves;
    {
        ScopedStep step(timer, "Extract Sparse Voxels");
        if (!progress->isCancelled())
            extractSparseVoxels(octree, grids, voxels, leaves);
        progress->update(60);
        progress->end();
    }
    BoneVoxelSets bones;
    {
        ScopedStep step(timer, "Compute Geodesic Distances");
        if (!progress->isCancelled())
            identifyBoneVoxels(progress, voxels, skeleton, octree, leaves, bones);
        if (!progress->isCancelled())
            computeGeodesicDistances(progress, voxels, bones, o->boundaryFactor);
    }
    {
        ScopedStep step(timer, "Compute Weights");
        if (!progress->isCancelled()) {
            // The falloff option slides the exponent between its two limits: limits of 1 and 3
            // with a falloff of 0.25 give 1.5. A higher exponent favours the nearest bone more
            // strongly.
            const float k = o->falloffLow + (o->falloffHigh - o->falloffLow) * o->falloff;
            computeWeights(octree, mesh, skeleton, leaves, std::uint32_t(skeleton.jointCount()), double(k),
                           weights);
        }
    }
    {
        ScopedStep step(timer, "Smooth Weights");
        if (!progress->isCancelled())
            smoothWeights(weights, mesh, std::uint32_t(skeleton.jointCount()), o->smoothIterations, 0.7f);
    }
    {
        ScopedStep step(timer, "Truncate Weights");
        // Comes after the smoothing, which needs the dense lists and can give a vertex weight from
        // bones it had none of.
        if (!progress->isCancelled())
            truncateWeights(o->influenceLimit, weights);
    }
    // One write, so that the reports of binds on several threads do not interleave.
    std::ostringstream report;
    report << timer << "\n\n";
    std::cout << report.str() << std::flush;
    return weights;
}

} // namespace Algorithm

} // namespace ZarnSDK::shapecoreBind
