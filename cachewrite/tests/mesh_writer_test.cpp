// The mesh writer through the exporter: topology and winding, normals, uv, map channels, colour sets,
// velocities, material-id face sets, samples over time, and meshes the writer must not trust.

#include "cachewrite/run_state.h"
#include "cachewrite/tests/shape_export.h"

#include "platform/zkernel/inode.h"
#include "platform/zpolymath/polyobject.h"
#include "platform/ztrimesh/triobject.h"

#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace cachewrite {
namespace {

using namespace cachewrite_test;

// Describes small scenes as JSON, exports them through the host and reads the archive's properties
// back, so the mesh writer is tested from scene to file. A test passes its options as ini text and
// may pass a callback, which changes the loaded host meshes before they are written; Poly and Tri
// reach those meshes. The shape of a node M is usually found at /M/M, with its geometry under
// .geom and its material face sets as child objects. Tests that export twice use a second file
// name.
class MeshWriter : public cachewrite_test::ShapeExport {
protected:
    // The casts are unchecked: the caller must know that the node holds a polygon object here, or
    // a triangle object in Tri. Both return a reference into the host's own mesh, so edits through
    // it reach the export.
    static MNMesh& Poly(const char* node) { return static_cast<PolyObject*>(Node(node)->GetObjectRef())->mm; }
    static Mesh& Tri(const char* node) { return static_cast<TriObject*>(Node(node)->GetObjectRef())->mesh; }
};

// A JSON fragment for one frame, hence one sample. It ends in a comma, so it goes right after the
// opening brace and another member must follow.
constexpr const char* kStill = R"("animation": {"start": 0, "end": 0}, )";

TEST_F(MeshWriter, FacesAreWrittenInReverseWindingWithoutDeadFacesAndEveryVertexKept) {
    // counts holds the corners of each written face, indices their vertices end to end, and setOne
    // the faces listed for material id 1.
    struct Case {
        const char* kind;
        std::vector<int32_t> counts, indices, setOne;
    } cases[] = {
        // A quad, a dead triangle, a triangle; vertex 7 is used by no face.
        {"poly", {4, 3}, {3, 2, 1, 0, 6, 5, 4}, {0, 1}},
        {"mesh", {3, 3, 3}, {2, 1, 0, 6, 5, 4, 7, 6, 4}, {0, 2}},
        // A simulation's cache reaches the writer as the triangle mesh it converts to.
        {"simulation", {3, 3, 3}, {2, 1, 0, 6, 5, 4, 7, 6, 4}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The polygon case starts with a quad, which the triangle kinds cannot hold, so each has
        // its own faces. [0,1,2,3] is expected back as 3, 2, 1, 0.
        const std::string faces =
            std::string(c.kind) == "poly" ? "[[0,1,2,3],[0,4,5],[4,5,6]]" : "[[0,1,2],[4,5,6],[4,6,7]]";
        const auto a =
            Export(std::string("{") + kStill + R"("meshes": {"m": {"kind": ")" + c.kind +
                       R"(", "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0],[2,0,0],[3,0,0],[3,1,0],[9,9,9]],
                                         "faces": )" +
                       faces + R"(, "materialIds": [1, 2, 1]}},
                                         "nodes": [{"name": "M", "mesh": "m"}]})",
                   "ExportNormals=0\n", "winding.abc", [&] {
                       // Face 1 is [0,4,5], the only face with material id 2. It is killed on the
                       // loaded mesh, after the scene text has been read.
                       if (std::string(c.kind) == "poly")
                           Poly("M").f[1].SetFlag(MN_DEAD);
                   });
        EXPECT_EQ(Values<int32_t>(*a, "/M/M", ".geom/.faceCounts"), c.counts);
        EXPECT_EQ(Values<int32_t>(*a, "/M/M", ".geom/.faceIndices"), c.indices);
        // Unused vertices stay, because dropping one would shift the indices that the faces refer
        // to.
        EXPECT_EQ(Values<V3>(*a, "/M/M", ".geom/P").size(), 8u);
        // Face sets number the written faces.
        EXPECT_EQ(Values<int32_t>(*a, "/M/M/Zarn_MaterialID_1", ".faceset/.faces"), c.setOne);
        // In the polygon case id 2 belongs to the dead face alone, so no set is written for it,
        // not even an empty one.
        EXPECT_EQ(a->object("/M/M/Zarn_MaterialID_2") != nullptr, std::string(c.kind) != "poly");
        // A simulation yields the same arrays as a plain triangle mesh, so this flag of the run is
        // what tells the two cases apart.
        EXPECT_EQ(CurrentRun().simulationDataSeen, std::string(c.kind) == "simulation");
    }
}

TEST_F(MeshWriter, AnObjFileKeepsItsPositionsAndGetsItsFacesReversedAsTinyobjloaderReadsThem) {
    const auto a = Export(
        std::string("{") + kStill +
        R"("meshes": {"column": {"obj": ")" ZARN_SOURCE_DIR
        R"(/examples/models/column.obj", "kind": "poly"}}, "nodes": [{"name": "C", "mesh": "column"}]})");
    tinyobj::ObjReaderConfig config;
    // Tinyobjloader splits polygons into triangles by default, which would make its face counts
    // differ from the exported ones.
    config.triangulate = false;
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(ZARN_SOURCE_DIR "/examples/models/column.obj", config))
        << reader.Error();
    const auto& vertices = reader.GetAttrib().vertices;
    const auto positions = Values<V3>(*a, "/C/C", ".geom/P");
    // The reader's vertices are a flat list of x, y, z, so one position matches three entries. The
    // assertion also keeps the indexing below in bounds.
    ASSERT_EQ(positions.size() * 3, vertices.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_FLOAT_EQ(positions[i].x, vertices[3 * i]);
        EXPECT_FLOAT_EQ(positions[i].y, vertices[3 * i + 1]);
        EXPECT_FLOAT_EQ(positions[i].z, vertices[3 * i + 2]);
    }
    // Builds the expected lists from the reader's own data, one shape after another in file order.
    std::vector<int32_t> counts, indices;
    for (const auto& shape : reader.GetShapes()) {
        // Each shape has its own index list, so the offset starts again at 0.
        size_t at = 0;
        for (const unsigned char n : shape.mesh.num_face_vertices) {
            counts.push_back(n);
            // Walks the face from its last corner to its first: a quad starting at offset 8 reads
            // entries 11, 10, 9 and 8.
            for (int c = n - 1; c >= 0; --c)
                indices.push_back(shape.mesh.indices[at + size_t(c)].vertex_index);
            at += n;
        }
    }
    EXPECT_EQ(Values<int32_t>(*a, "/C/C", ".geom/.faceCounts"), counts);
    EXPECT_EQ(Values<int32_t>(*a, "/C/C", ".geom/.faceIndices"), indices);
}

// A bumpy grid of quads in one smoothing group: the normals as numpy computes them.
TEST_F(MeshWriter, SmoothNormalsOfAPolygonMeshMatchNumpys) {
    std::ostringstream verts, faces;
    // Four a side gives 16 vertices and 9 quads. The smoothing list below is written by hand with
    // nine entries, so the two must change together.
    const int n = 4;
    // i + j is 0 for the first vertex alone, which keeps a comma from opening the list. Heights
    // vary between 0 and 0.8: at i = 1, j = 2 the remainder of 13 by 5 is 3, so z is 0.6.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            verts << (i + j ? "," : "") << "[" << i << "," << j << "," << ((i * 7 + j * 3) % 5) * 0.2 << "]";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // v is the quad's corner with the lowest i and j. At i = 1, j = 1 it is 5, and the
            // face is [5,6,10,9].
            const int v = j * n + i;
            faces << (i + j ? "," : "") << "[" << v << "," << v + 1 << "," << v + n + 1 << "," << v + n
                  << "]";
        }
    // One text serves both sides: it goes into the scene and is the script's argument, so the
    // writer and numpy start from the same mesh. It holds no single quote, which the shell quoting
    // below relies on.
    const std::string mesh = R"({"kind": "poly", "vertices": [)" + verts.str() + R"(], "faces": [)" +
                             faces.str() + R"(], "smoothing": [1,1,1,1,1,1,1,1,1]})";
    const auto a = Export(std::string("{") + kStill + R"("meshes": {"grid": )" + mesh +
                          R"(}, "nodes": [{"name": "G", "mesh": "grid"}]})");
    const abcread::Property* normals = Prop(*a, "/G/G", ".geom/N");
    ASSERT_TRUE(normals);
    // With a single smoothing group each vertex has one normal, so the values line up with numpy's
    // rows.
    EXPECT_EQ(normals->metaDataMap.at("geoScope"), "vtx");
    const auto got = normals->values<V3>(0);

    // The script sums cross terms around each polygon, which also works for quads that are not
    // flat, and scales each face normal to length 1, so large faces weigh no more than small ones.
    // The sums per vertex are then normalised. It uses the source winding, where a
    // counter-clockwise face points up +z, although the archive's indices are reversed.
    const std::string script = (Dir() / "normals.py").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python opens it.
    std::ofstream(script) << R"(import json, sys
import numpy as np
m = json.loads(sys.argv[1])
v = np.array(m["vertices"], dtype=float)
acc = np.zeros_like(v)
for f in m["faces"]:
    p = v[f]
    q = np.roll(p, -1, axis=0)
    n = np.array([np.sum((p[:,1]-q[:,1])*(p[:,2]+q[:,2])), np.sum((p[:,2]-q[:,2])*(p[:,0]+q[:,0])),
                  np.sum((p[:,0]-q[:,0])*(p[:,1]+q[:,1]))])
    acc[f] += n / np.linalg.norm(n)
acc /= np.linalg.norm(acc, axis=1)[:, None]
print(" ".join("%.9g" % x for x in acc.ravel()))
)";
    const std::string command = "/usr/bin/python3 " + script + " '" + mesh + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::vector<float> want;
    float value = 0;
    // Reads until the output ends, so the script is never left waiting on a full pipe when pclose
    // waits for it.
    while (std::fscanf(pipe, "%f", &value) == 1)
        want.push_back(value);
    // A non-zero exit, for example when numpy is not installed, fails here and not as a puzzling
    // difference in the values.
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_EQ(want.size(), got.size() * 3);
    for (size_t i = 0; i < got.size(); ++i) {
        // The script computes in doubles and the archive holds floats, so the values agree closely
        // but not bit for bit.
        EXPECT_NEAR(got[i].x, want[3 * i], 1e-5);
        EXPECT_NEAR(got[i].y, want[3 * i + 1], 1e-5);
        EXPECT_NEAR(got[i].z, want[3 * i + 2], 1e-5);
    }
}

TEST_F(MeshWriter, NormalsFollowTheSmoothingGroupsAndTheExplicitSets) {
    // Two quads sharing the edge 1-4 (vertices 0..5), folded up along it.
    const std::string verts = "[[0,0,0],[1,0,0],[2,0,1],[2,1,1],[1,1,0],[0,1,0]]";
    const std::string faces = "[[0,1,4,5],[1,2,3,4]]";
    // The count follows from the scope. "vtx" means one normal for each of the 6 vertices; "fvr"
    // means one per face corner, 2 quads of 4, so 8. A single smoothing group gives the first, and
    // a split at the shared edge needs the second. An unused vertex has no face to take a normal
    // from, so that case falls back to corners too. Explicit normals win over the groups: the
    // first explicit case has two groups and is still written per vertex.
    struct Case {
        const char* name;
        std::string mesh;
        const char* scope;
        size_t count;
    } cases[] = {
        {"one group", R"("smoothing": [1, 1])", "vtx", 6},
        {"two groups", R"("smoothing": [1, 2])", "fvr", 8},
        {"a face without a group", R"("smoothing": [1, 0])", "fvr", 8},
        {"a vertex no face uses", R"("smoothing": [1, 1], "extra": true)", "fvr", 8},
        {"explicit, one per vertex",
         R"("smoothing": [1, 2], "normals": {"vectors": [[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1]], "faces": )" +
             faces + "}",
         "vtx", 6},
        {"explicit, per corner",
         R"("smoothing": [1, 2], "normals": {"vectors": [[0,0,1],[1,0,0]], "faces": [[0,0,0,0],[1,1,1,1]]})",
         "fvr", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string mesh = c.mesh;
        std::string v = verts;
        // "extra" is a marker for this test, not part of the scene. It is swapped for plain
        // smoothing and a seventh vertex that no face uses.
        if (mesh.find("\"extra\"") != std::string::npos) {
            mesh = R"("smoothing": [1, 1])";
            v = "[[0,0,0],[1,0,0],[2,0,1],[2,1,1],[1,1,0],[0,1,0],[5,5,5]]";
        }
        const auto a =
            Export(std::string("{") + kStill + R"("meshes": {"m": {"kind": "poly", "vertices": )" + v +
                   R"(, "faces": )" + faces + ", " + mesh + R"(}}, "nodes": [{"name": "M", "mesh": "m"}]})");
        const abcread::Property* n = Prop(*a, "/M/M", ".geom/N");
        ASSERT_TRUE(n);
        EXPECT_EQ(n->metaDataMap.at("geoScope"), c.scope);
        const auto values = n->values<V3>(0);
        EXPECT_EQ(values.size(), c.count);
        // Averaging across the fold would tilt the normals at vertices 1 and 4, so a z of 1 at the
        // flat quad's four corners shows that the faces are not smoothed together.
        if (std::string(c.name) == "two groups" || std::string(c.name) == "a face without a group") {
            // Corners take their own face's normal: the flat quad's is +z.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(values[size_t(i)].z, 1.0, 1e-6);
        }
        // The first corner takes the flat quad's explicit [0,0,1], and the last one the second
        // quad's [1,0,0].
        if (std::string(c.name) == "explicit, per corner") {
            EXPECT_FLOAT_EQ(values[0].z, 1);
            EXPECT_FLOAT_EQ(values[7].x, 1);
        }
    }
}

TEST_F(MeshWriter, ChannelsColourSetsAndTheirNamesFollowTheNodeAndTheOptions) {
    // Shared by the six channels below. Its third component, 0.5, lets a channel be written with
    // two or three parts.
    const std::string channel = R"({"vertices": [[0,0,0.5],[1,0,0.5],[1,1,0.5]], "faces": [[0,1,2]]})";
    // Channel 1 becomes the mesh's uv, 2, 5 and 6 are extra channels, and 0 and -2 are colour
    // sets. Channels 5 and 6 ask for the same name on purpose.
    const std::string scene = std::string("{") + kStill + R"("meshes": {"m": {"kind": "poly",
        "vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]],
        "channels": {"1": )" + channel +
                              R"(, "2": )" + channel + R"(, "5": )" + channel + R"(, "6": )" + channel +
                              R"(, "0": )" + channel + R"(, "-2": )" + channel + R"(}}},
        "nodes": [{"name": "M", "mesh": "m", "vertexColorType": "alpha",
                   "userProperties": {"MapChannel:5": "dirt/grime", "MapChannel:6": "dirt/grime"}}]})";
    const auto a = Export(scene);
    const abcread::Property* arb = Prop(*a, "/M/M", ".geom/.arbGeomParams");
    ASSERT_TRUE(arb);
    std::vector<std::string> names;
    // Collected in stored order, so the comparison fixes the sequence as well as the names.
    // Channel 1 is missing from the list because it is written as uv.
    for (const auto& p : arb->children)
        names.push_back(p.name);
    // Channel 6 is named as 5 through its user property: numbered; '/' is no part of a name.
    EXPECT_EQ(names, (std::vector<std::string>{"Zarn_Map_Channel 2", "Zarn_Map_Channel dirt_grime",
                                               "Zarn_Map_Channel dirt_grime_1", "Zarn_Vertex_Color_Map0",
                                               "Zarn_Vertex_Color_Map-2"}));
    const auto md = [&](const std::string& name) { return arb->child(name)->metaDataMap; };
    // Once a channel is renamed, its name no longer gives its number; the metadata keeps it.
    EXPECT_EQ(md("Zarn_Map_Channel dirt_grime").at("Zarn_Map_ChannelNumber"), "5");
    EXPECT_EQ(md("Zarn_Map_Channel dirt_grime_1").at("Zarn_Map_ChannelNumber"), "6");
    EXPECT_EQ(md("Zarn_Map_Channel 2").at("podExtent"), "2");
    // The node shows vertex alpha, so channel -2 is marked as the current colour set and channel 0
    // is not.
    EXPECT_EQ(md("Zarn_Vertex_Color_Map-2").at("quendraColorSet"), "1");
    EXPECT_EQ(md("Zarn_Vertex_Color_Map0").at("quendraColorSet"), "0");
    // The channel's corners are reversed just as the face's are; otherwise values would land on
    // the wrong corners.
    EXPECT_EQ(arb->find("Zarn_Map_Channel 2/.indices")->values<uint32_t>(0),
              (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(Prop(*a, "/M/M", ".geom/uv/.indices")->values<uint32_t>(0), (std::vector<uint32_t>{2, 1, 0}));

    // Three components, and no extra channels at all.
    const auto uvw = Export(scene, "ExportExtraChannels=2\n", "uvw.abc");
    // Option 2 is #UVW, which keeps the third component that the default export above leaves out.
    EXPECT_EQ(Prop(*uvw, "/M/M", ".geom/.arbGeomParams/Zarn_Map_Channel 2")->metaDataMap.at("podExtent"),
              "3");
    // With extra channels and colours both off, the parameter group itself is absent, not merely
    // empty.
    const auto none = Export(scene, "ExportExtraChannels=0\nExportVertexColors=0\nExportUVs=0\n", "none.abc");
    EXPECT_FALSE(Prop(*none, "/M/M", ".geom/.arbGeomParams"));
    EXPECT_FALSE(Prop(*none, "/M/M", ".geom/uv"));
}

// Over five frames: a static mesh, and a keyed one whose topology, channel and material ids change.
TEST_F(MeshWriter, SamplesRepeatWhileNothingChangesAndLateChannelsAndFaceSetsStartAtTheFirstSample) {
    // Frame 2 turns the keyed triangle into a quad and brings in channel 3 and material id 4.
    // Frame 3 has no key and holds that state, and frame 4 goes back to a triangle without either.
    const auto a = Export(R"({"animation": {"start": 0, "end": 4},
      "meshes": {"still": {"kind": "poly", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
                           "channels": {"3": {"vertices": [[0,0],[1,0],[0,1]], "faces": [[0,1,2]]}}},
                 "moving": {"kind": "poly", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
                            "keys": [{"frame": 0, "vertices": [[0,0,0],[1,0,0],[0,1,0]]},
                                     {"frame": 1, "vertices": [[0,0,1],[1,0,1],[0,1,1]]},
                                     {"frame": 2, "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], "faces": [[0,1,3,2]],
                                      "materialIds": [4],
                                      "channels": {"3": {"vertices": [[0,0],[1,0],[0,1],[1,1]], "faces": [[0,1,3,2]]}}},
                                     {"frame": 4, "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}]}},
      "nodes": [{"name": "S", "mesh": "still"}, {"name": "K", "mesh": "moving"}]})");
    // The static mesh: five samples, one stored, and so for its channel.
    const abcread::Property* p = Prop(*a, "/S/S", ".geom/P");
    EXPECT_EQ(p->numSamples, 5u);
    // Equal samples share one stored block, so a static mesh costs one copy however long the range
    // is.
    EXPECT_EQ(p->slots.size(), 1u);
    EXPECT_EQ(Prop(*a, "/S/S", ".geom/.arbGeomParams/Zarn_Map_Channel 3/.vals")->numSamples, 5u);

    // The keyed mesh: its channel exists from frame 2 to 3, its face set of id 4 as well.
    const abcread::Property* counts = Prop(*a, "/K/K", ".geom/.faceCounts");
    EXPECT_EQ(counts->numSamples, 5u);
    EXPECT_EQ(counts->values<int32_t>(2), std::vector<int32_t>{4});
    const abcread::Property* ch = Prop(*a, "/K/K", ".geom/.arbGeomParams/Zarn_Map_Channel 3/.indices");
    ASSERT_TRUE(ch);
    // The channel first appears at frame 2 but still needs a sample for each frame. Without the
    // empty ones for frames 0 and 1, its first data would be read as belonging to frame 0.
    EXPECT_EQ(ch->numSamples, 5u);
    for (const uint64_t s : {0u, 1u, 4u})
        EXPECT_EQ(ch->numPoints(s), 0u) << s;
    // The quad [0,1,3,2] in reverse.
    EXPECT_EQ(ch->values<uint32_t>(2), (std::vector<uint32_t>{2, 3, 1, 0}));
    const abcread::Property* set4 = Prop(*a, "/K/K/Zarn_MaterialID_4", ".faceset/.faces");
    ASSERT_TRUE(set4);
    // The face set follows the same rule: empty samples before id 4 appears and after it goes.
    EXPECT_EQ(set4->numSamples, 5u);
    EXPECT_EQ(set4->numPoints(0), 0u);
    // Sample 3 falls between the keys at 2 and 4, so the quad, written face 0, is still in the
    // set.
    EXPECT_EQ(set4->values<int32_t>(3), std::vector<int32_t>{0});
    EXPECT_EQ(set4->numPoints(4), 0u);
}

// The corner table of the normals is kept from sample to sample only while it fits the faces: the other
// diagonal of a folded quad, with as many corners, gets the normals of a mesh made that way.
TEST_F(MeshWriter, NormalsFollowFacesThatChangeWithTheSameCornerCount) {
    // "turned" has from the start the two triangles that "folded" takes on at frame 1, so it
    // serves as the reference. Both states have 6 corners, so a check on the corner count alone
    // would not notice the change.
    const auto a = Export(R"({"animation": {"start": 0, "end": 1},
      "meshes": {"turned": {"kind": "poly", "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,1]], "faces": [[0,3,2],[0,1,3]],
                            "smoothing": [1, 1]},
                 "folded": {"kind": "poly", "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,1]], "faces": [[0,1,2],[2,1,3]],
                            "smoothing": [1, 1],
                            "keys": [{"frame": 0, "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,1]],
                                      "faces": [[0,1,2],[2,1,3]], "smoothing": [1, 1]},
                                     {"frame": 1, "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,1]],
                                      "faces": [[0,3,2],[0,1,3]], "smoothing": [1, 1]}]}},
      "nodes": [{"name": "T", "mesh": "turned"}, {"name": "F", "mesh": "folded"}]})");
    const abcread::Property* folded = Prop(*a, "/F/F", ".geom/N");
    const abcread::Property* turned = Prop(*a, "/T/T", ".geom/N");
    ASSERT_TRUE(folded && turned);
    // The meshes must differ at frame 0; otherwise the equality at frame 1 would prove nothing.
    EXPECT_NE(folded->values<float>(0), turned->values<float>(0));
    EXPECT_EQ(folded->values<float>(1), turned->values<float>(1));
}

TEST_F(MeshWriter, PiecesThatDisagreeWithTheMeshOrAreNotFiniteAreLeftOutAndLogged) {
    // The scene text itself is sound; the faults are put in afterwards, so each missing piece can
    // be traced to one edit below.
    const std::string scene = R"({"animation": {"start": 0, "end": 1},
      "meshes": {"m": {"kind": "poly", "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "faces": [[0,1,2],[0,2,3]],
                       "velocities": [[1,0,0],[1,0,0],[1,0,0],[1,0,0]],
                       "channels": {"1": {"vertices": [[0,0],[1,0],[1,1],[0,1]], "faces": [[0,1,2],[0,2,3]]},
                                    "2": {"vertices": [[0,0],[1,0],[1,1],[0,1]], "faces": [[0,1,2],[0,2,3]]}}},
                 "t": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]]}},
      "nodes": [{"name": "M", "mesh": "m"}, {"name": "T", "mesh": "t"}]})";
    const auto a = Export(scene, "", "bad.abc", [&] {
        // Edits the loaded meshes with one fault per piece: a channel index, a face corner, the
        // velocity count, a uv and a position.
        MNMesh& m = Poly("M");
        m.M(2)->f[0].tv[0] = 40;            // off the channel's vertices
        m.f[1].vtx[2] = 17;                 // off the mesh's vertices
        m.SetVelocities({Point3(1, 0, 0)}); // one for four vertices
        m.M(1)->v[0].x = NAN;
        Tri("T").verts[0].x = NAN;
    });
    // The bad face is left out, with the channel whose index is off and the velocities.
    EXPECT_EQ(Values<int32_t>(*a, "/M/M", ".geom/.faceCounts"), std::vector<int32_t>{3});
    EXPECT_FALSE(Prop(*a, "/M/M", ".geom/.arbGeomParams/Zarn_Map_Channel 2"));
    EXPECT_FALSE(Prop(*a, "/M/M", ".geom/.velocities"));
    // One u that is not a number drops the whole uv set, since leaving out a single value would
    // shift the ones after it.
    EXPECT_FALSE(Prop(*a, "/M/M", ".geom/uv"));
    // A position that is no number at the first sample: an empty mesh stands for it.
    EXPECT_EQ(Prop(*a, "/T/T", ".geom/P")->numPoints(0), 0u);
    const std::string log = LogText();
    // Each omission has its own message, so a user can tell from the log which piece is missing
    // and why.
    for (const char* said :
         {"faces with a corner off the mesh's vertices are left out",
          "map channel 2 has an index off its vertices", "the velocities are not one per vertex",
          "a uv is not a finite number", "a position is not a finite number"})
        EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
}

TEST_F(MeshWriter, VelocitiesAreWrittenAsTheHostGivesThemAndOnlyWhenAsked) {
    const std::string scene =
        std::string("{") + kStill + R"("meshes": {"m": {"vertices": [[0,0,0],[1,0,0],[0,1,0]],
        "faces": [[0,1,2]], "velocities": [[1,2,3],[4,5,6],[7,8,9]]}}, "nodes": [{"name": "M", "mesh": "m", "position": [5,0,0]}]})";
    // Velocities are on by default. The third vertex keeps the z of 9 given in the scene, with no
    // scaling by frame or time.
    const auto a = Export(scene);
    const auto v = Values<V3>(*a, "/M/M", ".geom/.velocities");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[2].z, 9);
    const auto off = Export(scene, "ExportVelocity=0\n", "off.abc");
    EXPECT_FALSE(Prop(*off, "/M/M", ".geom/.velocities"));
}

TEST_F(MeshWriter, AWorldSpaceModifierMeshIsBroughtBackIntoTheObjectsSpace) {
    const auto a =
        Export(std::string("{") + kStill + R"("meshes": {"m": {"vertices": [[0,0,0],[1,0,0],[0,1,0]],
        "faces": [[0,1,2]]}}, "nodes": [{"name": "W", "mesh": "m", "position": [5,0,0], "worldSpaceModifier": true},
                                      {"name": "P", "mesh": "m", "position": [5,0,0]}]})");
    // The modified mesh counts as being in world space, so its point at x = 1 under a node at x =
    // 5 becomes -4 in the node's space. The plain node keeps 1. The modified node's mesh also sits
    // one level deeper in the archive.
    EXPECT_FLOAT_EQ(Values<V3>(*a, "/W/W/W", ".geom/P")[1].x, 1 - 5);
    EXPECT_FLOAT_EQ(Values<V3>(*a, "/P/P", ".geom/P")[1].x, 1);
}

TEST_F(MeshWriter, ParticlesAsMeshAreWrittenThroughTheirRenderMesh) {
    const auto a = Export(std::string("{") + kStill + R"("particles": {"p": {"kind": "simple", "size": 2,
        "particles": [{"position": [0,0,0]}, {"position": [5,0,0]}, {"position": [9,9,9], "born": 3}]}},
        "nodes": [{"name": "P", "particles": "p"}]})",
                          "ExportParticleAsMesh=1\n");
    // The third particle is born at frame 3 and the export covers frame 0 only, so two are meshed.
    // The 8 vertices and 8 faces are four of each per particle.
    EXPECT_EQ(Values<V3>(*a, "/P/P", ".geom/P").size(), 8u);
    EXPECT_EQ(Values<int32_t>(*a, "/P/P", ".geom/.faceCounts").size(), 8u);
}

} // namespace
} // namespace cachewrite
