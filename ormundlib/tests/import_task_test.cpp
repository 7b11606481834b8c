// The Import task on the engine: islands and seam partners against OpenMesh's halfedges of the
// position polygons, topology failures that keep the old mesh, corners of different positions kept
// apart, data maps and texture coordinates checked whole, and the history it drops.

#include "EngineTestUtil.h"
#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CSubMesh.h"

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// Per polygon and side, the polygon and side across its 3D edge, by OpenMesh's halfedges; -1 on a
// border of the position mesh.
struct SAcross {
    // Both stay -1 on a border. A polygon with side -1 means that the neighbour has no side
    // running the opposite way, which CheckSeams reports as a failure.
    int poly = -1, side = -1;
};

// Builds a second mesh from the positions alone, so UV cuts do not exist in it and it can serve as
// an independent reference. The result is indexed by polygon and side, side j running from corner
// j to the next. The polygons must be manifold and consistently oriented, or add_face refuses
// them.
std::vector<std::vector<SAcross>> AcrossByOpenMesh(const SArrays& a) {
    OpenMesh::PolyMesh_ArrayKernelT<> om;
    std::vector<OpenMesh::VertexHandle> vh;
    for (std::size_t i = 0; i < a.xyz.size(); i += 3)
        vh.push_back(om.add_vertex({float(a.xyz[i]), float(a.xyz[i + 1]), float(a.xyz[i + 2])}));
    std::vector<std::vector<int>> polys;
    // c is the offset of polygon p in the flat corner list and grows by the size of the polygon
    // just left: sizes 4, 4, 4 give the offsets 0, 4 and 8.
    for (std::size_t p = 0, c = 0; p < a.sizes.size(); c += std::size_t(a.sizes[p++])) {
        polys.emplace_back(a.xyzIDs.begin() + std::ptrdiff_t(c),
                           a.xyzIDs.begin() + std::ptrdiff_t(c) + a.sizes[p]);
        std::vector<OpenMesh::VertexHandle> face;
        for (const int v : polys.back())
            face.push_back(vh[std::size_t(v)]);
        // OpenMesh numbers faces in the order they are added, so face and polygon numbers agree,
        // which the lookups below need. A refused face has index -1 and fails here.
        EXPECT_EQ(om.add_face(face).idx(), int(p));
    }
    std::vector<std::vector<SAcross>> across(polys.size());
    for (std::size_t p = 0; p < polys.size(); ++p) {
        const std::vector<int>& l = polys[p];
        for (std::size_t j = 0; j < l.size(); ++j) {
            const int from = l[j], to = l[(j + 1) % l.size()];
            // The halfedge in the polygon's own direction must belong to that polygon; its
            // opposite then leads to the neighbour.
            const auto h = om.find_halfedge(vh[std::size_t(from)], vh[std::size_t(to)]);
            EXPECT_EQ(om.face_handle(h).idx(), int(p));
            const auto o = om.opposite_halfedge_handle(h);
            SAcross x;
            if (!om.is_boundary(o)) {
                x.poly = om.face_handle(o).idx();
                // The neighbour runs the shared edge backwards, so its side starts at "to" and
                // ends at "from". For quads 0 1 2 3 and 1 4 5 2, side 1 of the first goes from 1
                // to 2 and matches side 3 of the second, from 2 to 1.
                const std::vector<int>& w = polys[std::size_t(x.poly)];
                for (std::size_t k = 0; k < w.size(); ++k)
                    if (w[k] == to && w[(k + 1) % w.size()] == from)
                        x.side = int(k);
            }
            across[p].push_back(x);
        }
    }
    return across;
}

// Checks every side of the UV mesh against the halfedges; returns the number of seams (3D edges whose
// two sides are two UV borders).
unsigned CheckSeams(const CMultiMeshUV& m, const SArrays& a) {
    // Each side falls into one of three cases: a border in 3D without a twin, one UV edge shared
    // by both polygons, or two UV edges that name each other as twins.
    const auto across = AcrossByOpenMesh(a);
    unsigned seams = 0;
    for (unsigned p = 0; p < across.size(); ++p)
        for (unsigned j = 0; j < across[p].size(); ++j) {
            SCOPED_TRACE("polygon " + std::to_string(p) + " side " + std::to_string(j));
            // Relies on the import keeping polygon order and corner order, so that side j here is
            // side j of the arrays.
            const CEdgeUV& v = m.GetEdge(m.GetPoly(p).GetEdgeID(j));
            const SAcross x = across[p][j];
            if (x.poly < 0) {
                EXPECT_EQ(v.twinEdgeID, kNoID);
                continue;
            }
            if (x.side < 0) {
                ADD_FAILURE() << "no side across";
                continue;
            }
            const unsigned q = m.GetPoly(unsigned(x.poly)).GetEdgeID(unsigned(x.side));
            // Equal ids mean that the texture polygons are joined here as well, so the edge has a
            // triangle on both sides.
            if (q == v.GetID()) { // one UV edge: inside an island
                EXPECT_EQ(v.GetTriNB(), 2u);
                continue;
            }
            EXPECT_EQ(v.GetTriNB(), 1u);
            // The link is checked in both directions, as a twin that is not answered would mislead
            // code starting from the other side.
            EXPECT_EQ(v.twinEdgeID, q);
            EXPECT_EQ(m.GetEdge(q).twinEdgeID, v.GetID());
            // A seam is met once from each of its polygons and counted from the lower numbered
            // one. The 12 edges of a cube with separate faces are met 24 times and give 12.
            seams += p < unsigned(x.poly);
        }
    return seams;
}

// Three quads on one edge, each its own patch in UV.
SArrays ThreeQuadsOnAnEdge() {
    SArrays a;
    a.xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0, 1, 0, 1, 1, 1, 1};
    a.sizes = {4, 4, 4};
    // Positions 1 and 2 occur in all three quads and form the shared edge. The first quad runs it
    // from 1 to 2, the other two from 2 to 1.
    a.xyzIDs = {0, 1, 2, 3, 1, 4, 5, 2, 1, 6, 7, 2};
    for (int q = 0; q < 3; ++q) {
        // All three patches have the same coordinates and lie on top of each other. What keeps
        // them apart is their ids: 0 to 3, 4 to 7 and 8 to 11.
        for (const double c : {0.0, 0.0, 0.0, 0.3, 0.0, 0.0, 0.3, 0.3, 0.0, 0.0, 0.3, 0.0})
            a.uvw.push_back(c);
        for (int k = 0; k < 4; ++k)
            a.uvwIDs.push_back(4 * q + k);
    }
    return a;
}

// The answer follows the imported texture coordinates, so its length stays the same even where the
// import gave one coordinate several mesh vertices.
std::vector<double> ImportedUVW(COrmundAPI& api) {
    CRef p(VT_TABLE, none);
    p->Add("Data.UseImportedUVWPolygons", CRef(true, none));
    return api.Do("Export", p)->GetDoubles("Data.CoordsUVW");
}

// Holds maps and nothing else, which makes the import work on the mesh in place. Adding mesh
// arrays to the returned table turns it into a request for a new mesh.
CRef MapsRequest(std::initializer_list<std::pair<const char*, CRef>> maps) {
    CRef p(VT_TABLE, none);
    p->Add("Data.Maps", CRef(VT_TABLE, none));
    for (const auto& [name, map] : maps)
        p->Add(std::string("Data.Maps.") + name, map);
    return p;
}

// Size is the number of values per element, so a fitting array has element count times size
// entries: 48 for 24 vertices with 2 each. Nothing is checked here, as the tests need maps that do
// not fit.
CRef Map(const char* primType, std::vector<double> data, int size = 1) {
    CRef m(VT_TABLE, none);
    m->Add("PrimType", CRef(std::string(primType), none));
    m->Add("Data", CRef(data, none));
    m->Add("Size", CRef(size, none));
    return m;
}

// Turns the outcome into a string so that refusals and acceptance can be compared alike. It
// reports raised CEx; the table that Do returns is not looked at.
std::string Refusal(COrmundAPI& api, const CRef& p) {
    try {
        api.Do("Import", p);
    } catch (const CEx& e) {
        return e.what();
    }
    return "(accepted)";
}

} // namespace

TEST(ImportTask, IslandsAndSeamPartnersMatchTheHalfedges) {
    struct SCase {
        const char* name;
        SArrays arrays;
        unsigned islands, seams;
    } cases[] = {{"cross of 14", Cube14(), 1, 7},
                 {"faces apart", Cube24(), 6, 12},
                 {"tiled grid", SeamedGrid(7, 5, 3), 6, 17}};
    // The expected seams follow from the shapes. A cube has 12 edges: the cross keeps 5 joined and
    // leaves 7, separate faces leave all 12. The 7 by 5 grid in tiles of 3 has 3 * 2 = 6 islands,
    // with two cuts of 5 edges and one of 7, so 17.
    for (SCase& c : cases) {
        // The plain polygons must come first because TriangulateQuads changes the case's arrays
        // for good.
        for (const bool triangulated : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (triangulated ? ", host triangles" : ""));
            if (triangulated)
                c.arrays.TriangulateQuads();
            COrmundAPI api;
            const CRef r = ImportInto(api, c.arrays);
            EXPECT_EQ(r->GetTable().Size(), 0u) << r->ToString();
            CMultiMeshUV& m = EngineOf(api).GetMesh();
            EXPECT_EQ(m.GetIslandNB(), c.islands);
            // In these arrays no texture coordinate is used at two positions, so no vertex has to
            // be split and the counts agree.
            EXPECT_EQ(m.GetVertNB(), c.arrays.uvw.size() / 3);
            EXPECT_EQ(CheckSeams(m, c.arrays), c.seams);
            // Every corner carries its texture coordinate and its position.
            for (std::size_t p = 0, k = 0; p < c.arrays.sizes.size(); ++p)
                for (unsigned j = 0; j < unsigned(c.arrays.sizes[p]); ++j, ++k) {
                    // k walks the flat corner list in step with polygon and corner, which ties
                    // each UV vertex to the ids it was made from. The values are compared exactly,
                    // as the import should store them unchanged.
                    const CVertexUV& v = m.GetPoly(unsigned(p)).GetVert(j);
                    EXPECT_EQ(v.GetU(), c.arrays.uvw[3 * std::size_t(c.arrays.uvwIDs[k])]);
                    EXPECT_EQ(v.GetXYZ().y, c.arrays.xyz[3 * std::size_t(c.arrays.xyzIDs[k]) + 1]);
                }
        }
    }
}

TEST(ImportTask, CornersOfDifferentPositionsStayApart) {
    // The cube with every face on the same four texture coordinates, as stacked islands are.
    SArrays a = Cube24();
    // Four coordinates of three numbers remain, and the ids are folded onto them: corners 0, 4, 8
    // and so on now share id 0.
    a.uvw.resize(12);
    for (int& id : a.uvwIDs)
        id %= 4;
    COrmundAPI api;
    ASSERT_EQ(ImportInto(api, a)->GetTable().Size(), 0u);
    CMultiMeshUV& m = EngineOf(api).GetMesh();
    // The 24 corners use just 4 texture ids, yet each needs its own vertex since a vertex has a
    // single position. Merging by texture id alone would give 4 vertices and tear the faces out of
    // place.
    EXPECT_EQ(m.GetVertNB(), 24u);
    EXPECT_EQ(m.GetIslandNB(), 6u);
    for (unsigned p = 0; p < 6; ++p)
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_EQ(m.GetPoly(p).GetVert(j).GetXYZ().x, a.xyz[3 * std::size_t(a.xyzIDs[4 * p + j])]);
    // Export still answers per imported texture coordinate.
    EXPECT_EQ(ImportedUVW(api), a.uvw);
}

TEST(ImportTask, TopologyFailuresKeepTheOldMesh) {
    COrmundAPI api;
    COrmund& e = EngineOf(api);
    ASSERT_EQ(ImportInto(api, Cube24())->GetTable().Size(), 0u);
    // A history with one finished task is set up so that the index can show later whether it was
    // kept, 0, or dropped, -1.
    e.SetUndoHistorySize(2);
    RunTask(e, 0, "Kept");
    CMultiMeshUV* const old = &e.GetMesh();

    // The host's triangles cannot be laid on an edge of three polygons.
    SArrays bad = ThreeQuadsOnAnEdge();
    // With triangles from the host the import has no freedom to separate the edge, so the same
    // polygons that are repaired further down are refused here.
    bad.TriangulateQuads();
    const CRef r = ImportInto(api, bad);
    EXPECT_EQ(COrmundAPI::GetErrorCode(r), 6);
    EXPECT_EQ(COrmundAPI::GetErrorString(r), "Input polygon mesh data has unrepairable topology error(s)");
    ASSERT_TRUE(r->Exists("Error.Topo3D"));
    const auto& errors = dynamic_cast<const CTopoErrors&>(r->Get("Error.Topo3D"));
    ASSERT_EQ(errors.ErrorsNB(), 1u);
    EXPECT_EQ(errors.GetError(0).GetType(), CTopoError::NonManifoldEdge);
    // Ids are those of the caller's position array, where 1 and 2 are the ends of the shared edge.
    EXPECT_EQ(errors.GetError(0).GetImportedVertIDs(), (std::vector<int>{1, 2}));
    EXPECT_EQ(errors.GetError(0).GetTable("Verts").Size(), 2u);
    EXPECT_EQ(&e.GetMesh(), old);
    EXPECT_EQ(e.GetMesh().GetIslandNB(), 6u);
    // 24 coordinates belong to the cube imported first; the refused arrays have 12.
    EXPECT_EQ(e.GetMeshIO().UVWCoords.size(), 24u);
    EXPECT_EQ(e.GetCurrentTaskIndex(), 0); // the history stays with the mesh

    // Without them the edge is repaired: the mesh is replaced, the repair reported.
    const CRef repaired = ImportInto(api, ThreeQuadsOnAnEdge());
    EXPECT_FALSE(COrmundAPI::HasError(repaired));
    EXPECT_EQ(COrmundAPI::GetWarningCode(repaired), 6);
    EXPECT_EQ(COrmundAPI::GetWarningString(repaired), "Input polygon mesh data has some topology error(s)");
    const auto& warnings = dynamic_cast<const CTopoErrors&>(repaired->Get("Warning.Topo3D"));
    ASSERT_TRUE(warnings.HasError(CTopoError::NonManifoldEdge));
    // The repair may list further errors, so the ids are compared for entries of this type alone.
    for (unsigned i = 0; i < warnings.ErrorsNB(); ++i) {
        if (warnings.GetError(i).GetType() == CTopoError::NonManifoldEdge) {
            EXPECT_EQ(warnings.GetError(i).GetImportedVertIDs(), (std::vector<int>{1, 2}));
        }
    }
    // Each quad has texture ids of its own, so the texture polygons share no edge and there is
    // nothing to report for them.
    EXPECT_FALSE(repaired->Exists("Warning.TopoUV"));
    EXPECT_EQ(e.GetMesh().GetIslandNB(), 3u);
    // A replaced mesh makes the old tasks meaningless, so the index falls back to -1.
    EXPECT_EQ(e.GetCurrentTaskIndex(), -1);

    // The UV mesh's errors name the imported texture ids, also at vertices split off a texture id
    // that a far quad met first with other positions.
    SArrays split = ThreeQuadsOnAnEdge();
    split.sizes.push_back(4);
    // The new quad goes first, on positions 8 to 11, and takes texture ids 1 and 2 before the
    // three quads do. When those come with the same ids at positions 1 and 2, vertices have to be
    // split off.
    split.xyzIDs.insert(split.xyzIDs.begin(), {8, 9, 10, 11});
    split.uvwIDs = {1, 2, 8, 9, 0, 1, 2, 3, 1, 4, 5, 2, 1, 6, 7, 2};
    // Shrinks the 12 coordinates to 10, ids 0 to 9, which is all that the new id list uses.
    split.uvw.resize(30, 0.5);
    for (const double c : {5.0, 0.0, 0.0, 6.0, 0.0, 0.0, 6.0, 1.0, 0.0, 5.0, 1.0, 0.0})
        split.xyz.push_back(c);
    const CRef uvRepaired = ImportInto(api, split);
    ASSERT_TRUE(uvRepaired->Exists("Warning.TopoUV")) << uvRepaired->ToString();
    const auto& uvWarnings = dynamic_cast<const CTopoErrors&>(uvRepaired->Get("Warning.TopoUV"));
    ASSERT_TRUE(uvWarnings.HasError(CTopoError::NonManifoldEdge));
    for (unsigned i = 0; i < uvWarnings.ErrorsNB(); ++i) {
        // The array has 10 coordinates, so an id of 10 or more would be an internal vertex number
        // leaking out to the caller.
        for (const int id : uvWarnings.GetError(i).GetImportedVertIDs())
            EXPECT_LT(id, 10);
        if (uvWarnings.GetError(i).GetType() == CTopoError::NonManifoldEdge) {
            EXPECT_EQ(uvWarnings.GetError(i).GetImportedVertIDs(), (std::vector<int>{1, 2}));
        }
    }
    // Brings back a known mesh of 3 islands and 12 coordinates for the check that follows.
    ASSERT_EQ(ImportInto(api, ThreeQuadsOnAnEdge())->GetInt("Warning.Code"), 6);

    // A triangle list the polygons do not need is the caller's error; nothing changes.
    SArrays shortList = Cube14();
    shortList.TriangulateQuads();
    // One triangle short of what the quads need. This is raised as a CEx, unlike the topology
    // errors above, which come back in the result table.
    shortList.triangles.pop_back();
    EXPECT_THROW(ImportInto(api, shortList), CEx);
    EXPECT_EQ(e.GetMesh().GetIslandNB(), 3u);
    EXPECT_EQ(e.GetMeshIO().UVWCoords.size(), 12u);
}

TEST(ImportTask, UnmappedPolygonsWithTheHostsTriangles) {
    SArrays a = SeamedGrid(3, 1, 1); // three quads, three islands
    a.unmapped = {1};
    // An unmapped polygon has no entries in the texture id list, so the middle quad's four are
    // removed. The ids of the third quad now start at 4, which the corner check below uses.
    a.uvwIDs.erase(a.uvwIDs.begin() + 4, a.uvwIDs.begin() + 8);
    a.TriangulateQuads();
    COrmundAPI api;
    ASSERT_EQ(ImportInto(api, a)->GetTable().Size(), 0u);
    CMultiMeshUV& m = EngineOf(api).GetMesh();
    // The polygon stays in its place with no corners, so the numbers of the polygons after it do
    // not shift.
    EXPECT_EQ(m.GetPoly(1).GetVertNB(), 0u);
    EXPECT_EQ(m.GetIslandNB(),
              3u); // the two quads, and the one without triangles that holds the empty polygon
    EXPECT_EQ(m.GetIslandTriNB(2), 0u);
    for (unsigned j = 0; j < 4; ++j)
        EXPECT_EQ(m.GetPoly(2).GetVert(j).GetU(), a.uvw[3 * std::size_t(a.uvwIDs[4 + j])]);
    CRef p(VT_TABLE, none);
    p->Add("Data", CRef(VT_TABLE, none));
    // The size 0 keeps the empty polygon in the answer, so the host's polygon numbers still fit.
    EXPECT_EQ(api.Do("Export", p)->GetInts("Data.PolySizes"), (std::vector<int>{4, 0, 4}));
}

TEST(ImportTask, DataMapsAreCheckedWholeBeforeAnyIsStored) {
    COrmundAPI api;
    CMultiMeshUV* mesh = nullptr;
    // Remembers the mesh's address along with importing it, so that the checks below can tell a
    // kept mesh from a rebuilt one.
    const auto reset = [&] {
        ASSERT_EQ(ImportInto(api, Cube24())->GetTable().Size(), 0u);
        mesh = &EngineOf(api).GetMesh();
    };
    reset();
    // One value for each of the 24 vertices, all different, so a mix-up in order would show when
    // the map is read back.
    std::vector<double> ramp(24);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.01 * double(i);
    const std::string sizeMsg = "CDataMap : 'Bad' has incorrect size.";
    struct SCase {
        const char* name;
        CRef bad;
        std::string message;
    } cases[] = {
        {"vertex count", Map("Vertex", std::vector<double>(23)), sizeMsg},
        {"values per vertex", Map("Vertex", ramp, 2), sizeMsg},
        {"size in 64 bits", Map("Vertex", {}, 1 << 30), sizeMsg},
        {"no value per element", Map("Vertex", {}, 0),
         "CDataMap : 'Bad' has a Size below 1: each element needs at least one value."},
        {"negative size", Map("Polygon", {}, -6),
         "CDataMap : 'Bad' has a Size below 1: each element needs at least one value."},
        {"polygon count", Map("Polygon", std::vector<double>(7)),
         "CDataMap : 'Bad' has incorrect size. Did you forget that for polygon maps, the polygon count must "
         "exclude the "
         "polygons that fill mesh's holes ? So the polygon count must be equal to the imported polygons "
         "counts, and "
         "not the internal polygon count."},
        {"edge map", Map("Edge", std::vector<double>(24)),
         "CTaskImport can only import CDataMap of type Vertex or Polygon."},
        {"ints",
         [] {
             // 24 is the right count for the vertices, so the element type is the one thing wrong
             // with this map.
             CRef m = Map("Vertex", {});
             m->Add("Data", CRef(std::vector<int>(24), none));
             return m;
         }(),
         "Error: Bad type (or not convertible) for variable: 'Data' expected variable type is: doubles. But "
         "present type is: ints"},
    };
    // The 64 bit case shows why the product of count and size needs a wide type: 24 * 2^30 is 6 *
    // 2^32, which wraps to 0 in 32 bits and would match the empty array. A Size of 0 would match
    // it as well, hence its own message.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With a new mesh and on the mesh in place: the good map before the bad one is not stored.
        for (const bool rebuild : {true, false}) {
            CRef p = MapsRequest({{"Good", Map("Vertex", ramp)}, {"Bad", c.bad}});
            // With the arrays added, the import has a whole new mesh to build. The bad map must
            // stop that too, so the address compared below must still be the old one.
            if (rebuild) {
                const CRef arrays = Cube24().Params();
                p->Add("Data.PolySizes", arrays->GetRef("Data.PolySizes"));
                for (const char* n : {"PolyXYZIDs", "CoordsXYZ", "PolyUVWIDs", "CoordsUVW"})
                    p->Add(std::string("Data.") + n, arrays->GetRef(std::string("Data.") + n));
            }
            EXPECT_EQ(Refusal(api, p), c.message);
            EXPECT_EQ(&EngineOf(api).GetMesh(), mesh);
            EXPECT_EQ(mesh->GetVertNB(), 24u);
            // The good map fits, but storing it would leave the request half done.
            EXPECT_FALSE(mesh->Exists("Maps.Good"));
        }
    }
    // The values fit the mesh, so the name alone causes the refusal: maps are kept in the islands,
    // where it would clash with a member.
    const CRef island = Map("Vertex", ramp);
    EXPECT_EQ(Refusal(api, MapsRequest({{"SAvg", island}})),
              "A data map cannot be named after an island member: 'SAvg'.");

    // Stored: per vertex, per polygon, and per imported texture coordinate into the mesh's vertices.
    EXPECT_EQ(Refusal(api, MapsRequest({{"Good", Map("Vertex", ramp)},
                                        {"Faces", Map("Polygon", {1, 2, 3, 4, 5, 6})},
                                        {"Pairs", Map("Vertex", std::vector<double>(48, 0.5), 2)}})),
              "(accepted)");
    // The values lie in the islands after the import, and GetMeshBased returns them as one array
    // in the mesh's numbering.
    EXPECT_EQ(NDataMap::GetMeshBased(*mesh, "Good")->GetDoubles("Data"), ramp);
    EXPECT_EQ(NDataMap::GetMeshBased(*mesh, "Faces")->GetDoubles("Data"),
              (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(mesh->Get("Maps.Good").Exists("Data")); // moved into the islands
    SArrays stacked = Cube24();
    stacked.uvw.resize(12);
    for (int& id : stacked.uvwIDs)
        id %= 4;
    CRef p = stacked.Params();
    // Four values for four imported coordinates, while the mesh has 24 vertices. The flag on the
    // next line makes the import count by imported coordinate, and each value has to reach all the
    // vertices made from it.
    p->Add("Data.Maps.Corner", Map("Vertex", {10, 11, 12, 13}));
    p->Add("Data.UseImportedUVWPolygons", CRef(true, none));
    ASSERT_EQ(api.Do("Import", p)->GetTable().Size(), 0u);
    CMultiMeshUV& m = EngineOf(api).GetMesh();
    // Each face uses the ids 0 to 3 in order, so its corner j must hold 10 + j: the third corner
    // of every face reads 12.
    const std::vector<double> corner = NDataMap::GetMeshBased(m, "Corner")->GetDoubles("Data");
    ASSERT_EQ(corner.size(), 24u);
    for (unsigned f = 0; f < 6; ++f)
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_EQ(corner[m.GetPoly(f).GetVertID(j)], 10.0 + j);
}

TEST(ImportTask, TextureCoordinatesAloneAreChecked) {
    COrmundAPI api;
    // The cross has 14 texture coordinates, so 42 numbers are right. The sizes 41 and 43 below
    // miss it by one on either side.
    ASSERT_EQ(ImportInto(api, Cube14())->GetTable().Size(), 0u);
    const std::vector<double> before = ImportedUVW(api);
    // The flag selects which count the array is held against, the imported coordinates or the
    // mesh's own vertices, and with it which message a wrong size gets.
    const auto request = [](std::vector<double> uvw, bool imported) {
        CRef p(VT_TABLE, none);
        p->Add("Data.CoordsUVW", CRef(uvw, none));
        if (imported)
            p->Add("Data.UseImportedUVWPolygons", CRef(true, none));
        return p;
    };
    EXPECT_EQ(
        Refusal(api, request(std::vector<double>(41), true)),
        "Array UVW coordinates: '#Data.CoordsUVW doubles' must have the size of the imported coordinates UVW "
        "vector. Maybe the mesh's UVW polygons has changed since last importing task ?.");
    EXPECT_EQ(
        Refusal(api, request(std::vector<double>(43), false)),
        "Array UVW coordinates: '#Data.CoordsUVW doubles' must have the size of the internal coordinates UVW "
        "vector. Consider using the flag '#Data.UseImportedUVWPolygons bool'. Or did you forget to import "
        "full "
        "mesh data before ? Or maybe the mesh's UVW polygons has changed since last importing task ? Pay "
        "attention that importing mesh data containing errors implies that the polygon's ids change, and so "
        "some vertex can be added.");
    std::vector<double> nan(42, 0.25);
    // The size is right and a single number in the middle is bad, in the third component of
    // coordinate 5 (17 = 3 * 5 + 2), so the whole array has to be scanned.
    nan[17] = std::nan("");
    EXPECT_EQ(Refusal(api, request(nan, true)),
              "Array UVW coordinates: '#Data.CoordsUVW doubles' holds a number that is not finite.");
    // A bad map in the same request keeps the coordinates out too.
    CRef both = request(std::vector<double>(42, 0.25), true);
    both->Add("Data.Maps.Bad", Map("Vertex", {1}));
    EXPECT_EQ(Refusal(api, both), "CDataMap : 'Bad' has incorrect size.");
    // One comparison covers all the refusals above: had any of them written even part of its
    // array, the coordinates would differ.
    EXPECT_EQ(ImportedUVW(api), before);
    // The very array that was refused along with the bad map is accepted alone, which shows that
    // the map was the cause.
    EXPECT_EQ(Refusal(api, request(std::vector<double>(42, 0.25), true)), "(accepted)");
    EXPECT_EQ(ImportedUVW(api), std::vector<double>(42, 0.25));
}
