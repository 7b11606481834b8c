// Unfold and Optimize on a hemisphere and on CGAL's example meshes cut along their seam selections,
// against CGAL's LSCM parameterizer on the same cut mesh.
#include "CgalParameterizers.h"
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

namespace NOMD::test {
namespace {

struct SOracleCase {
    const char* name;
    SCutMesh mesh;
};

// A mesh that does not load is left out here without a message. The test that uses the list
// asserts its size, so a missing mesh still fails there.
std::vector<SOracleCase> OracleCases() {
    std::vector<SOracleCase> cases;
    cases.push_back({"hemisphere", PolarDisk(12, 40, true)});
    for (const char* name : {"lion", "bear"}) {
        SCutMesh m;
        if (LoadCutOff(std::string(CGAL_PARAM_MESHES) + "/" + name + ".off",
                       std::string(CGAL_PARAM_SEAMS) + "/" + name + ".selection.txt", m))
            cases.push_back({name, m});
    }
    return cases;
}

// Each call imports into an engine of its own, so a layout never starts from the result of an
// earlier run and the figures can be compared.
SLayoutMeasures Unfolded(const SCutMesh& m, int iterations, bool guards) {
    COrmundAPI api;
    EXPECT_FALSE(COrmundAPI::HasError(api.Do("Import", m.Arrays().Params())));
    const CRef r = api.Do("Unfold", UnfoldParams(iterations, guards));
    EXPECT_FALSE(COrmundAPI::HasError(r)) << COrmundAPI::GetErrorString(r);
    // A solve that fails leaves its island as it was and reports only a warning. Without this
    // check the imported coordinates would be measured as if they were the result.
    EXPECT_FALSE(COrmundAPI::HasWarning(r));
    return Measure(EngineOf(api).GetUpdatedMesh());
}

TEST(UnfoldOracle, NoFlipsNoCrossingsAndLessDistortionThanLSCM) {
    const std::vector<SOracleCase> cases = OracleCases();
    ASSERT_EQ(cases.size(), 3u) << "CGAL's example meshes are missing";
    for (const SOracleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SLayoutMesh lscm;
        // The reference parameterizer gets the same cut mesh, so both layouts have the same seams
        // and differ only in how they are flattened.
        ASSERT_TRUE(CgalLayout(c.mesh, ECgalMethod::LSCM, lscm));
        const SLayoutMeasures reference = MeasureLayout(lscm);
        // The flattening alone: where its layout would flip a triangle, the guarded move stops short
        // and leaves the rest of the way to the Optimize pass, so it is measured unguarded.
        const SLayoutMeasures plain = Unfolded(c.mesh, -1, false);
        EXPECT_LT(plain.angleMean, reference.angleMean);
        const SLayoutMeasures optimized = Unfolded(c.mesh, 3, true);
        EXPECT_EQ(optimized.flips, 0u);
        EXPECT_EQ(optimized.crossings, 0u);
        // The optimized layout is compared with LSCM by area only. Its mean angle is printed below
        // but not checked, while the angle comparison above uses the plain flattening.
        EXPECT_LT(optimized.areaMean, reference.areaMean);
        std::printf("%s: LSCM angle %.4f area %.4f; unfold angle %.4f area %.4f; with optimize angle %.4f "
                    "area %.4f\n",
                    c.name, reference.angleMean, reference.areaMean, plain.angleMean, plain.areaMean,
                    optimized.angleMean, optimized.areaMean);
    }
}

} // namespace
} // namespace NOMD::test

#include "MeshFileTestUtil.h"

#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <tiny_obj_loader.h>

#include <fstream>
#include <regex>

namespace NOMD::test {
namespace {

// The cut cylinder as an OBJ file, its texture coordinates off the plane (so not flat yet).
void WriteObj(const SCutMesh& m, const std::string& path) {
    // The stream writes six significant digits by default, so the program reads slightly rounded
    // coordinates. It closes when the function returns, which completes the file before the
    // program is started on it.
    std::ofstream out(path);
    for (std::size_t i = 0; i < m.xyz.size(); i += 3)
        out << "v " << m.xyz[i] << " " << m.xyz[i + 1] << " " << m.xyz[i + 2] << "\n";
    for (std::size_t i = 0; i < m.uvw.size(); i += 3)
        out << "vt " << m.uvw[i] << " " << m.uvw[i + 1] << " " << m.uvw[i + 2] << "\n";
    for (std::size_t t = 0; t < m.tris.size(); t += 3) {
        out << "f";
        // OBJ counts from 1, hence the + 1 on both indices. Position and texture index are written
        // separately, so that a vertex on the cut can keep one position and have two texture
        // vertices.
        for (std::size_t k = 0; k < 3; ++k)
            out << " " << m.tris[t + k] + 1 << "/" << m.texIDs[t + k] + 1;
        out << "\n";
    }
}

TEST(UvsolveRun, UnfoldsAndOptimizesACutMeshIntoAnObjTinyobjloaderReads) {
    CTempFolder dir("unfoldrun");
    WriteObj(CutCylinder(24, 8), dir / "cylinder.obj");
    std::string output;
    ASSERT_EQ(RunProgram({UVSOLVE_RUN, dir / "cylinder.obj", "-o", dir / "out.obj", "--unfold", "--optimize"},
                         output, dir / "run.log"),
              0)
        << output;
    EXPECT_NE(output.find("Unfold: done"), std::string::npos) << output;
    EXPECT_NE(output.find("in 1 island"), std::string::npos) << output;
    // 24 by 8 quads give 24 * 8 * 2 = 384 triangles. The cut makes the sheet a single island.
    EXPECT_NE(output.find("layout: 384 triangles, 0 flipped, 0 degenerate, 0 crossing border pairs"),
              std::string::npos)
        << output;
    // A cylinder unrolls without distortion, so the angle figure must vanish at the three decimals
    // printed.
    EXPECT_NE(output.find("angle distortion 0.000 deg"), std::string::npos) << output;
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(dir / "out.obj")) << reader.Error();
    EXPECT_EQ(reader.GetShapes().at(0).mesh.num_face_vertices.size(), 384u);
    // The cut doubles one column of vertices: 25 columns by 9 rows make 225 texture vertices with
    // two numbers each, 450 in all. An uncut seam would leave 24 columns.
    EXPECT_EQ(reader.GetAttrib().texcoords.size(), 2u * 25 * 9);
}

TEST(UvsolveRun, SelectsTwoLoopsOfAQuadTorusCutsAndUnfoldsOneFlatIsland) {
    CTempFolder dir("selectcut");
    const unsigned nu = 12, nv = 8;
    {
        std::ofstream obj(dir / "torus.obj");
        const double pi = 3.14159265358979323846;
        for (unsigned j = 0; j < nv; ++j)
            for (unsigned i = 0; i < nu; ++i) {
                // The ring has radius 2 and the tube radius 1; u runs round the ring and v round
                // the tube.
                const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
                obj << "v " << (2 + std::cos(v)) * std::cos(u) << " " << (2 + std::cos(v)) * std::sin(u)
                    << " " << std::sin(v) << "\n";
            }
        // The modulo closes the grid in both directions and the + 1 makes the index an OBJ one:
        // at(12, 0) is vertex 1 again, and at(11, 7) is the last, 7 * 12 + 11 + 1 = 96.
        const auto at = [&](unsigned i, unsigned j) { return (j % nv) * nu + (i % nu) + 1; };
        for (unsigned j = 0; j < nv; ++j)
            for (unsigned i = 0; i < nu; ++i)
                obj << "f " << at(i, j) << " " << at(i + 1, j) << " " << at(i + 1, j + 1) << " "
                    << at(i, j + 1) << "\n";
    }
    // The loops through the first quad's first two sides run round the torus both ways.
    const auto loop = [](int edge) {
        // The task is given as text, and only the edge ID changes between the two selections.
        return "Select={PrimType string \"Edge\" Loop table {} IDs ints { " + std::to_string(edge) +
               " } Select bool true ReturnEdgesSel bool true }";
    };
    std::string output;
    // Both loops are needed: a torus cut along one is still a tube, and only the second cut opens
    // it into a disk that can lie flat.
    ASSERT_EQ(RunProgram({UVSOLVE_RUN, dir / "torus.obj", "-o", dir / "out.obj", "--unfold", "--cut",
                          "--task", loop(0), "--task", loop(1)},
                         output, dir / "run.log"),
              0)
        << output;
    EXPECT_NE(output.find("Unfold: done"), std::string::npos) << output;
    EXPECT_NE(output.find("polygons in 1 island"), std::string::npos) << output;
    // 12 by 8 quads make 96 polygons, counted as two triangles each.
    EXPECT_NE(output.find("192 triangles, 0 flipped"), std::string::npos) << output;
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(dir / "out.obj")) << reader.Error();
    // Cut open along one loop each way: a (nu + 1) by (nv + 1) grid of texture vertices, all flat.
    EXPECT_EQ(reader.GetAttrib().texcoords.size(), 2u * (nu + 1) * (nv + 1));
}

// The meshes side by side in one, each its own island.
SCutMesh Joined(const std::vector<SCutMesh>& meshes) {
    SCutMesh all;
    double shift = 0;
    for (const SCutMesh& m : meshes) {
        // The offsets must be read before this mesh is appended, since they are the counts of what
        // is already there. Positions and texture vertices have separate offsets because a cut
        // mesh has more of the latter.
        const int positions = int(all.xyz.size() / 3), texs = int(all.uvw.size() / 3);
        // Only x is shifted, by 10 more for each mesh. The texture coordinates are copied
        // unshifted, as the tasks run afterwards lay them out anew.
        for (std::size_t i = 0; i < m.xyz.size(); ++i)
            all.xyz.push_back(m.xyz[i] + (i % 3 == 0 ? shift : 0));
        for (const int t : m.tris)
            all.tris.push_back(t + positions);
        for (const int t : m.texIDs)
            all.texIDs.push_back(t + texs);
        all.uvw.insert(all.uvw.end(), m.uvw.begin(), m.uvw.end());
        shift += 10;
    }
    return all;
}

// A layout OBJ's triangles laid in the plane z = 0 as one CGAL mesh; false when a face does not join.
bool FlatLayout(const std::string& path, CgalMesh& mesh, std::string& error) {
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path)) {
        error = reader.Error();
        return false;
    }
    // The layout file holds its flat coordinates as ordinary vertex positions, so they are read
    // from there and not from the texture coordinates.
    const std::vector<double>& v = reader.GetAttrib().vertices;
    std::vector<CgalMesh::Vertex_index> at;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        at.push_back(mesh.add_vertex(CgalKernel::Point_3(v[i], v[i + 1], 0)));
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        const auto& ids = shape.mesh.indices;
        // The reader splits polygons into triangles by default, so the indices can be taken in
        // threes.
        for (std::size_t i = 0; i + 2 < ids.size(); i += 3)
            if (mesh.add_face(at[std::size_t(ids[i].vertex_index)], at[std::size_t(ids[i + 1].vertex_index)],
                              at[std::size_t(ids[i + 2].vertex_index)]) == CgalMesh::null_face()) {
                // CGAL refuses a face that would put a third triangle on an edge or run an edge in
                // the same direction as its neighbour. The number counts within the current shape
                // and starts at 0.
                error = "face " + std::to_string(i / 3) + " does not join the mesh";
                return false;
            }
    }
    return true;
}

TEST(UvsolveRun, PacksCutRealMeshesIntoTheUnitBoxWithoutOverlap) {
    // The oracle sees overlap in the plane: two flat triangles over each other intersect.
    CgalMesh probe;
    // Each call adds a new vertex, so the two triangles share none and can only meet by lying over
    // each other: (0.2, 0.2) is inside the first. If the oracle missed this flat overlap, its
    // answer on the packed layout would prove nothing.
    const auto p = [&](double x, double y) { return probe.add_vertex(CgalKernel::Point_3(x, y, 0)); };
    probe.add_face(p(0, 0), p(1, 0), p(0, 1));
    probe.add_face(p(0.2, 0.2), p(1.2, 0.2), p(0.2, 1.2));
    EXPECT_TRUE(CGAL::Polygon_mesh_processing::does_self_intersect(probe));

    std::vector<SCutMesh> meshes{CutCylinder(24, 8)};
    for (const char* name : {"lion", "bear"}) {
        SCutMesh m;
        // A mesh that cannot be loaded stops the test here, since the island count below relies on
        // all three being there.
        ASSERT_TRUE(LoadCutOff(std::string(CGAL_PARAM_MESHES) + "/" + name + ".off",
                               std::string(CGAL_PARAM_SEAMS) + "/" + name + ".selection.txt", m))
            << "CGAL's example meshes are missing";
        meshes.push_back(m);
    }
    CTempFolder dir("packrun");
    WriteObj(Joined(meshes), dir / "cut.obj");
    std::string output;
    ASSERT_EQ(RunProgram({UVSOLVE_RUN, dir / "cut.obj", "--unfold", "--optimize", "--pack", "--layout",
                          dir / "layout.obj"},
                         output, dir / "run.log"),
              0)
        << output;
    EXPECT_NE(output.find("Pack: done"), std::string::npos) << output;
    EXPECT_NE(output.find("in 3 islands"), std::string::npos) << output;
    // The first group captures the number after the label. It is a share of the box, so it cannot
    // exceed 1, and the lower bound catches a packing that leaves the islands tiny.
    std::smatch utilisation;
    ASSERT_TRUE(std::regex_search(output, utilisation, std::regex(R"(pack: utilisation ([0-9.]+))")))
        << output;
    EXPECT_GT(std::stod(utilisation[1]), 0.2) << output;
    EXPECT_LE(std::stod(utilisation[1]), 1.0) << output;

    CgalMesh layout;
    std::string error;
    ASSERT_TRUE(FlatLayout(dir / "layout.obj", layout, error)) << error;
    // An empty layout would pass both checks below. The cylinder brings only 384 triangles, so
    // more than 1000 also shows that the other meshes contributed.
    ASSERT_GT(layout.number_of_faces(), 1000u);
    for (const auto v : layout.vertices()) {
        const CgalKernel::Point_3& q = layout.point(v);
        // The slack of 1e-9 lets an island touch the side of the box despite rounding.
        ASSERT_TRUE(q.x() >= -1e-9 && q.x() <= 1 + 1e-9 && q.y() >= -1e-9 && q.y() <= 1 + 1e-9) << q;
    }
    // Triangles that merely share an edge or a corner do not count as intersecting, so a hit means
    // real overlap, within an island or between two.
    EXPECT_FALSE(CGAL::Polygon_mesh_processing::does_self_intersect(layout));
}

} // namespace
} // namespace NOMD::test
