#pragma once
// Target meshes for the engine's tests: CGAL's demo meshes, a grid, single triangles, as scene nodes.

#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

#include <string>
#include <vector>

namespace conform_test {

struct Soup {
    std::vector<Point3> verts;
    std::vector<std::array<int, 3>> faces;
};

// A demo mesh by file name ("bunny00.off"); empty when the data is missing.
Soup DemoMesh(const std::string& name);
// An n × n grid of quads (two triangles each) of size `size` centred on the origin in the plane z = 0.
Soup Grid(int n, float size);
Soup OneTriangle();

// A scene node showing the soup (its object a triangle mesh object), at `tm`.
INode* MakeNode(const Soup& soup, const Matrix3& tm = Matrix3::Identity, const char* name = "Target");
// The node's mesh in world space.
Soup WorldSoup(INode* node);

} // namespace conform_test
