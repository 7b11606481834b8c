#pragma once
// The mesh and skeleton a bind works on, and the preparation every bind runs on them first: the mesh
// scaled into a unit box, its adjacency, the joints moved into the same box and, for the heat map,
// vertex normals. Preparation changes the records in place.

#include "geometry/point3.h"
#include "meshtools/weightkit/collision/geometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ZarnSDK::shapecoreBind {

struct BindVertex {
    Point3 normal;
    Point3 position;
};

struct BindTriangle {
    std::uint32_t a = 0, b = 0, c = 0;
    std::uint32_t operator[](int k) const { return k == 0 ? a : k == 1 ? b : c; }
};

using DirectedEdge = std::pair<std::uint32_t, std::uint32_t>;

struct BindMesh {
    void addVertex(float x, float y, float z);
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { triangles.push_back({a, b, c}); }

    Collision::AABB bounds = Collision::AABB::empty;
    std::vector<BindVertex> vertices;
    std::vector<BindTriangle> triangles;
    std::vector<DirectedEdge> edges;
    std::map<DirectedEdge, std::uint32_t> edgeOpposite;
    std::vector<std::vector<std::uint32_t>> vertexNeighbours;
    std::vector<std::vector<std::uint32_t>> vertexTriangles;
    Point3 normalizeOrigin;
    float normalizeScale = 1.0f;
};

// 4 x 4, column by column: elements 12, 13 and 14 are the joint's position.
using JointMatrix = std::array<double, 16>;

struct BindSkeleton {
    // matrix is row-major; stored transposed. False for an empty or used name.
    bool addJoint(const std::string& name, const double* matrix, const std::string& parentName);
    void clear();
    int jointCount() const { return static_cast<int>(jointNames.size()); }
    // -1 when the joint names no parent or one that does not exist.
    int parentIndex(int i) const;
    Collision::Point position(int i) const {
        const JointMatrix& m = joints[static_cast<size_t>(i)];
        return {m[12], m[13], m[14]};
    }
    void setPosition(int i, const Collision::Point& p);

    std::vector<std::string> jointNames;
    std::map<std::string, std::int32_t> jointIndex;
    std::vector<JointMatrix> joints;
    std::map<std::string, std::string> jointParent;
};

enum class BindKind { Geodesic, Heatmap };

// False, changing nothing, when the input cannot be bound: a triangle naming a vertex that does not
// exist, a position or joint that is not finite, or vertices that span no extent.
bool canPrepare(const BindMesh& mesh, const BindSkeleton& skeleton);
void prepareForBind(BindMesh& mesh, BindSkeleton& skeleton, BindKind kind);

// The pieces of the preparation, in its order.
void normalizeMesh(BindMesh& mesh);
void buildAdjacency(BindMesh& mesh);
void normalizeJoints(const BindMesh& mesh, BindSkeleton& skeleton);
void computeVertexNormals(BindMesh& mesh);

inline Collision::Point widen(const Point3& p) {
    return {p.x, p.y, p.z};
}

} // namespace ZarnSDK::shapecoreBind
