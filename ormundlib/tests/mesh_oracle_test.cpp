// Vertex, edge, border and component counts of the repaired mesh against CGAL's and OpenMesh's
// halfedge meshes built from the same polygon soups: generated meshes and real ones from the CGAL
// demo data.

#include "MeshTestUtil.h"

#include <CGAL/IO/polygon_soup_io.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace NOMD;
using namespace NOMD::test;

namespace {

using Point = CGAL::Simple_cartesian<double>::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The numbers on which the three libraries must agree. The defaulted comparison covers the four of
// them, so a single EXPECT_EQ checks a whole mesh.
struct SCounts {
    std::size_t verts, edges, borders, components;
    bool operator==(const SCounts&) const = default;
};

// Lets gtest print the counts by name when a comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SCounts& c) {
    return os << c.verts << " verts, " << c.edges << " edges, " << c.borders << " border edges, "
              << c.components << " components";
}

// Builds with repair, then demands sorted fans and a topology check without fatal errors before
// counting, so matching numbers cannot come from a broken mesh.
SCounts Ours(const SSoup& s) {
    CMeshUV m;
    BuildRepaired(m, s);
    EXPECT_TRUE(MeshInvariants(m, {.sortedFans = true}));
    m.CheckTopology();
    EXPECT_FALSE(m.GetErrors().HasFatalError()) << m.GetErrors().Msg();
    // The other libraries keep polygons whole, so sides of polygons are what is counted. The
    // diagonals of our triangles would make the edge counts differ.
    return {m.GetVertNB(), SideEdgeNB(m), BorderEdgeNB(m), ComponentNB(m)};
}

// With repair set, CGAL may first split vertices so that the soup becomes a manifold. Without it
// the soup must already be one.
SCounts FromCGAL(const SSoup& s, bool repair = false) {
    std::vector<Point> points;
    for (const CVector3& p : s.positions)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::vector<std::size_t>> polygons;
    for (const CMeshUV::VertIDs& l : s.polygons) {
        polygons.emplace_back();
        for (unsigned i = 0; i < l.size(); ++i)
            polygons.back().push_back(l[i]);
    }
    if (repair)
        PMP::orient_polygon_soup(points, polygons); // duplicates the points where fans meet
    // polygon_soup_to_polygon_mesh requires this of its input, so it is checked after the optional
    // repair and before the conversion.
    EXPECT_TRUE(PMP::is_polygon_soup_a_polygon_mesh(polygons));
    SurfaceMesh sm;
    PMP::polygon_soup_to_polygon_mesh(points, polygons, sm);
    std::size_t verts = 0, borders = 0;
    for (const auto v : sm.vertices())
        verts += !sm.is_isolated(v);
    for (const auto e : sm.edges())
        borders += sm.is_border(e);
    auto faceComponent = sm.add_property_map<SurfaceMesh::Face_index, std::size_t>("f:c").first;
    // Fills the map with a component number per face and returns how many there are. Faces are
    // connected through edges, so touching at a corner does not join them.
    const std::size_t components = PMP::connected_components(sm, faceComponent);
    return {verts, sm.number_of_edges(), borders, components};
}

// The same counts from OpenMesh, which gets no repair step. Positions are narrowed to float, which
// does no harm since only connectivity is counted.
SCounts FromOpenMesh(const SSoup& s) {
    OpenMesh::PolyMesh_ArrayKernelT<> om;
    // Handles are stored in soup order, so v[i] is the handle for vertex id i of a polygon.
    std::vector<OpenMesh::VertexHandle> v;
    for (const CVector3& p : s.positions)
        v.push_back(om.add_vertex({float(p.x), float(p.y), float(p.z)}));
    for (const CMeshUV::VertIDs& l : s.polygons) {
        std::vector<OpenMesh::VertexHandle> f;
        for (unsigned i = 0; i < l.size(); ++i)
            f.push_back(v[l[i]]);
        // OpenMesh returns an invalid handle for a face that would make the mesh non-manifold.
        // Such a face would be missing from the counts, so it is reported here.
        EXPECT_TRUE(om.add_face(f).is_valid());
    }
    std::size_t verts = 0, borders = 0, components = 0;
    for (const auto vh : om.vertices())
        verts += !om.is_isolated(vh);
    for (const auto eh : om.edges())
        borders += om.is_boundary(eh);
    // Faces joined through shared edges.
    std::vector<char> seen(om.n_faces(), 0);
    for (const auto start : om.faces()) {
        if (seen[start.idx()])
            continue;
        // A face not seen yet starts a new component, and the stack then spreads over its
        // neighbours.
        ++components;
        std::vector<OpenMesh::FaceHandle> stack{start};
        seen[start.idx()] = 1;
        while (!stack.empty()) {
            const auto f = stack.back();
            stack.pop_back();
            for (const auto g : om.ff_range(f))
                if (!seen[g.idx()]) {
                    // Marked when pushed, not when popped, so a face reached from two neighbours
                    // is stacked once.
                    seen[g.idx()] = 1;
                    stack.push_back(g);
                }
        }
    }
    return {verts, om.n_edges(), borders, components};
}

// The black squares of an n by n checkerboard: neighbours touch at corners only.
SSoup Checkerboard(unsigned n) {
    SSoup grid = QuadGrid(n, n), s;
    // The full grid's positions are kept, so the vertex ids in the copied polygons stay valid. For
    // n = 6, 18 of the 36 squares are copied.
    s.positions = grid.positions;
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i)
            if ((i + j) % 2 == 0)
                s.polygons.push_back(grid.polygons[j * n + i]);
    return s;
}

// Loads a polygon file into the soup type that the three counting functions take, with polygons of
// whatever size the file has. A failed read is reported but still returns a soup.
SSoup ReadOff(const std::string& path) {
    std::vector<Point> points;
    std::vector<std::vector<std::size_t>> polygons;
    EXPECT_TRUE(CGAL::IO::read_polygon_soup(path, points, polygons)) << path;
    SSoup s;
    for (const Point& p : points)
        s.positions.emplace_back(p.x(), p.y(), p.z());
    for (const auto& l : polygons) {
        CMeshUV::VertIDs ids;
        for (const std::size_t i : l)
            ids.push_back(unsigned(i));
        s.polygons.push_back(ids);
    }
    return s;
}

} // namespace

TEST(MeshOracle, GeneratedMeshes) {
    // The joined grid and sphere stand apart and share no vertex, so this entry checks the
    // component count on a mesh of more than one piece.
    const std::map<std::string, SSoup> soups = {
        {"quad grid", QuadGrid(7, 5)},
        {"quad sphere", QuadSphere(6)},
        {"torus", Torus(12, 8)},
        {"pole", Pole(300, true)},
        {"open pole", Pole(40, false)},
        {"grid beside a sphere", Join(QuadGrid(3, 3), QuadSphere(2), {10, 0, 0})},
    };
    for (const auto& [name, soup] : soups) {
        SCOPED_TRACE(name);
        const SCounts ours = Ours(soup);
        EXPECT_EQ(ours, FromCGAL(soup));
        EXPECT_EQ(ours, FromOpenMesh(soup));
    }
}

TEST(MeshOracle, VerticesWhereFansMeetAreSplit) {
    // Inner grid vertices are shared by two black squares that meet at the corner only, which
    // makes two separate fans there.
    const SSoup soup = Checkerboard(6);
    const SCounts ours = Ours(soup);
    EXPECT_EQ(ours, FromCGAL(soup, true));
    // Once split, no two squares share a vertex: 18 squares give 4 * 18 = 72 vertices and 18
    // components.
    EXPECT_EQ(ours.verts, 4 * soup.polygons.size());
    EXPECT_EQ(ours.components, soup.polygons.size());
}

TEST(MeshOracle, CgalDemoMeshes) {
    for (const char* file : {"elephant.off", "fandisk.off", "mech-holes-shark.off", "pig.off",
                             "cube_quad.off", "cube_poly.off"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(CGAL_MESH_DIR) + "/" + file;
        // Stops the test with a hint on how to get the data, rather than going on to compare the
        // counts of an empty soup.
        ASSERT_TRUE(std::filesystem::exists(path)) << "run scripts/setup: libcgal-demo provides " << path;
        const SSoup soup = ReadOff(path);
        const SCounts ours = Ours(soup);
        EXPECT_EQ(ours, FromCGAL(soup));
        EXPECT_EQ(ours, FromOpenMesh(soup));
    }
}
