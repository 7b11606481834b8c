// The imported mesh data: reading the host's arrays, the UV mesh's vertices, the host's triangulation
// in texture ids, the names a file carries and the conversions between the two numberings.

#include "ImportFixtures.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/progress/CProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NOMD;
using namespace NOMD::test;

namespace {

std::vector<unsigned> IDsOf(const CMeshIO::IDs& ids) {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < ids.size(); ++i)
        out.push_back(ids[i]);
    return out;
}

using U = std::vector<unsigned>;

std::string ThrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const CEx& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(CMeshIO, ArraysWithAnUnmappedPolygon) {
    CMeshIO io;
    // Three triangles; the middle one has no texture corners.
    const std::vector<int> sizes{3, 3, 3}, xyzIDs{0, 1, 2, 1, 3, 2, 2, 3, 4};
    const std::vector<double> xyz(15, 0.0), uvw(18, 0.5);
    EXPECT_EQ(io.SetFromArrays(sizes, xyzIDs, xyz, {0, 1, 2, 3, 4, 5}, uvw, {1}), 0);
    ASSERT_EQ(io.PolyUVWIDs.size(), 3u);
    EXPECT_EQ(IDsOf(io.PolyUVWIDs[0]), (U{0, 1, 2}));
    EXPECT_TRUE(io.PolyUVWIDs[1].empty());
    EXPECT_EQ(IDsOf(io.PolyUVWIDs[2]), (U{3, 4, 5})); // from where the previous mapped polygon stopped
    EXPECT_EQ(IDsOf(io.PolyXYZIDs[1]), (U{1, 3, 2}));
    EXPECT_EQ(io.XYZCoords.size(), 5u);
    EXPECT_EQ(io.Props.GetType(), VT_TABLE);

    // A refused read leaves the data as it was.
    EXPECT_EQ(io.SetFromArrays(sizes, {0, 1, 2, 1, 3, 2, 2, 3, 5}, xyz, {0, 1, 2, 3, 4, 5}, uvw, {1}),
              CMeshIO::kPolygonListError);
    EXPECT_EQ(io.PolyXYZIDs.size(), 3u);
    EXPECT_EQ(IDsOf(io.PolyXYZIDs[2]), (U{2, 3, 4}));
}

TEST(CMeshIO, UVMeshKeepsCornersOfDifferentPositionsApart) {
    CMeshIO io;
    // Two quads stacked in UV: the same four texture coordinates on unrelated positions.
    std::vector<double> xyz;
    for (int i = 0; i < 8; ++i)
        for (const double c : {double(i % 2), double((i / 2) % 2), double(i / 4) * 5})
            xyz.push_back(c);
    ASSERT_EQ(io.SetFromArrays({4, 4, 3}, {0, 1, 3, 2, 4, 5, 7, 6, 1, 5, 7}, xyz,
                               {0, 1, 2, 3, 0, 1, 2, 3, 1, 1, 2}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {}),
              0);
    std::vector<CVector3> positions;
    std::vector<CMeshIO::IDs> polygons;
    ASSERT_TRUE(io.GetUVMeshPolygons(positions, polygons));
    EXPECT_EQ(IDsOf(polygons[0]), (U{0, 1, 2, 3}));
    EXPECT_EQ(IDsOf(polygons[1]), (U{4, 5, 6, 7}));
    // Texture id 1 on positions 1 and 5: the one met again keeps its vertex; id 2 on 3 and 7 likewise.
    EXPECT_EQ(IDsOf(polygons[2]), (U{1, 5, 6}));
    ASSERT_EQ(positions.size(), 8u);
    EXPECT_EQ(positions[1].z, 0.0);
    EXPECT_EQ(positions[5].z, 5.0);
    EXPECT_EQ(positions[7].x, 0.0);
    EXPECT_EQ(positions[7].y, 1.0);
}

TEST(CMeshIO, HostTriangulationInTextureIDs) {
    // One quad: position ids 5 6 7 8, texture ids 0 1 2 3.
    EXPECT_EQ(GetTriangleUVWIDs({4}, {5, 6, 7, 8}, {0, 1, 2, 3}, {5, 6, 7, 5, 7, 8}, {}),
              (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(
        ThrownText([] {
            GetTriangleUVWIDs({4}, {5, 6, 7, 8}, {0, 1, 2, 3}, {5, 6, 9, 5, 7, 8}, {});
        }),
        "Bad formed PolyXYZIDs and TriangleXYZIDs lists. A vertex ID present in triangleXYZIDs is not found "
        "again into the corresponding polygon of PolyXYZIDs.");
    // A polygon of two corners has no triangle but moves the corners on.
    EXPECT_EQ(GetTriangleUVWIDs({2, 3}, {0, 1, 2, 3, 4}, {9, 8, 7, 6, 5}, {2, 3, 4}, {}),
              (std::vector<int>{7, 6, 5}));
    // An unmapped polygon: its position corners and triangles are passed, its texture corners are not
    // in the list.
    EXPECT_EQ(GetTriangleUVWIDs({3, 4, 3}, {0, 1, 2, 1, 3, 4, 2, 2, 4, 5}, {10, 11, 12, 20, 21, 22},
                                {0, 1, 2, 1, 3, 4, 1, 4, 2, 2, 4, 5}, {1}),
              (std::vector<int>{10, 11, 12, 20, 21, 22}));
    // Lists of the wrong length are refused before anything is read.
    EXPECT_EQ(ThrownText([] {
                  GetTriangleUVWIDs({4}, {5, 6, 7, 8}, {0, 1, 2, 3}, {5, 6, 7, 5, 7}, {});
              }),
              "Bad formed TriangleXYZIDs list: it holds 5 ids but the polygons need 6.");
    EXPECT_EQ(
        ThrownText([] {
            GetTriangleUVWIDs({4, 3}, {5, 6, 7, 8, 1, 2, 3}, {0, 1, 2, 3}, {5, 6, 7, 5, 7, 8, 1, 2, 3}, {});
        }),
        "Bad formed PolyUVWIDs list: it holds 4 ids but the polygons need 7.");
    EXPECT_EQ(ThrownText([] {
                  GetTriangleUVWIDs({4}, {5, 6, 7}, {0, 1, 2, 3}, {5, 6, 7, 5, 7, 8}, {});
              }),
              "Bad formed PolyXYZIDs list: it holds 3 ids but the polygons need 4.");
}

TEST(CMeshIO, NamesOfTheFile) {
    CMeshIO io;
    io.PolyXYZIDs.resize(4);
    EXPECT_EQ(io.GetMaterialsNames(), (std::vector<std::string>{"DefaultMat"}));
    EXPECT_EQ(io.GetMaterialsPolyIDs(), (std::vector<int>{0, 0, 0, 0}));
    io.Materials = {{0, "b"}, {2, "a"}};
    EXPECT_EQ(io.GetMaterialsNames(), (std::vector<std::string>{"DefaultMat", "a", "b"}));
    EXPECT_EQ(io.GetMaterialsPolyIDs(), (std::vector<int>{2, 2, 1, 1}));
    io.Materials = {{1, "DefaultMat"}};
    EXPECT_EQ(io.GetMaterialsNames(), (std::vector<std::string>{"DefaultMat", "DefaultMat"}));
    EXPECT_EQ(io.GetMaterialsPolyIDs(), (std::vector<int>{0, 1, 1, 1}));

    io.PolyXYZIDs.resize(5);
    io.SmoothingGroups = {{1, "off"}, {3, "4"}};
    EXPECT_EQ(io.GetSmoothingGroupsPolyIDs(), (std::vector<int>{0, 0, 0, 4, 4}));
    io.SmoothingGroups = {{0, "-12x"}, {2, "+7"}};
    EXPECT_EQ(io.GetSmoothingGroupsPolyIDs(), (std::vector<int>{-12, -12, 7, 7, 7}));

    io.PolyXYZIDs.resize(3);
    io.Groups = {{0, "left right"}, {2, "right"}};
    const auto groups = io.GetPolyGroups();
    EXPECT_EQ(groups.at("left"), (std::vector<int>{0, 1}));
    EXPECT_EQ(groups.at("right"), (std::vector<int>{0, 1, 2}));

    std::vector<std::string> pieces;
    EXPECT_EQ(SplitString(pieces, "a  b", " "), 3u);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitString(pieces, "a--b--", "--"), 3u);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(SplitString(pieces, "abc", ","), 1u);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc"}));
}

TEST(CMeshIO, TextureCoordinatesInTheImportedNumbering) {
    CMeshIO x;
    x.UVWCoords = {{0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}};
    x.PolyUVWIDs.resize(1);
    for (const unsigned v : {2u, 0u, 1u})
        x.PolyUVWIDs[0].push_back(v);
    std::vector<CMeshIO::IDs> imported(1);
    for (const unsigned c : {0u, 1u, 2u})
        imported[0].push_back(c);
    std::vector<double> out;
    EXPECT_EQ(x.GetUVWByImportedIDs(out, imported, 3), 0);
    EXPECT_EQ(out, (std::vector<double>{0.3, 0, 0, 0.1, 0, 0, 0.2, 0, 0}));
    EXPECT_EQ(x.GetUVWByImportedIDs(out, imported, 2), CMeshIO::kTextureCoordsError);
    imported[0].push_back(1);
    EXPECT_EQ(x.GetUVWByImportedIDs(out, imported, 3), CMeshIO::kPolygonListError);
    imported.emplace_back();
    EXPECT_EQ(x.GetUVWByImportedIDs(out, imported, 3), CMeshIO::kTextureListError);
}

TEST(CMeshIO, ImportedTextureIDsToMeshVertices) {
    CMeshIO io;
    const SArrays cube = Cube14();
    ASSERT_EQ(io.SetFromArrays(cube.sizes, cube.xyzIDs, cube.xyz, cube.uvwIDs, cube.uvw, {}), 0);
    std::vector<CVector3> positions;
    std::vector<CMeshIO::IDs> polygons;
    // Every texture coordinate is met with one position: the texture polygons are the mesh's.
    ASSERT_FALSE(io.GetUVMeshPolygons(positions, polygons));
    EXPECT_TRUE(polygons.empty());
    CMultiMeshUV mesh;
    CProgress progress;
    mesh.Build(progress, positions, io.PolyUVWIDs);
    // Texture id 4 is a corner of top, back and left.
    EXPECT_EQ(IDsOf(io.GetUVWVertPolys(4)), (U{1, 2, 4}));
    EXPECT_TRUE(io.GetUVWVertPolys(99).empty());
    std::vector<int> out{-7};
    ConvertImportedVertIDs({4, 0, 99, -1}, io, out, mesh);
    ASSERT_EQ(out.size(), 5u); // three uses of 4, one of 0, nothing for ids the data does not hold
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(out[1], out[2]);
    EXPECT_EQ(out[2], out[3]);
    EXPECT_EQ(mesh.GetVert(unsigned(out[1])).GetXYZ().z, 1.0);      // position 7
    EXPECT_EQ(mesh.GetVert(unsigned(out[4])).GetXYZ().Norm(), 0.0); // position 0

    // Errors get the imported ids of their vertices, through every corner that uses them.
    CTopoErrors errors;
    errors.Add(CTopoError(CTopoError::NonManifoldEdge, "x", out[1], out[4], false));
    errors.Add(CTopoError(CTopoError::IsolatedEdge, "y", 999, false));
    AddImportedVertIDs(errors, mesh, io.PolyXYZIDs);
    EXPECT_EQ(errors.GetError(0).GetImportedVertIDs(), (std::vector<int>{7, 0}));
    EXPECT_EQ(errors.GetError(0).GetTable("Verts").Size(), 2u);
    EXPECT_TRUE(errors.GetError(1).GetImportedVertIDs().empty());
    AddImportedVertIDs(errors, mesh, io.PolyUVWIDs);
    EXPECT_EQ(errors.GetError(0).GetImportedVertIDs(), (std::vector<int>{4, 0}));
}
