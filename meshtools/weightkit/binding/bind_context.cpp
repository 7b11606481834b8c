/*
 * Implements the binding interfaces that turn a triangle mesh and a joint hierarchy into sparse
 * bone weights per vertex. A caller creates a context, a mesh and a hierarchy, fills the last two
 * and passes them to one of the context's two bind methods. Each method checks its input, prepares
 * mesh and skeleton, and runs a strategy whose weight lists go into a result the context owns. The
 * next bind on that context overwrites the result, so weights that must outlast it have to be
 * copied out first.
 */
#include "meshtools/weightkit/binding/bind_interface.h"
#include "meshtools/weightkit/binding/bind_records.h"
#include "meshtools/weightkit/binding/strategies.h"
#include "meshtools/weightkit/voxelizer/gl_loader.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace ZarnSDK::shapecoreBind {

namespace {

// Read-only view of the weight lists: the outer index is the vertex, the inner one the influence.
// Callers keep vertex below numVertices() and k below numInfluences(vertex), as neither is checked
// here.
class SparseVertexWeightsImpl final : public ISparseVertexWeights {
public:
    std::uint64_t numVertices() const override { return lists.size(); }
    std::uint32_t numInfluences(std::uint32_t vertex) const override {
        return std::uint32_t(lists[vertex].size());
    }
    BoneWeight influence(std::uint32_t vertex, std::uint32_t k) const override { return lists[vertex][k]; }

    WeightLists lists;
};

class MeshImpl final : public IMesh {
public:
    void addVertex(float x, float y, float z) override { mesh.addVertex(x, y, z); }
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override {
        mesh.addTriangle(a, b, c);
    }
    ~MeshImpl() override = default;

    BindMesh mesh;
};

class TransformHierarchyImpl final : public ITransformHierarchy {
public:
    bool addJoint(const char* name, const double* matrix, const char* parentName) override {
        // Null names become empty strings, so a root joint can be given with a null parent.
        return skeleton.addJoint(name ? name : "", matrix, parentName ? parentName : "");
    }
    void clear() override { skeleton.clear(); }
    ~TransformHierarchyImpl() override = default;

    BindSkeleton skeleton;
};

// The console sink used when the caller passes none.
class ProgressImpl final : public IProgress {
public:
    void begin(const char* label, std::uint32_t total, std::uint32_t start) override {
        label_ = label ? label : "";
        // No newline or flush here: end() completes the line, as in "Starting X ... done", and
        // then flushes it.
        std::fputs(("Starting " + label_ + " ... ").c_str(), stdout);
        setRange(total, start);
    }
    void end() override {
        std::fputs("done \n", stdout);
        std::fflush(stdout);
    }
    void setRange(std::uint32_t, std::uint32_t) override {}
    bool update(std::uint32_t) override { return false; }
    bool isCancelled() override { return false; }

private:
    std::string label_;
};

// Limits the falloff to 0 through 1: 1.5 becomes 1 and -0.2 becomes 0.
float Clamped(float falloff) {
    return std::clamp(falloff, 0.0f, 1.0f);
}

class ContextImpl final : public IContext {
public:
    void reserved() override {}

    ISparseVertexWeights* geodesicSparseVoxelBind(IMesh* mesh, ITransformHierarchy* skeleton,
                                                  IProgress* progress, float falloff,
                                                  std::int32_t influenceLimit, std::int32_t resolution,
                                                  bool interiorFlag) override {
        // Cleared before any check, so a refused bind returns an empty result, with numVertices()
        // at 0, and not the weights of the previous call. The returned pointer is never null.
        result_.lists.clear();
        if (!mesh || !skeleton)
            return &result_;
        // The casts are unchecked: both objects must come from the create() functions below.
        BindMesh& m = static_cast<MeshImpl*>(mesh)->mesh;
        BindSkeleton& s = static_cast<TransformHierarchyImpl*>(skeleton)->skeleton;
        const int res = usableResolution(resolution);
        // Zero marks a refused resolution; the message quotes the caller's number, since res no
        // longer holds it.
        if (res == 0) {
            std::cerr << "weightkit: a voxel resolution of " << resolution << " lies outside 2 to 1024\n";
            return &result_;
        }
        // A resolution within the general range can still be too large for the OpenGL limit, so it
        // is tested separately.
        if (!withinOpenGLSizeLimit(unsigned(res))) {
            std::cerr << "weightkit: a voxel resolution of " << res << " exceeds the OpenGL size limit\n";
            return &result_;
        }
        if (!canPrepare(m, s))
            return &result_;
        prepareForBind(m, s, BindKind::Geodesic);
        Algorithm::GeodesicSparseVoxelOptions options;
        options.resolution = res;
        options.influenceLimit = influenceLimit;
        options.interiorFlag = interiorFlag;
        options.falloff = Clamped(falloff);
        // Derived from the resolution actually used, so the smoothing follows the voxel grid.
        options.smoothIterations = smoothingPasses(res);
        return Run(Algorithm::GeodesicSparseVoxelBind(), m, s, options, progress);
    }

    // Follows the same steps as the geodesic bind but takes no voxel resolution, so the range and
    // OpenGL size tests do not apply.
    ISparseVertexWeights* heatmapBind(IMesh* mesh, ITransformHierarchy* skeleton, IProgress* progress,
                                      float falloff, std::int32_t influenceLimit) override {
        result_.lists.clear();
        if (!mesh || !skeleton)
            return &result_;
        BindMesh& m = static_cast<MeshImpl*>(mesh)->mesh;
        BindSkeleton& s = static_cast<TransformHierarchyImpl*>(skeleton)->skeleton;
        if (!canPrepare(m, s))
            return &result_;
        prepareForBind(m, s, BindKind::Heatmap);
        Algorithm::HeatmapOptions options;
        options.influenceLimit = influenceLimit;
        options.falloff = Clamped(falloff);
        return Run(Algorithm::HeatmapBind(), m, s, options, progress);
    }

    ~ContextImpl() override = default;

private:
    // The strategy is a temporary that lives until the calling statement ends. The options and the
    // console sink are locals too, so a strategy must not keep pointers to them after Bind
    // returns.
    ISparseVertexWeights* Run(Algorithm::IBindStrategy&& strategy, BindMesh& mesh, BindSkeleton& skeleton,
                              const Algorithm::IBindOptions& options, IProgress* progress) {
        ProgressImpl console;
        result_.lists = strategy.Bind(mesh, skeleton, &options, progress ? progress : &console);
        return &result_;
    }

    // Lives inside the context, so pointers returned by the bind methods end with it and are not
    // the caller's to delete.
    SparseVertexWeightsImpl result_;
};

} // namespace

// Returns null when OpenGL cannot be loaded, even for a caller that wants only the heatmap bind.
IContext* IContext::create() {
    if (!loadOpenGL())
        return nullptr;
    // release() passes ownership to the caller, who gives the object back through dispose().
    return std::make_unique<ContextImpl>().release();
}

// The virtual destructor makes deletion through the interface destroy the whole ContextImpl, its
// result included; null is accepted and does nothing.
void IContext::dispose(IContext* context) {
    delete context;
}

IMesh* IMesh::create() {
    return std::make_unique<MeshImpl>().release();
}

void IMesh::dispose(IMesh* mesh) {
    delete mesh;
}

ITransformHierarchy* ITransformHierarchy::create() {
    return std::make_unique<TransformHierarchyImpl>().release();
}

void ITransformHierarchy::dispose(ITransformHierarchy* skeleton) {
    delete skeleton;
}

} // namespace ZarnSDK::shapecoreBind
