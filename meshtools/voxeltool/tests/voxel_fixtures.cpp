/*
 * Builds triangle meshes for volume tests and answers reference questions about them through CGAL,
 * next to thin wrappers over the shared VDB interface. Meshes are made in code or read from disk,
 * then converted to a CGAL surface for inside and distance queries. The wrappers pass integer
 * handles to the interface and record failures as non-fatal test expectations, so a test runs on
 * after one.
 */
#include "meshtools/voxeltool/tests/voxel_fixtures.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Polygon_mesh_processing/IO/polygon_mesh_io.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <gtest/gtest.h>

#include <memory>

namespace voxel_test {
namespace {
using K = CGAL::Simple_cartesian<double>;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<SurfaceMesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// Vertices go in by position, so face indices carry over unchanged. Neighbouring faces must share
// vertices and agree in winding, because add_face refuses a face that would make the surface
// non-manifold.
SurfaceMesh ToSurface(const Mesh& mesh) {
    SurfaceMesh sm;
    std::vector<SurfaceMesh::Vertex_index> v;
    for (const Point3& p : mesh.verts)
        v.push_back(sm.add_vertex(K::Point_3(p.x, p.y, p.z)));
    for (const Face& f : mesh.faces)
        sm.add_face(v[f.v[0]], v[f.v[1]], v[f.v[2]]);
    return sm;
}
} // namespace

Mesh Cube(const Point3& lo, float side) {
    Mesh mesh;
    mesh.setNumVerts(8);
    // Bits 0, 1 and 2 of i select x, y and z: corner 5 (binary 101) is lo + (side, 0, side).
    for (int i = 0; i < 8; ++i)
        mesh.verts[size_t(i)] = lo + Point3(i & 1 ? side : 0, i & 2 ? side : 0, i & 4 ? side : 0);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    mesh.setNumFaces(12);
    for (int q = 0; q < 6; ++q) {
        mesh.faces[size_t(2 * q)].setVerts(quads[q][0], quads[q][1], quads[q][2]);
        mesh.faces[size_t(2 * q + 1)].setVerts(quads[q][0], quads[q][2], quads[q][3]);
    }
    return mesh;
}

Mesh DemoMesh(const std::string& name) {
    SurfaceMesh sm;
    Mesh mesh;
    if (!CGAL::Polygon_mesh_processing::IO::read_polygon_mesh(std::string(CGAL_MESH_DIR) + "/" + name, sm))
        return mesh;
    mesh.setNumVerts(int(sm.number_of_vertices()));
    for (auto v : sm.vertices()) {
        const auto& p = sm.point(v);
        mesh.verts[size_t(v.idx())] = Point3(float(p.x()), float(p.y()), float(p.z()));
    }
    for (auto f : sm.faces()) {
        std::vector<DWORD> corners;
        for (auto v : CGAL::vertices_around_face(sm.halfedge(f), sm))
            corners.push_back(DWORD(v.idx()));
        // Fans each polygon from its first corner: a quad a, b, c, d becomes (a, b, c) and (a, c,
        // d), keeping the winding.
        for (size_t i = 1; i + 1 < corners.size(); ++i) {
            Face face;
            face.setVerts(corners[0], corners[i], corners[i + 1]);
            mesh.faces.push_back(face);
        }
    }
    return mesh;
}

// The tree and side tester refer to the mesh, so it is declared first and destroyed last.
struct CgalInside::Impl {
    SurfaceMesh mesh;
    std::unique_ptr<Tree> tree;
    std::unique_ptr<CGAL::Side_of_triangle_mesh<SurfaceMesh, K>> side;
};

CgalInside::CgalInside(const Mesh& mesh) : impl_(std::make_unique<Impl>()) {
    impl_->mesh = ToSurface(mesh);
    impl_->tree = std::make_unique<Tree>(faces(impl_->mesh).first, faces(impl_->mesh).second, impl_->mesh);
    impl_->side = std::make_unique<CGAL::Side_of_triangle_mesh<SurfaceMesh, K>>(impl_->mesh);
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
CgalInside::~CgalInside() = default;

int CgalInside::operator()(const Point3& p) const {
    const auto side = (*impl_->side)(K::Point_3(p.x, p.y, p.z));
    return side == CGAL::ON_BOUNDED_SIDE ? 1 : side == CGAL::ON_UNBOUNDED_SIDE ? 0 : -1;
}

double CgalInside::Distance(const Point3& p) const {
    // The tree returns a squared, unsigned distance, so points inside also give positive values.
    return std::sqrt(impl_->tree->squared_distance(K::Point_3(p.x, p.y, p.z)));
}

int Prepare(float voxelSize, float halfWidth) {
    int handle = -1;
    EXPECT_TRUE(TheVDBInterface().PrepareVolume(handle, voxelSize, halfWidth));
    return handle;
}

bool InsideOf(int handle, const Point3& p) {
    bool inside = false;
    EXPECT_TRUE(TheVDBInterface().TestPointInsideLevelSet(handle, p, inside));
    return inside;
}

// A null grid also counts as 0, so zero alone does not prove that a grid exists.
openvdb::Index64 ActiveCount(int handle) {
    auto grid = TheVDBInterface().Grid(handle);
    return grid ? grid->activeVoxelCount() : 0;
}

} // namespace voxel_test
