#pragma once
// Automatic skin weights: a context, a mesh and a skeleton made by their create functions, one of
// two binding strategies (geodesic sparse voxels or heat diffusion), and per-vertex lists of bone
// weights read back through ISparseVertexWeights. Objects from create are freed only by the
// matching dispose. The context is created, and the geodesic bind run, on a thread whose current
// OpenGL context offers version 2.1.

#include "meshtools/weightkit/weightkit_export.h"

#include <cstdint>
#include <vector>

namespace ZarnSDK::shapecoreBind {

struct BindMesh;
struct BindSkeleton;

struct BoneWeight {
    std::uint32_t bone = 0; // joint index in the skeleton
    double weight = 0.0;
};

using WeightLists = std::vector<std::vector<BoneWeight>>;

class WEIGHTKIT_API IProgress {
public:
    virtual ~IProgress() = default;
    virtual void begin(const char* label, std::uint32_t total, std::uint32_t start) = 0;
    virtual void end() = 0;
    virtual void setRange(std::uint32_t total, std::uint32_t start) = 0;
    // The strategies ignore the answer. Called from worker threads too.
    virtual bool update(std::uint32_t value) = 0;
    // Asked before each unit of work; true skips it. Called from worker threads too.
    virtual bool isCancelled() = 0;
};

class WEIGHTKIT_API ISparseVertexWeights {
public:
    virtual std::uint64_t numVertices() const = 0;
    // Indices are not tested: vertex below numVertices(), k below numInfluences(vertex).
    virtual std::uint32_t numInfluences(std::uint32_t vertex) const = 0;
    virtual BoneWeight influence(std::uint32_t vertex, std::uint32_t k) const = 0;
    virtual ~ISparseVertexWeights() = default;
};

class WEIGHTKIT_API IMesh {
public:
    virtual void addVertex(float x, float y, float z) = 0;
    // Indices may name vertices added later; a bind refuses any that is out of range by then.
    virtual void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;

    static IMesh* create();
    static void dispose(IMesh* mesh);

protected:
    virtual ~IMesh() = default;
};

class WEIGHTKIT_API ITransformHierarchy {
public:
    // matrix: 16 doubles, row-major, the translation in elements 3, 7 and 11. parentName may be null.
    // False, changing nothing, for an empty or already used name.
    virtual bool addJoint(const char* name, const double* matrix, const char* parentName) = 0;
    virtual void clear() = 0;

    static ITransformHierarchy* create();
    static void dispose(ITransformHierarchy* skeleton);

protected:
    virtual ~ITransformHierarchy() = default;
};

class WEIGHTKIT_API IContext {
public:
    virtual void reserved() = 0;
    // The result belongs to the context and holds until its next bind. An unusable mesh, skeleton or
    // resolution gives a result without entries.
    virtual ISparseVertexWeights* geodesicSparseVoxelBind(IMesh* mesh, ITransformHierarchy* skeleton,
                                                          IProgress* progress, float falloff,
                                                          std::int32_t influenceLimit,
                                                          std::int32_t resolution, bool interiorFlag) = 0;
    virtual ISparseVertexWeights* heatmapBind(IMesh* mesh, ITransformHierarchy* skeleton, IProgress* progress,
                                              float falloff, std::int32_t influenceLimit) = 0;

    // Null when the calling thread has no current OpenGL context of version 2.1 or later.
    static IContext* create();
    static void dispose(IContext* context);

protected:
    virtual ~IContext() = default;
};

namespace Algorithm {

class WEIGHTKIT_API IBindOptions {
public:
    virtual ~IBindOptions() = default;
};

class WEIGHTKIT_API IBindStrategy {
public:
    virtual ~IBindStrategy() = default;
    // Options of another strategy give an empty result; progress is never null.
    virtual WeightLists Bind(const BindMesh& mesh, BindSkeleton& skeleton, const IBindOptions* options,
                             IProgress* progress) = 0;
};

} // namespace Algorithm

} // namespace ZarnSDK::shapecoreBind
