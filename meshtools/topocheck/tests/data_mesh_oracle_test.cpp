// Real meshes of the CGAL demo data, clean and with damage made on purpose: the counts against an
// independent sort-based reading of the same soup, and the repaired lists against CGAL's and
// OpenMesh's halfedge meshes and Open3D's manifold checks.

#include "meshtools/topocheck/tests/damaged_meshes.h"
#include "meshtools/topocheck/tests/fan_count.h"
#include "meshtools/topocheck/tests/topocheck_support.h"

#include <CGAL/IO/polygon_soup_io.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/Utils/Noncopyable.hh>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace topocheck_test;
namespace fs = std::filesystem;

namespace {

using Point = CGAL::Simple_cartesian<double>::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Vertex v of the soup lies at points[v]. Damage is applied to a copy of the soup, so points keeps
// describing the undamaged mesh.
struct DataMesh {
    std::vector<Point> points;
    Soup soup;
};

// Loads one mesh and numbers its soup by the file's points. The checks are EXPECTs because an
// ASSERT can't be used in a function that returns a value. A missing or unreadable file is
// therefore reported and the function still returns whatever was read.
DataMesh Read(const std::string& name) {
    DataMesh mesh;
    const fs::path path = fs::path(CGAL_MESH_DIR) / name;
    std::vector<std::vector<std::size_t>> polygons;
    EXPECT_TRUE(fs::exists(path)) << "run scripts/setup: libcgal-demo provides " << path;
    EXPECT_TRUE(CGAL::IO::read_polygon_soup(path.string(), mesh.points, polygons)) << path;
    // CGAL reads size_t indices while the soup holds int, and the iterator pair converts them one
    // by one.
    for (const auto& p : polygons)
        mesh.soup.polygons.emplace_back(p.begin(), p.end());
    mesh.soup.vertexCount = static_cast<int>(mesh.points.size());
    return mesh;
}

// Damage adds vertices (fin tips, parts) after the mesh's own: they get points of their own nearby.
std::vector<Point> PointsFor(const DataMesh& mesh, int vertexCount) {
    // The mesh's own points come first and unchanged, so old indices stay valid. With 100 own
    // points, vertex 103 starts from point 3 and moves by 0.05 in x (103 % 7 = 5), 0.01 in y and
    // -0.01 in z (103 % 3 = 1).
    std::vector<Point> points = mesh.points;
    for (int v = static_cast<int>(points.size()); v < vertexCount; ++v) {
        const Point& p = mesh.points[static_cast<std::size_t>(v) % mesh.points.size()];
        points.emplace_back(p.x() + 0.01 * (v % 7), p.y() + 0.01, p.z() - 0.01 * (v % 3));
    }
    return points;
}

// Faces that CGAL's and OpenMesh's halfedge meshes refuse when built face by face.
std::array<int, 2> RefusedFaces(const std::vector<Point>& points, const Polygons& polygons) {
    // Both meshes start empty and get their vertices in index order, so a handle made from the
    // plain number v names the same vertex in each. Every point must be added before the first
    // face.
    SurfaceMesh sm;
    for (const Point& p : points)
        sm.add_vertex(p);
    OpenMesh::PolyMesh_ArrayKernelT<> om;
    for (const Point& p : points)
        om.add_vertex({float(p.x()), float(p.y()), float(p.z())});
    std::array<int, 2> refused{0, 0};
    for (const auto& polygon : polygons) {
        std::vector<SurfaceMesh::Vertex_index> a;
        std::vector<OpenMesh::VertexHandle> b;
        for (const int v : polygon) {
            a.emplace_back(static_cast<SurfaceMesh::size_type>(v));
            b.emplace_back(v);
        }
        // A refusal shows as a null face in CGAL and as an invalid handle in OpenMesh; each
        // comparison adds 0 or 1. A refused face is not in the mesh, so later faces are tried
        // against a mesh without it.
        refused[0] += sm.add_face(a) == SurfaceMesh::null_face();
        refused[1] += !om.add_face(b).is_valid();
    }
    return refused;
}

// The header gives vertices, faces and an edge count of 0. Each face line starts with its number
// of corners: the triangle {4, 0, 7} becomes "3 4 0 7". The stream closes on return, so the file
// is complete before another process opens it.
void WriteOff(const fs::path& file, const std::vector<Point>& points, const Polygons& polygons) {
    std::ofstream out(file);
    out << "OFF\n" << points.size() << ' ' << polygons.size() << " 0\n";
    for (const Point& p : points)
        out << p.x() << ' ' << p.y() << ' ' << p.z() << '\n';
    for (const auto& polygon : polygons) {
        out << polygon.size();
        for (const int v : polygon)
            out << ' ' << v;
        out << '\n';
    }
}

// Checks all files in one Python process and returns everything it printed. If the pipe can't be
// opened the result is empty, which the caller notices because it counts the verdict lines.
std::string RunOpen3d(const std::vector<fs::path>& files) {
    // Its OpenMP threads would otherwise spin between the files.
    std::string command = "OMP_WAIT_POLICY=PASSIVE /usr/bin/python3 " ZARN_SOURCE_DIR
                          "/meshtools/topocheck/tests/open3d_manifold.py";
    for (const fs::path& f : files)
        command += " " + f.string();
    std::string output;
    // With stderr joined to stdout, a Python error ends up in the failure message. The output is
    // read to its end before pclose, which gives 0 only if the command exited with 0.
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        EXPECT_EQ(::pclose(pipe), 0) << output;
    }
    return output;
}

// One soup's results: found comes from a validator that only ran Find, the rest from a second one
// that ran Remediate. The faces use the repaired numbering, and points holds one point for each
// repaired vertex.
struct Repair {
    Counts found, remediated;
    Polygons faces;
    std::vector<Point> points;
    bool altered;
    int vertices;
    std::vector<int> detected;
};

// Find and Remediate each get a fresh validator, so neither count can depend on the other run.
Repair RepairSoup(const Soup& soup, const std::vector<Point>& inputPoints) {
    const FaceLists lists = Lists(soup.polygons, soup.vertexCount);
    Repair r;
    auto found = Make(lists);
    r.found = Find(*found);
    auto v = Make(lists);
    r.remediated = Remediate(*v);
    r.faces = WorkingFaces(*v, FaceCount(lists));
    r.altered = v->IsTopologyAltered();
    r.vertices = v->GetNumberOfManifoldVertices();
    r.detected = Copy(v->GetDetectedNonManifoldVertexIndices());
    // A vertex made by a split takes the point of the input vertex it came from, so several
    // repaired vertices may share one position.
    for (int i = 0; i < r.vertices; ++i)
        r.points.push_back(
            inputPoints[static_cast<std::size_t>(v->GetSourceVertex(static_cast<std::uint64_t>(i)))]);
    ExpectConsistent(*v, FaceCount(lists), true);
    // Faces, their sizes and every corner's source vertex are those of the input.
    EXPECT_EQ(r.faces.size(), soup.polygons.size());
    // Mapping corners back to their sources must give the input exactly, with faces and corners in
    // the same order. If vertex 5 was split and a corner now reads 9, the source of 9 has to be 5.
    Polygons sources = r.faces;
    for (auto& p : sources)
        for (int& corner : p)
            corner = v->GetSourceVertex(static_cast<std::uint64_t>(corner));
    EXPECT_EQ(sources, soup.polygons);
    return r;
}

class DataMeshes : public ::testing::TestWithParam<const char*> {};

// The ASSERTs first establish with the independent reading that the mesh really is clean. Only
// then does a nonzero count point at the validator and not at the data.
TEST_P(DataMeshes, CleanMeshIsLeftAlone) {
    const DataMesh mesh = Read(GetParam());
    const SoupReading reading = ReadSoup(mesh.soup.polygons, mesh.soup.vertexCount);
    ASSERT_EQ(reading.repeatedHalfEdges, 0u);
    ASSERT_TRUE(reading.multiFanVertices.empty());
    const Repair r = RepairSoup(mesh.soup, mesh.points);
    EXPECT_EQ(r.found, (Counts{0, 0}));
    EXPECT_EQ(r.remediated, (Counts{0, 0}));
    EXPECT_FALSE(r.altered);
    EXPECT_EQ(r.faces, mesh.soup.polygons);
}

// The apply step has to leave at least one defect on every mesh, since the test expects the
// topology to be altered.
struct DamageKind {
    const char* name;
    std::function<void(Damage&, Soup&)> apply;
    bool edgesStayManifold; // only non-manifold vertices are made
};

// The position in this table sets the seed, 1 for the first row to 8 for the last, so a row
// inserted in the middle changes the damage of those after it. On an edge that already has two
// faces, 1, 2 or 3 fins make three, four or five.
const DamageKind kDamage[] = {
    {"glued duplicate faces", [](Damage& d, Soup& s) { d.GlueDuplicates(s, 6); }, false},
    {"fins of three faces", [](Damage& d, Soup& s) { d.AddFins(s, 6, 1); }, false},
    {"fins of four and five faces", [](Damage& d, Soup& s) { d.AddFins(s, 4, 2), d.AddFins(s, 3, 3); },
     false},
    {"flipped faces", [](Damage& d, Soup& s) { d.FlipFaces(s, 12); }, false},
    {"pinched vertices", [](Damage& d, Soup& s) { d.PinchVertices(s, 8); }, true},
    {"bow-ties between parts", [](Damage& d, Soup& s) { d.BowTieParts(s, 8); }, true},
    {"mixed polygons, pinched and bow-tied",
     [](Damage& d, Soup& s) { d.MergeTriangles(s, 200), d.PinchVertices(s, 5), d.BowTieParts(s, 5); }, true},
    {"everything at once",
     [](Damage& d, Soup& s) {
         // Merging comes first because it only joins triangles across an edge used once in each
         // direction, and the later damage takes such edges away.
         d.MergeTriangles(s, 100), d.GlueDuplicates(s, 4), d.AddFins(s, 4, 2), d.FlipFaces(s, 8);
         d.PinchVertices(s, 4), d.BowTieParts(s, 4);
     },
     false},
};

TEST_P(DataMeshes, DamagedMeshesAreCountedAndRepairedToManifolds) {
    const DataMesh mesh = Read(GetParam());
    // The process id keeps test processes that run at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() / ("topocheck_oracle_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::vector<fs::path> triangleResults;
    std::uint32_t seed = 1;
    for (const DamageKind& kind : kDamage) {
        SCOPED_TRACE(kind.name);
        Soup soup = mesh.soup;
        Damage damage(seed++);
        kind.apply(damage, soup);
        const std::vector<Point> points = PointsFor(mesh, soup.vertexCount);
        const SoupReading reading = ReadSoup(soup.polygons, soup.vertexCount);
        const Repair r = RepairSoup(soup, points);

        // Each use of a directed edge beyond its first counts once. On a mesh without repeats, six
        // glued triangles add three uses each, which makes 18.
        EXPECT_EQ(r.remediated.edges, reading.repeatedHalfEdges);
        // Beside a non-manifold edge a Find looks at no vertex.
        EXPECT_EQ(r.found, kind.edgesStayManifold ? r.remediated : (Counts{0, r.remediated.edges}));
        EXPECT_TRUE(r.altered);
        ASSERT_EQ(reading.repeatedHalfEdges == 0, kind.edgesStayManifold);
        if (kind.edgesStayManifold) {
            // Without a non-manifold edge the vertices found are those with more than one fan, and
            // every further fan gets a vertex of its own.
            EXPECT_EQ(r.detected, reading.multiFanVertices);
            // The list names a vertex once however many fans it has, while the new vertices count
            // the further fans. A vertex with three fans adds one here and two to the next check.
            EXPECT_EQ(r.remediated.vertices, reading.multiFanVertices.size());
            EXPECT_EQ(static_cast<std::uint64_t>(r.vertices - soup.vertexCount), reading.extraFans);
        }
        const SoupReading after = ReadSoup(r.faces, r.vertices);
        EXPECT_EQ(after.repeatedHalfEdges, 0u);
        EXPECT_TRUE(after.multiFanVertices.empty());

        std::vector<std::vector<std::size_t>> polygons;
        for (const auto& p : r.faces)
            polygons.emplace_back(p.begin(), p.end());
        EXPECT_TRUE(PMP::is_polygon_soup_a_polygon_mesh(polygons));
        EXPECT_EQ(RefusedFaces(r.points, r.faces), (std::array<int, 2>{0, 0}));
        // Only all-triangle results go to Open3D. The files are named by their position, 0.off,
        // 1.off and so on.
        if (std::all_of(r.faces.begin(), r.faces.end(), [](const auto& p) { return p.size() == 3; })) {
            triangleResults.push_back(folder / (std::to_string(triangleResults.size()) + ".off"));
            WriteOff(triangleResults.back(), r.points, r.faces);
        }
    }
    // With no files, the closing comparison of counts would pass as 0 == 0 without a single check.
    ASSERT_FALSE(triangleResults.empty());
    const std::string verdicts = RunOpen3d(triangleResults);
    std::istringstream lines(verdicts);
    std::size_t checked = 0;
    for (std::string line; std::getline(lines, line);) {
        // Warnings on stderr land in the same text, so only lines with a triangle count are taken
        // as verdicts.
        if (line.find(" triangles=") == std::string::npos)
            continue;
        ++checked;
        EXPECT_NE(line.find(" edge=1 vertex=1"), std::string::npos) << line;
    }
    // One verdict for each file is required, or a script that skipped some would go unnoticed.
    EXPECT_EQ(checked, triangleResults.size()) << verdicts;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Cgal, DataMeshes,
                         ::testing::Values("elephant.off", "fandisk.off", "armadillo.off",
                                           "mannequin-devil.off"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "mannequin-devil.off" becomes "mannequin_devil".
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
