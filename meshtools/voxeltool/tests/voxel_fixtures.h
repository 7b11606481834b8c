#pragma once
// Meshes for the volume tests: a cube, spheres of points, CGAL's demo meshes, and CGAL's inside oracle.

#include "meshtools/voxeltool/vdb_interface.h"

#include <memory>
#include <string>

namespace voxel_test {

// An axis-aligned closed cube of triangles from `lo` with side `side`, faces wound outwards.
Mesh Cube(const Point3& lo, float side);
// A demo mesh by file name ("bunny00.off"); empty when the data is missing.
Mesh DemoMesh(const std::string& name);
// Whether `p` lies inside the closed mesh, by CGAL's Side_of_triangle_mesh; -1 on the boundary.
class CgalInside {
public:
    explicit CgalInside(const Mesh& mesh);
    ~CgalInside();
    int operator()(const Point3& p) const;
    // Distance from p to the mesh's surface.
    double Distance(const Point3& p) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A fresh level set handle of that voxel size and half width.
int Prepare(float voxelSize, float halfWidth = 3.0f);
// Whether the handle's level set holds `p` inside.
bool InsideOf(int handle, const Point3& p);
// Active voxels of the handle's grid.
openvdb::Index64 ActiveCount(int handle);

} // namespace voxel_test
