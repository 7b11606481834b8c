/*
 * Fills the mesh and skeleton records one vertex or joint at a time and turns them into the form a
 * bind reads. canPrepare has to be asked first, because prepareForBind divides by the longest side
 * of the mesh and uses triangle corners as indices without testing either. normalizeMesh leaves
 * its origin and scale in the mesh and normalizeJoints reads them there, so the mesh must be
 * scaled before the joints.
 */
#include "meshtools/weightkit/binding/bind_records.h"

#include <algorithm>
#include <cmath>

namespace ZarnSDK::shapecoreBind {

void BindMesh::addVertex(float x, float y, float z) {
    vertices.push_back({Point3(), Point3(x, y, z)});
    // canPrepare and normalizeMesh work from these running bounds and do not scan the vertices for
    // them, so a vertex pushed into the list directly would be missed.
    bounds.extend({x, y, z});
}

bool BindSkeleton::addJoint(const std::string& name, const double* matrix, const std::string& parentName) {
    if (name.empty() || jointIndex.count(name))
        return false;
    JointMatrix stored{};
    // Element 3 of the row-major input, the x translation, lands in element 12 here.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            stored[static_cast<size_t>(4 * r + c)] = matrix[4 * c + r];
    }
    // Taken before the name is pushed, while jointCount() still equals the index this joint will
    // get: 0 for the first.
    jointIndex[name] = jointCount();
    jointNames.push_back(name);
    joints.push_back(stored);
    // Kept as a name and looked up in parentIndex, so a parent may be added after its child.
    jointParent[name] = parentName;
    return true;
}

void BindSkeleton::clear() {
    jointNames.clear();
    jointIndex.clear();
    joints.clear();
    jointParent.clear();
}

int BindSkeleton::parentIndex(int i) const {
    const auto parent = jointParent.find(jointNames[static_cast<size_t>(i)]);
    if (parent == jointParent.end() || parent->second.empty())
        return -1;
    const auto index = jointIndex.find(parent->second);
    return index == jointIndex.end() ? -1 : index->second;
}

void BindSkeleton::setPosition(int i, const Collision::Point& p) {
    JointMatrix& m = joints[static_cast<size_t>(i)];
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
}

bool canPrepare(const BindMesh& mesh, const BindSkeleton& skeleton) {
    const auto count = mesh.vertices.size();
    for (const auto& t : mesh.triangles) {
        if (t.a >= count || t.b >= count || t.c >= count)
            return false;
    }
    for (const auto& v : mesh.vertices) {
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z))
            return false;
    }
    for (int j = 0; j < skeleton.jointCount(); ++j) {
        const auto p = skeleton.position(j);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    // The bounds of an empty mesh hold no extent to test, and normalizeMesh leaves such a mesh
    // alone.
    if (count == 0)
        return true;
    const auto extent = mesh.bounds.hi - mesh.bounds.lo;
    // Only the longest side counts, so a flat mesh passes. A longest side of 1e-40 fails: its
    // inverse, 1e40, overflows float to infinity.
    const double longest = std::max({extent.x, extent.y, extent.z});
    // A scale must exist and map every position to a finite one.
    return longest > 0.0 && std::isfinite(static_cast<float>(1.0 / longest));
}

void normalizeMesh(BindMesh& mesh) {
    if (mesh.vertices.empty())
        return;
    const auto extent = mesh.bounds.hi - mesh.bounds.lo;
    // One scale for all three axes keeps the proportions: bounds from (1, 0, 0) to (3, 1, 0) give
    // 0.5, and a vertex at (2, 1, 0) moves to (0.5, 0.5, 0).
    const double s = 1.0 / std::max({extent.x, extent.y, extent.z});
    const Point3 origin(mesh.bounds.lo.x, mesh.bounds.lo.y, mesh.bounds.lo.z);
    const float scale = static_cast<float>(s);
    mesh.normalizeOrigin = origin;
    mesh.normalizeScale = scale;
    for (auto& v : mesh.vertices)
        v.position = (v.position - origin) * scale;
    const Point3 hi(mesh.bounds.hi.x, mesh.bounds.hi.y, mesh.bounds.hi.z);
    mesh.bounds = Collision::AABB({0.0, 0.0, 0.0}, widen((hi - origin) * scale));
}

namespace {

void SortUnique(std::vector<std::uint32_t>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

void buildAdjacency(BindMesh& mesh) {
    if (mesh.vertices.empty() || mesh.triangles.empty())
        return;
    const size_t n = mesh.vertices.size();
    mesh.edges.clear();
    mesh.edgeOpposite.clear();
    mesh.vertexNeighbours.assign(n, {});
    mesh.vertexTriangles.assign(n, {});
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
        const BindTriangle& tri = mesh.triangles[t];
        // Edges are recorded in winding order: triangle (0, 1, 2) gives 0->1 facing 2, 1->2 facing
        // 0 and 2->0 facing 1. Two triangles that wind an edge the same way share one key, and the
        // later one sets the facing corner.
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = tri[k], b = tri[(k + 1) % 3], c = tri[(k + 2) % 3];
            mesh.vertexNeighbours[a].push_back(b);
            mesh.vertexNeighbours[b].push_back(a);
            mesh.edges.emplace_back(a, b);
            mesh.edgeOpposite[{a, b}] = c;
        }
        for (int k = 0; k < 3; ++k)
            mesh.vertexTriangles[tri[k]].push_back(t);
    }
    for (auto& list : mesh.vertexNeighbours)
        SortUnique(list);
    for (auto& list : mesh.vertexTriangles)
        SortUnique(list);
    std::sort(mesh.edges.begin(), mesh.edges.end());
    mesh.edges.erase(std::unique(mesh.edges.begin(), mesh.edges.end()), mesh.edges.end());
}

void normalizeJoints(const BindMesh& mesh, BindSkeleton& skeleton) {
    for (int j = 0; j < skeleton.jointCount(); ++j) {
        const auto p = skeleton.position(j);
        const Point3 q = (Point3(p.x, p.y, p.z) - mesh.normalizeOrigin) * mesh.normalizeScale;
        JointMatrix& m = skeleton.joints[static_cast<size_t>(j)];
        // The position is already in q, so this wipe loses only the rotation and scale of the
        // joint.
        m.fill(0.0);
        m[0] = m[5] = m[10] = m[15] = 1.0;
        skeleton.setPosition(j, widen(q));
    }
}

void computeVertexNormals(BindMesh& mesh) {
    for (auto& v : mesh.vertices)
        v.normal = Point3();
    for (const auto& t : mesh.triangles) {
        const Point3& pa = mesh.vertices[t.a].position;
        // Left at its full length, which is twice the triangle's area, so larger triangles pull
        // the normals of their corners harder.
        const Point3 n = (mesh.vertices[t.b].position - pa) ^ (mesh.vertices[t.c].position - pa);
        mesh.vertices[t.a].normal += n;
        mesh.vertices[t.b].normal += n;
        mesh.vertices[t.c].normal += n;
    }
    for (auto& v : mesh.vertices) {
        const float length2 = v.normal.LengthSquared();
        // A vertex of no triangle (or only flat ones) keeps the zero normal.
        if (length2 > 0.0f)
            v.normal = v.normal * (1.0f / std::sqrt(length2));
    }
}

void prepareForBind(BindMesh& mesh, BindSkeleton& skeleton, BindKind kind) {
    normalizeMesh(mesh);
    buildAdjacency(mesh);
    // A cube slightly wider than the unit box replaces the tight bounds, so vertices at coordinate
    // 0 or 1 lie inside its faces rather than on them.
    if (kind == BindKind::Geodesic)
        mesh.bounds = Collision::AABB({-1e-5, -1e-5, -1e-5}, {1.00001, 1.00001, 1.00001});
    normalizeJoints(mesh, skeleton);
    if (kind == BindKind::Heatmap)
        computeVertexNormals(mesh);
}

} // namespace ZarnSDK::shapecoreBind
