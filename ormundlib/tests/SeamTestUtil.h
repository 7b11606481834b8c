#pragma once
// Helpers of the seam kernel tests: CGAL demo meshes as islands and as CGAL surface meshes.

#include "IslandTestUtil.h"
#include "SelectionTestUtil.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>

#include <string>

namespace NOMD::test {

using CgalKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalMesh = CGAL::Surface_mesh<CgalKernel::Point_3>;

inline std::string DemoMesh(const std::string& name) { return std::string(CGAL_MESH_DIR) + "/" + name; }

// The soup's positions and faces, in the same order; with triangulate, faces split into triangles.
inline CgalMesh ToCgal(const SSoup& s, bool triangulate = true) {
    CgalMesh m;
    for (const CVector3& p : s.positions)
        m.add_vertex(CgalKernel::Point_3(p.x, p.y, p.z));
    for (const auto& poly : s.polygons) {
        std::vector<CgalMesh::Vertex_index> f;
        for (unsigned k = 0; k < poly.size(); ++k)
            f.push_back(CgalMesh::Vertex_index(poly[k]));
        m.add_face(f);
    }
    if (triangulate)
        CGAL::Polygon_mesh_processing::triangulate_faces(m);
    return m;
}

} // namespace NOMD::test
