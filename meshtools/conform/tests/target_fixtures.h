#pragma once
// Target meshes for the engine's tests: CGAL's demo meshes, a grid, single triangles, as scene nodes.

#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <memory>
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
// A UV sphere about the origin.
Soup Sphere(float radius, int rings, int segments);

// A scene node showing the soup (its object a triangle mesh object), at `tm`.
INode* MakeNode(const Soup& soup, const Matrix3& tm = Matrix3::Identity, const char* name = "Target");
// The node's mesh in world space.
Soup WorldSoup(INode* node);

// CGAL's AABB tree over a soup: the oracle of closest points and distances.
class CgalTree {
public:
    using K = CGAL::Simple_cartesian<double>;
    explicit CgalTree(const Soup& soup);
    double Distance(const Point3& p) const;

private:
    using Tri = K::Triangle_3;
    using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, std::vector<Tri>::iterator>>>;
    std::vector<Tri> tris_;
    std::unique_ptr<Tree> tree_;
};

} // namespace conform_test
