#pragma once
// One target of the query engine: its mesh in world space, mirrored into the kernel's scene as one
// triangle geometry, with the structures the closest-point search and the interpolated normals need.

#include "geometry/box3.h"
#include "geometry/point3.h"
#include "platform/zkernel/interval.h"

#include <embree3/rtcore.h>

#include <array>
#include <cstdint>
#include <vector>

class INode;
class Mesh;
class MeshProcessingWrapper;

inline constexpr float kConformMiss = 1e38f;
inline constexpr unsigned kNoGeometry = 0xFFFFFFFFu;

class NodeEntry {
public:
    struct FaceRecord {
        std::int32_t face = 0;
        Point3 normal;
        float bounds[6] = {}; // min x, max x, min y, max y, min z, max z
    };
    struct NormalCluster {
        Point3 normal;
        std::uint32_t groups = 0;
        bool used = false;
    };

    NodeEntry() = default;
    NodeEntry(const NodeEntry&) = delete;
    NodeEntry& operator=(const NodeEntry&) = delete;
    NodeEntry(NodeEntry&&) = default;
    NodeEntry& operator=(NodeEntry&&) = default;

    bool Build(RTCDevice device, RTCScene scene, INode* node, const Mesh& mesh, TimeValue t, Interval& valid,
               bool needClosest, bool betterNormals);
    bool RefreshPositions(INode* node, const Mesh& mesh, TimeValue t, Interval& valid, bool needClosest,
                          bool betterNormals);
    // Takes the geometry out of the scene.
    void DeleteGeometry(RTCScene scene);
    // Both validities NEVER; the derived structures dropped.
    void Invalidate();

    void OrderFaces();
    bool HasFaceOrders() const { return !orders_[kMinZ].empty(); }
    bool HasSmoothingNormals() const { return !faceGroups_.empty(); }
    bool FindClosest(const MeshProcessingWrapper& engine, const Point3& p, bool useHint, Point3 hint, float bound,
                     bool betterNormals, float& distance, Point3& normal, Point3& direction) const;
    // The unit interpolated normal of a face at barycentric u, v; (0, 0, 1) without smoothing normals.
    Point3 SmoothNormal(unsigned face, float u, float v) const;
    // The unit normal (b - a) x (c - a) of a face.
    Point3 FaceNormal(unsigned face) const;

    INode* node = nullptr;
    Interval shapeValidity = NEVER;
    Interval fullValidity = NEVER;
    int numVerts = 0;
    int numFaces = 0;
    unsigned geomID = kNoGeometry;
    bool inUse = false;

    // Closest-point structures, public for the tests that check them.
    enum { kMinX, kMinY, kMinZ, kMaxX, kMaxY, kMaxZ };
    std::array<std::vector<std::int32_t>, 6> orders_;
    float bounds_[6] = {};
    Point3 maxExtent_{1.0f, 1.0f, 1.0f};
    Point3 centre_;
    Box3 box_;
    std::array<Point3, 8> probes_{};
    int dominantAxis_ = 2;
    std::array<std::vector<std::int32_t>, 6> buckets_;
    std::vector<FaceRecord> records_;

private:
    // A face whose corners are vertices and finite; others are kept out of the kernel and the search.
    bool FaceUsable(unsigned face) const;
    void WriteVertices(const Mesh& mesh, const Matrix3& tm);
    void BuildSmoothingNormals(const Mesh& mesh);
    void DropDerived();
    // The kernel's point query in place of the sweep when the sweep would visit many faces.
    struct PointSearch;
    static bool VisitFace(RTCPointQueryFunctionArguments* args);
    int ScanWidth(int axis, bool backwards, size_t start, float pa, float reach) const;
    void Scan(const std::vector<std::int32_t>& order, size_t start, int axis, bool backwards, const Point3& p, float& B,
              int& found, Point3& candidate) const;
    Point3 Vertex(std::uint32_t i) const { return {vertices_[4 * i], vertices_[4 * i + 1], vertices_[4 * i + 2]}; }

    RTCGeometry geometry_ = nullptr;
    float* vertices_ = nullptr; // the kernel's buffer: x, y, z, unused; one spare non-finite vertex last
    std::uint32_t* indices_ = nullptr;
    std::vector<std::vector<NormalCluster>> clusters_;
    std::vector<std::uint32_t> faceGroups_;
};
